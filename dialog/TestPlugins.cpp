// SPDX-License-Identifier: MIT
// The offscreen platform, which the tests run the dialog and the program on; only a developer
// build links it into a static Qt's programs.
#include <QtPlugin>

Q_IMPORT_PLUGIN(QOffscreenIntegrationPlugin)
