// SPDX-License-Identifier: MIT
#pragma once

/// Drops the key and mouse input that reached the program while a call blocked its event loop
/// (the upload of a build without the progress display). Typed at the frozen window, it would
/// otherwise act on whatever comes next: Windows keeps it in the thread's message queue, and
/// Qt hands a key to the window that has the focus when it reads the message, so the box that
/// shows the outcome would take those keys and go before the user saw it.
void discardQueuedInput();
