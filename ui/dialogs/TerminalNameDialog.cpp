/*
 * Edits the readable name stored for a terminal number in section "Names" of the settings file.
 * editTerminalName fills the labels, places the dialog over the main window and remembers the
 * stored, trimmed name. It then runs the dialog modally and reports whether confirm saved a name
 * that differs from that remembered one. confirm writes and saves the settings; a failed save
 * leaves the dialog open. cancel and Escape reset the result to false before rejecting.
 */
#include "ui/dialogs/TerminalNameDialog.h"

#include "system/SettingsFile.h"
#include "ui/base/Convert.h"

#include <QGuiApplication>
#include <QKeyEvent>
#include <QMessageBox>
#include <QScreen>

#include <cmath>

namespace zentavo::ui {

namespace {

constexpr int kMaxNameLength = 100;

// Without blanks and control characters at both ends.
QString trimmed(const QString& s)
{
    // Trims every code unit up to 0x20, control characters included. For example, "  Kasse 1\t"
    // becomes "Kasse 1", and a text made only of blanks becomes "".
    qsizetype b = 0, e = s.size();
    while (b < e && s[b].unicode() <= 0x20)
        ++b;
    while (e > b && s[e - 1].unicode() <= 0x20)
        --e;
    return s.mid(b, e - b);
}

int roundHalfEven(double v)
{
    return int(std::nearbyint(v));  // the default rounding mode: halves to even
}

}  // namespace

QString storedTerminalName(const SettingsFile& settings, const QString& terminalNumber)
{
    return toQ(settings.readString("Names", fromQ(terminalNumber), ""));
}

TerminalNameDialog::TerminalNameDialog(SettingsFile& settings, QWidget* parent)
    : QDialog(parent)
    , settings_(settings)
{
    setObjectName("terminalNameDialog");
    setWindowTitle(QStringLiteral("Namenverwaltung"));
    QFont f(QStringLiteral("Arial"));
    f.setPixelSize(13);
    setFont(f);
    setFixedSize(313, 136);
    setWindowFlags(Qt::Dialog | Qt::MSWindowsFixedSizeDialogHint | Qt::WindowCloseButtonHint | Qt::WindowTitleHint);

    panel_ = new QFrame(this);
    panel_->setObjectName("panel");
    panel_->setFrameStyle(QFrame::Panel | QFrame::Sunken);
    panel_->setAccessibleName(QStringLiteral("Terminalname"));
    panel_->setGeometry(8, 8, 297, 81);
    note_ = new QLabel(QString::fromUtf8("Name für:"), panel_);
    note_->setObjectName("nameFor");
    note_->setGeometry(12, 10, 70, 17);
    terminalNumberLabel_ = new QLabel(QStringLiteral("-"), panel_);
    terminalNumberLabel_->setObjectName("terminalNumber");
    terminalNumberLabel_->setGeometry(82, 10, 205, 17);
    nameEdit_ = new QLineEdit(panel_);
    nameEdit_->setObjectName("nameEdit");
    nameEdit_->setMaxLength(kMaxNameLength);
    nameEdit_->setGeometry(12, 40, 273, 24);
    nameEdit_->setAccessibleName(QString::fromUtf8("Name für das Terminal"));

    okButton_ = new QPushButton(QStringLiteral("&OK"), this);
    okButton_->setObjectName("okButton");
    okButton_->setDefault(true);
    okButton_->setGeometry(64, 100, 81, 25);
    cancelButton_ = new QPushButton(QStringLiteral("&Abbruch"), this);
    cancelButton_->setObjectName("cancelButton");
    cancelButton_->setGeometry(168, 100, 81, 25);
    connect(okButton_, &QPushButton::clicked, this, &TerminalNameDialog::confirm);
    connect(cancelButton_, &QPushButton::clicked, this, &TerminalNameDialog::cancel);
}

QPoint TerminalNameDialog::placeOver(const QRect& main, const QRect& screen) const
{
    // Example: for a main window at 0,0 of size 800×600 and this dialog of 313×136, left =
    // round(487 / 2) = 244 and top = 232. The clamps measure against the origin 0,0 and the
    // screen's width and height, and the right and bottom clamps run last.
    int left = main.left() + roundHalfEven((main.width() - width()) / 2.0);
    int top = main.top() + roundHalfEven((main.height() - height()) / 2.0);
    left = std::max(left, 0);
    top = std::max(top, 0);
    if (left + width() > screen.width())
        left = screen.width() - width();
    if (top + height() > screen.height())
        top = screen.height() - height();
    return {left, top};
}

bool TerminalNameDialog::editTerminalName(const QString& terminalNumber, QWidget* mainWindow)
{
    terminalNumberLabel_->setText(terminalNumber);
    const QScreen* screen = QGuiApplication::primaryScreen();
    // Without a primary screen, the clamping assumes a 1024×768 screen.
    const QRect screenRect = screen ? screen->geometry() : QRect(0, 0, 1024, 768);
    if (mainWindow)
        move(placeOver(mainWindow->frameGeometry(), screenRect));
    nameChanged_ = false;
    // The stored name is trimmed the same way as the confirmed text, so stored blanks around a
    // name do not count as a change.
    previousName_ = trimmed(storedTerminalName(settings_, terminalNumberLabel_->text()));
    nameEdit_->setText(previousName_);
    exec();
    return nameChanged_;
}

void TerminalNameDialog::showEvent(QShowEvent* event)
{
    QDialog::showEvent(event);
    nameEdit_->setFocus();
    nameEdit_->selectAll();
}

void TerminalNameDialog::confirm()
{
    nameEdit_->setText(trimmed(nameEdit_->text()));
    // The setting is written even when the name is unchanged. If saving fails and the user then
    // cancels, cancel turns nameChanged_ back to false.
    nameChanged_ = nameEdit_->text() != previousName_;
    settings_.writeStringVerbatim("Names", fromQ(terminalNumberLabel_->text()), fromQ(nameEdit_->text()));
    if (const SettingsSaved saved = settings_.save(); !saved) {
        // The dialog stays open: the name is kept for this run, and the user
        // may try again or cancel.
        QMessageBox::critical(this, windowTitle(), QString::fromStdString(saved.failure));
        return;
    }
    accept();
}

void TerminalNameDialog::cancel()
{
    nameChanged_ = false;
    reject();
}

void TerminalNameDialog::keyPressEvent(QKeyEvent* event)
{
    switch (event->key()) {
    case Qt::Key_F1:
        emit helpRequested();
        return;
    case Qt::Key_Return:
    case Qt::Key_Enter:
        // Enter confirms directly only from the name field; anywhere else QDialog handles it
        // through its default or focused button.
        if (nameEdit_->hasFocus()) {
            confirm();
            return;
        }
        break;
    case Qt::Key_Escape:
        // Escape goes through cancel rather than QDialog's own reject, so nameChanged_ is reset as
        // well.
        cancel();
        return;
    default:
        break;
    }
    QDialog::keyPressEvent(event);
}

}  // namespace zentavo::ui
