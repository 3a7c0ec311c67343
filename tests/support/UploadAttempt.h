// SPDX-License-Identifier: MIT
#pragma once

#include <functional>

class QWidget;

/// Runs press (a click, a key) on the crash dialog and, when it pressed Upload, returns once
/// that attempt has ended and the dialog has shown its outcome; a MessageBoxCloser made before
/// answers the box. A build whose upload blocks the dialog has done all that when press
/// returns; one with CRASHREPORTER_UPLOAD_PROGRESS ends the attempt on a worker, whose
/// finished() is awaited in an event loop. False when the attempt was still running after
/// milliseconds. Needs no header of the dialog, so a probe in the real program can use it.
bool pressUploadAndWait(QWidget *dialog, const std::function<void()> &press,
                        int milliseconds = 60000);

/// The same for a click on the Upload button.
bool clickUploadAndWait(QWidget *dialog, int milliseconds = 60000);
