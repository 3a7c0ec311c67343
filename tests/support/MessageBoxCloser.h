// SPDX-License-Identifier: MIT
#pragma once

#include <QElapsedTimer>
#include <QMessageBox>
#include <QObject>
#include <QString>
#include <QTimer>

#include <optional>

/// Answers the next message box the way a person would, by pressing its default button, and
/// records what it showed. It polls from the box's own event loop, so it works for boxes shown
/// with exec(). A box that comes after the deadline is still closed, so a test can never hang
/// on one; it only counts as late.
class MessageBoxCloser : public QObject
{
public:
    struct Seen
    {
        QMessageBox::Icon icon;
        QString title;
        QString text;
        bool okIsTheDefaultButton;
        bool cursorRestored; ///< no override cursor was left while the box was up
        bool textSelectable; ///< the text can be selected with the mouse, to be copied
    };

    explicit MessageBoxCloser(int deadlineMilliseconds = 10000);

    /// The first box seen, if one came before the deadline.
    const std::optional<Seen> &seen() const { return seen_; }
    int boxesSeen() const { return boxes_; }

private:
    void poll();

    QTimer timer_;
    QElapsedTimer clock_;
    const int deadline_;
    std::optional<Seen> seen_;
    int boxes_ = 0;
};
