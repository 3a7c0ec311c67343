// SPDX-License-Identifier: MIT
#pragma once

#include <QLabel>
#include <QString>

/// The link to the maker's privacy policy: a label showing "Privacy policy" as a link, named
/// for a screen reader with the address as its description, opened through the desktop's
/// URL handling by a click or, once Tab has reached it, by Return, Enter or Space; one Tab
/// stop, like a button.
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
    /// Reached by Tab, the link itself takes the focus and shows it, as in a browser.
    void focusInEvent(QFocusEvent *event) override;
    /// Tab leaves at once: a label would take a second Tab to move into its link, and one more
    /// to leave it.
    bool focusNextPrevChild(bool next) override;

private:
    void open() const;

    const QString url;
};
