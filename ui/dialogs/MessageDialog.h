#pragma once
// MessageDialog: the program's own modal message, used instead of the
// system message box for errors the user must act on. One window is made at
// start-up and reused; it lays itself out around the text of each message.

#include "ui/base/WindowDialogs.h"

#include <QDialog>
#include <QStringList>

#include <array>
#include <cstdint>

class QCheckBox;
class QLabel;
class QPushButton;

namespace zentavo::ui {

class MessageDialog : public QDialog {
    Q_OBJECT

public:
    explicit MessageDialog(QWidget* parent = nullptr);

    // Shows `text` (lines separated by '|', at most ten) modally with the
    // picture of `kind`, centred on `centreOn` (or on the screen when null).
    // `captions`, when given, replace the button caption (first entry) and the
    // check box caption (second entry). Returns whether the check box was
    // ticked when the window closed; false at once, without showing anything,
    // while a message is already showing.
    bool showNotice(const QString& caption, const QString& text, NoticeKind kind, const QWidget* centreOn = nullptr,
                    const QStringList& captions = {}, bool withCheckBox = false);

    // Everything showNotice does before the window is shown: pictures, lines,
    // sizes, captions and position. Public so that tests can look at a laid
    // out message without a modal loop.
    void layoutNotice(const QString& caption, const QString& text, NoticeKind kind, const QWidget* centreOn = nullptr,
                      const QStringList& captions = {}, bool withCheckBox = false);

public slots:
    // Closes the window, as the button does. The reading cycle calls it when
    // the card is pulled out while a message is showing.
    void confirm();

protected:
    void keyPressEvent(QKeyEvent* event) override;  // Enter and Escape close

private:
    int fillLines(const QString& text);
    void placeWindow(const QWidget* centreOn);

    QLabel* errorLabel_;
    QLabel* infoLabel_;
    QLabel* questionLabel_;
    QPushButton* okButton_;
    QCheckBox* dontAskAgainBox_;
    std::array<QLabel*, 10> lines_{};
    bool answer_ = false;
};

}  // namespace zentavo::ui
