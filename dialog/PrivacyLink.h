// SPDX-License-Identifier: MIT
#pragma once

#include <QLabel>
#include <QString>

/// The link to the maker's privacy policy: a label showing "Privacy policy" as a link, named
/// for a screen reader with the address as its description, opened through the desktop's
/// URL handling by a click or, once Tab has reached it, by Return, Enter or Space.
class PrivacyLink : public QLabel
{
    Q_OBJECT

public:
    PrivacyLink(const QString &url, QWidget *parent);

protected:
    /// A label takes a key only once Tab has moved on to the link inside it, so the keys that
    /// open a link open it from the first stop; Return would otherwise reach the dialog's
    /// default button, Upload.
    void keyPressEvent(QKeyEvent *event) override;

private:
    void open() const;

    const QString url;
};
