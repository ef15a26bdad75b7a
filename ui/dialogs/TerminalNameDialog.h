#pragma once
// The dialog that gives a terminal number a readable name, kept in section
// "Names" of the settings file.

#include <QDialog>
#include <QFrame>
#include <QLabel>
#include <QLineEdit>
#include <QPushButton>

namespace zentavo {
class SettingsFile;
}

namespace zentavo::ui {

class TerminalNameDialog : public QDialog {
    Q_OBJECT
public:
    explicit TerminalNameDialog(SettingsFile& settings, QWidget* parent = nullptr);

    // Shows the dialog for the terminal number, centred on the main window
    // and kept on the screen; true when the user confirmed a name that
    // differs from the stored one.
    bool editTerminalName(const QString& terminalNumber, QWidget* mainWindow);
    // Where editTerminalName puts the dialog for a main window on a screen.
    QPoint placeOver(const QRect& mainWindow, const QRect& screen) const;

signals:
    // F1: the user wants the help.
    void helpRequested();

public slots:
    void confirm();
    void cancel();

protected:
    void showEvent(QShowEvent* event) override;
    void keyPressEvent(QKeyEvent* event) override;

private:
    SettingsFile& settings_;
    QFrame* panel_;
    QLabel* note_;
    QLabel* terminalNumberLabel_;
    QLineEdit* nameEdit_;
    QPushButton* okButton_;
    QPushButton* cancelButton_;
    bool nameChanged_ = false;
    QString previousName_;
};

// The terminal name stored for a terminal number ("" when there is none).
QString storedTerminalName(const SettingsFile& settings, const QString& terminalNumber);

}  // namespace zentavo::ui
