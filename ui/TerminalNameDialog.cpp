/*
 * A fixed-size dialog edits the name stored for the terminal number shown in its label, in section
 * "Names" of the settings. editTerminalName places it over the main window, loads and trims the
 * stored name, and runs the dialog modally. confirm trims and stores the text and saves the file.
 * nameChanged tells the caller whether the confirmed name differs from the one that was loaded.
 */
#include "ui/TerminalNameDialog.h"

#include "system/SettingsFile.h"
#include "ui/Convert.h"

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
    qsizetype b = 0, e = s.size();
    // Every code up to 0x20, the blank included, counts as trimmable. E.g. " \tAbc\n" gives "Abc",
    // and a text of blanks only gives an empty one.
    while (b < e && s[b].unicode() <= 0x20)
        ++b;
    while (e > b && s[e - 1].unicode() <= 0x20)
        --e;
    return s.mid(b, e - b);
}

int roundHalfEven(double v)
{
    // E.g. 243.5 gives 244 and 242.5 gives 242.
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

    panel = new QFrame(this);
    panel->setObjectName("panel");
    panel->setFrameStyle(QFrame::Panel | QFrame::Sunken);
    panel->setGeometry(8, 8, 297, 81);
    note = new QLabel(QString::fromUtf8("Name für:"), panel);
    note->setObjectName("nameFor");
    note->setGeometry(12, 10, 70, 17);
    terminalNumberLabel = new QLabel(QStringLiteral("-"), panel);
    terminalNumberLabel->setObjectName("terminalNumber");
    terminalNumberLabel->setGeometry(82, 10, 205, 17);
    nameEdit = new QLineEdit(panel);
    nameEdit->setObjectName("nameEdit");
    nameEdit->setMaxLength(kMaxNameLength);
    nameEdit->setGeometry(12, 40, 273, 24);
    nameEdit->setAccessibleName(QString::fromUtf8("Name für das Terminal"));

    okButton = new QPushButton(QStringLiteral("&OK"), this);
    okButton->setObjectName("okButton");
    okButton->setDefault(true);
    okButton->setGeometry(64, 100, 81, 25);
    cancelButton = new QPushButton(QStringLiteral("&Abbruch"), this);
    cancelButton->setObjectName("cancelButton");
    cancelButton->setGeometry(168, 100, 81, 25);
    connect(okButton, &QPushButton::clicked, this, &TerminalNameDialog::confirm);
    connect(cancelButton, &QPushButton::clicked, this, &TerminalNameDialog::cancel);

    showError = [this](const QString& text) { QMessageBox::critical(this, windowTitle(), text); };
}

QPoint TerminalNameDialog::placeOver(const QRect& main, const QRect& screen) const
{
    // E.g. for an 800×600 main window at (100, 50) and this 313×136 dialog: left = 100 + 244 = 344
    // and top = 50 + 232 = 282. A result past the screen's width or height is pulled back inside
    // it.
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

bool TerminalNameDialog::editTerminalName(QWidget* mainWindow)
{
    const QScreen* screen = QGuiApplication::primaryScreen();
    // Without a primary screen, a 1024×768 screen is assumed.
    const QRect screenRect = screen ? screen->geometry() : QRect(0, 0, 1024, 768);
    if (mainWindow)
        move(placeOver(mainWindow->frameGeometry(), screenRect));
    nameChanged = false;
    // The label must hold the terminal number before this call. The name loaded here is the one
    // confirm compares against.
    previousName = trimmed(storedTerminalName(settings_, terminalNumberLabel->text()));
    nameEdit->setText(previousName);
    exec();
    return nameChanged;
}

void TerminalNameDialog::showEvent(QShowEvent* event)
{
    QDialog::showEvent(event);
    nameEdit->setFocus();
    nameEdit->selectAll();
}

void TerminalNameDialog::confirm()
{
    nameEdit->setText(trimmed(nameEdit->text()));
    // This is set before the save. If the save fails and the user then gives up, cancel clears it
    // again.
    nameChanged = nameEdit->text() != previousName;
    settings_.writeStringVerbatim("Names", fromQ(terminalNumberLabel->text()), fromQ(nameEdit->text()));
    try {
        settings_.save();
    } catch (const std::exception& e) {
        // The dialog stays open: the name is kept for this run, and the user
        // may try again or cancel.
        if (showError)
            showError(QString::fromUtf8(e.what()));
        return;
    }
    accept();
}

void TerminalNameDialog::cancel()
{
    nameChanged = false;
    reject();
}

void TerminalNameDialog::keyPressEvent(QKeyEvent* event)
{
    switch (event->key()) {
    // F1 is taken even when no help command is set.
    case Qt::Key_F1:
        if (onHelp)
            onHelp();
        return;
    case Qt::Key_Return:
    case Qt::Key_Enter:
        // Elsewhere, Return keeps QDialog's handling of the default and focused buttons.
        if (nameEdit->hasFocus()) {
            confirm();
            return;
        }
        break;
    case Qt::Key_Escape:
        // Escape goes through cancel rather than QDialog's own reject, so nameChanged is cleared
        // as well.
        cancel();
        return;
    default:
        break;
    }
    QDialog::keyPressEvent(event);
}

}  // namespace zentavo::ui
