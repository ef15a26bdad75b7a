#pragma once
// The PIN entry dialog. Nothing in the program asks for the PIN today; a
// caller would show it modally, read Pin after the OK result and take the
// cancel result as no entry.

#include <QDialog>

class QLabel;
class QLineEdit;
class QPushButton;

namespace zentavo::ui {

class PinDialog : public QDialog {
    Q_OBJECT
public:
    static constexpr int kMaxPinLength = 16;

    explicit PinDialog(QWidget* parent = nullptr);

    QLineEdit* pin() const { return pin_; }

    // The card was pulled out: an open dialog ends with the cancel result
    // (QDialog::Rejected). Does nothing while the dialog is hidden.
    void closeAsCancelled();

    // Placed in the middle of the screen before every showing.
    void setVisible(bool visible) override;

public slots:
    // Every showing starts with the whole previous entry selected, so typing replaces it.
    void selectEntry();

protected:
    void showEvent(QShowEvent* event) override;

private:
    QLabel* prompt_;
    QLineEdit* pin_;
    QPushButton* okButton_;
    QPushButton* cancelButton_;
};

}  // namespace zentavo::ui
