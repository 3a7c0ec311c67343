// SPDX-License-Identifier: MIT
#pragma once

class QLabel;
class QLineEdit;
class QPalette;

/// Keeps the box wide enough for an e-mail address of usual length, 25 average characters of
/// its own font, however long the translated texts beside it are and whatever the scale.
void keepRoomForAnAddress(QLineEdit &box);

/// Leaves the hint in the colours the form gave it, unless window is a high-contrast palette
/// (a pure black or pure white window, as such themes paint it) or those colours read worse
/// than 3:1 on its window colour; then the hint takes window's own colours instead.
void keepHintReadable(QLabel &hint, const QPalette &window);
