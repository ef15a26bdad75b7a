#pragma once
// The dialog that gives a terminal number a readable name, kept in section
// "Names" of the settings file.

#include <QDialog>
#include <QFrame>
#include <QLabel>
#include <QLineEdit>
#include <QPushButton>

#include <functional>

namespace zentavo {
class SettingsFile;
}

namespace zentavo::ui {

class TerminalNameDialog : public QDialog {
    Q_OBJECT
public:
    explicit TerminalNameDialog(SettingsFile& settings, QWidget* parent = nullptr);

    QFrame* panel;
    QLabel* note;
    QLabel* terminalNumberLabel;
    QLineEdit* nameEdit;
    QPushButton* okButton;
    QPushButton* cancelButton;

    bool nameChanged = false;
    QString previousName;

    // Shows the dialog for the terminal number in terminalNumberLabel, centred on the
    // main window and kept on the screen; true when the user confirmed a name
    // that differs from the stored one.
    bool editTerminalName(QWidget* mainWindow);
    // Where editTerminalName puts the dialog for a main window on a screen.
    QPoint placeOver(const QRect& mainWindow, const QRect& screen) const;

    // The help command, run by F1.
    std::function<void()> onHelp;
    // Shows an error the dialog cannot get past (the settings file cannot be written).
    std::function<void(const QString&)> showError;

public slots:
    void confirm();
    void cancel();

protected:
    void showEvent(QShowEvent* event) override;
    void keyPressEvent(QKeyEvent* event) override;

private:
    SettingsFile& settings_;
};

// The terminal name stored for a terminal number ("" when there is none).
QString storedTerminalName(const SettingsFile& settings, const QString& terminalNumber);

}  // namespace zentavo::ui
