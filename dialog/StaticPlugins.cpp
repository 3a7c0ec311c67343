// SPDX-License-Identifier: MIT
// A static Qt for Windows links its plugins into the program, where they must be named: the
// windows platform and the native widget style.
#include <QtPlugin>

Q_IMPORT_PLUGIN(QWindowsIntegrationPlugin)
Q_IMPORT_PLUGIN(QWindowsVistaStylePlugin)
