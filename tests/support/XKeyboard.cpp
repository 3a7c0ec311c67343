// SPDX-License-Identifier: MIT
#include "XKeyboard.h"

#include <QProcess>
#include <QWidget>

XKeyboard::~XKeyboard()
{
    if (down_)
        up();
}

bool XKeyboard::focus(const QWidget &window)
{
    return run({"windowfocus", "--sync", QString::number(window.winId())});
}

bool XKeyboard::pointAt(const QWidget &window)
{
    return run({"mousemove", "--sync", "--window", QString::number(window.winId()), "20", "20"});
}

void XKeyboard::down()
{
    down_ = run({"keydown", key_});
}

void XKeyboard::up()
{
    run({"keyup", key_});
    down_ = false;
}

void XKeyboard::press()
{
    type({key_});
}

void XKeyboard::type(const QStringList &keys)
{
    run(QStringList{"key"} + keys);
}

bool XKeyboard::run(const QStringList &arguments)
{
    return QProcess::execute(QStringLiteral("xdotool"), arguments) == 0;
}
