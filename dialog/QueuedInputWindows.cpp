// SPDX-License-Identifier: MIT
#include "QueuedInput.h"

#include <windows.h>

void discardQueuedInput()
{
    // Every window of the thread: the dialog and whatever it owns.
    MSG message;
    while (PeekMessageW(&message, nullptr, WM_KEYFIRST, WM_KEYLAST, PM_REMOVE)) {
    }
    while (PeekMessageW(&message, nullptr, WM_MOUSEFIRST, WM_MOUSELAST, PM_REMOVE)) {
    }
}
