// SPDX-License-Identifier: MIT
#include "QueuedInput.h"

// Qt's X11 client hands each event to the window the server names in it, the one that had the
// focus when it was typed: input typed at the frozen dialog reaches the dialog, which the box
// that shows the outcome blocks while it is open. Nothing waits to be dropped.
void discardQueuedInput() {}
