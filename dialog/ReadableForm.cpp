// SPDX-License-Identifier: MIT
#include "ReadableForm.h"

#include <QLabel>
#include <QLineEdit>
#include <QStyle>
#include <QStyleOptionFrame>

#include <cmath>

namespace {

// Long enough for a usual address such as "jean.dupont@exemple.fr" and a little more.
constexpr int addressCharacters = 25;
// QLineEdit keeps this much space on each side of its text inside the frame.
constexpr int lineEditTextMargin = 2;

// The form's red on the toolkit's light window grey reads at about 3.5:1; a window on which
// it reads worse than this loses the hint for some readers, so the palette's own text colour
// takes over there.
constexpr double leastHintContrast = 3.0;

// Relative luminance as the WCAG contrast formula defines it.
double luminance(const QColor &colour)
{
    const auto linear = [](double channel) {
        return channel <= 0.04045 ? channel / 12.92 : std::pow((channel + 0.055) / 1.055, 2.4);
    };
    return 0.2126 * linear(colour.redF()) + 0.7152 * linear(colour.greenF()) +
           0.0722 * linear(colour.blueF());
}

double contrast(const QColor &one, const QColor &other)
{
    const double lighter = std::max(luminance(one), luminance(other));
    const double darker = std::min(luminance(one), luminance(other));
    return (lighter + 0.05) / (darker + 0.05);
}

// High-contrast themes paint windows pure black or white; ordinary ones, light or dark, grey.
bool isHighContrast(const QPalette &palette)
{
    const QColor window = palette.color(QPalette::Window);
    return window == QColor(Qt::black) || window == QColor(Qt::white);
}

} // namespace

void keepRoomForAnAddress(QLineEdit &box)
{
    const QMargins text = box.textMargins();
    const QSize contents(box.fontMetrics().averageCharWidth() * addressCharacters +
                             2 * lineEditTextMargin + text.left() + text.right(),
                         box.sizeHint().height());
    QStyleOptionFrame option;
    option.initFrom(&box);
    option.lineWidth = box.hasFrame() ? box.style()->pixelMetric(QStyle::PM_DefaultFrameWidth,
                                                                 &option, &box)
                                      : 0;
    box.setMinimumWidth(
        box.style()->sizeFromContents(QStyle::CT_LineEdit, &option, contents, &box).width());
}

void keepHintReadable(QLabel &hint, const QPalette &window)
{
    const QColor hintColour = hint.palette().color(QPalette::Active, QPalette::WindowText);
    if (!isHighContrast(window) &&
        contrast(hintColour, window.color(QPalette::Window)) >= leastHintContrast)
        return;
    // A palette that sets no role inherits every colour from the window again.
    hint.setPalette(QPalette());
}
