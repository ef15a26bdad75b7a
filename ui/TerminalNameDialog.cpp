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

QString StoredTerminalName(const SettingsFile& settings, const QString& terminalNumber)
{
    return toQ(settings.ReadString("Names", fromQ(terminalNumber), ""));
}

TerminalNameDialog::TerminalNameDialog(SettingsFile& settings, QWidget* parent)
    : QDialog(parent)
    , settings_(settings)
{
    setObjectName("TerminalNameDialog");
    setWindowTitle(QStringLiteral("Namenverwaltung"));
    QFont f(QStringLiteral("Arial"));
    f.setPixelSize(13);
    setFont(f);
    setFixedSize(313, 136);
    setWindowFlags(Qt::Dialog | Qt::MSWindowsFixedSizeDialogHint | Qt::WindowCloseButtonHint | Qt::WindowTitleHint);

    Panel1 = new QFrame(this);
    Panel1->setObjectName("Panel1");
    Panel1->setFrameStyle(QFrame::Panel | QFrame::Sunken);
    Panel1->setGeometry(8, 8, 297, 81);
    Label1 = new QLabel(QString::fromUtf8("Name für:"), Panel1);
    Label1->setObjectName("Label1");
    Label1->setGeometry(12, 10, 70, 17);
    NrLabel = new QLabel(QStringLiteral("-"), Panel1);
    NrLabel->setObjectName("NrLabel");
    NrLabel->setGeometry(82, 10, 205, 17);
    NameEdit = new QLineEdit(Panel1);
    NameEdit->setObjectName("NameEdit");
    NameEdit->setMaxLength(kMaxNameLength);
    NameEdit->setGeometry(12, 40, 273, 24);
    NameEdit->setAccessibleName(QString::fromUtf8("Name für das Terminal"));

    OKKnopf = new QPushButton(QStringLiteral("&OK"), this);
    OKKnopf->setObjectName("OKKnopf");
    OKKnopf->setDefault(true);
    OKKnopf->setGeometry(64, 100, 81, 25);
    AbbruchKnopf = new QPushButton(QStringLiteral("&Abbruch"), this);
    AbbruchKnopf->setObjectName("AbbruchKnopf");
    AbbruchKnopf->setGeometry(168, 100, 81, 25);
    connect(OKKnopf, &QPushButton::clicked, this, &TerminalNameDialog::OKKnopfClick);
    connect(AbbruchKnopf, &QPushButton::clicked, this, &TerminalNameDialog::AbbruchKnopfClick);

    ShowError = [this](const QString& text) { QMessageBox::critical(this, windowTitle(), text); };
}

QPoint TerminalNameDialog::PlaceOver(const QRect& main, const QRect& screen) const
{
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

bool TerminalNameDialog::EditTerminalName(QWidget* mainWindow)
{
    const QScreen* screen = QGuiApplication::primaryScreen();
    const QRect screenRect = screen ? screen->geometry() : QRect(0, 0, 1024, 768);
    if (mainWindow)
        move(PlaceOver(mainWindow->frameGeometry(), screenRect));
    NameChanged = false;
    PreviousName = trimmed(StoredTerminalName(settings_, NrLabel->text()));
    NameEdit->setText(PreviousName);
    exec();
    return NameChanged;
}

void TerminalNameDialog::showEvent(QShowEvent* event)
{
    QDialog::showEvent(event);
    NameEdit->setFocus();
    NameEdit->selectAll();
}

void TerminalNameDialog::OKKnopfClick()
{
    NameEdit->setText(trimmed(NameEdit->text()));
    NameChanged = NameEdit->text() != PreviousName;
    settings_.WriteStringVerbatim("Names", fromQ(NrLabel->text()), fromQ(NameEdit->text()));
    try {
        settings_.Save();
    } catch (const std::exception& e) {
        // The dialog stays open: the name is kept for this run, and the user
        // may try again or cancel.
        if (ShowError)
            ShowError(QString::fromUtf8(e.what()));
        return;
    }
    accept();
}

void TerminalNameDialog::AbbruchKnopfClick()
{
    NameChanged = false;
    reject();
}

void TerminalNameDialog::keyPressEvent(QKeyEvent* event)
{
    switch (event->key()) {
    case Qt::Key_F1:
        if (OnHelp)
            OnHelp();
        return;
    case Qt::Key_Return:
    case Qt::Key_Enter:
        if (NameEdit->hasFocus()) {
            OKKnopfClick();
            return;
        }
        break;
    case Qt::Key_Escape:
        AbbruchKnopfClick();
        return;
    default:
        break;
    }
    QDialog::keyPressEvent(event);
}

}  // namespace zentavo::ui
