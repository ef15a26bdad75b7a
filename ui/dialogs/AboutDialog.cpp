/*
 * Builds a fixed-size about box whose widgets are placed at absolute pixel positions, then filled
 * with texts and link colours by build(). An event filter on the link label and its frame switches
 * between the hover and normal link colours. A left-button release inside the label calls
 * openLink, which shows a centred notice under a wait cursor while openInBrowser runs and reports
 * a failure through messages_. showAbout places the box over its owner inside the screen,
 * recomputes the link colours and runs the box modally. Escape and F1 are handled by window-wide
 * shortcuts.
 */
#include "ui/dialogs/AboutDialog.h"

#include "ui/dialogs/AboutPictures.h"
#include "ui/base/Colours.h"
#include "ui/dialogs/HelpWindow.h"
#include "ui/dialogs/MessageDialog.h"
#include "ui/dialogs/WebLinks.h"

#include <QApplication>
#include <QEvent>
#include <QFrame>
#include <QGuiApplication>
#include <QLabel>
#include <QMouseEvent>
#include <QPixmap>
#include <QPushButton>
#include <QScreen>
#include <QShortcut>

namespace zentavo::ui {
namespace {

// Set on both notice labels, the shadow copy and the one on top.
const QString kExplanation = QStringLiteral("Internetzugang wird gestartet...");

// The notices under the version: trademark, maker, rights.
const QString kTrademarkNotice = QStringLiteral("GeldKarte ist eine eingetragene Marke.");
const QString kCompanyNotice = QStringLiteral("Ein Programm des Zentavo-Projekts.");
const QString kRightsNotice = QStringLiteral("Alle Rechte vorbehalten.");

// Pixel sizes, so the text stays inside the labels' fixed pixel rectangles.
QFont arial(int pixelSize, bool bold = false)
{
    QFont font(QStringLiteral("Arial"));
    font.setPixelSize(pixelSize);
    font.setBold(bold);
    return font;
}

// The parent owns the label; the object name lets it be found by name.
QLabel* textLabel(QWidget* parent, const char* name, const QRect& geometry, const QFont& font)
{
    auto* label = new QLabel(parent);
    label->setObjectName(QString::fromLatin1(name));
    label->setGeometry(geometry);
    label->setFont(font);
    return label;
}

// QLabel draws its text in the WindowText role, so this sets the text colour alone.
void setTextColour(QLabel* label, const QColor& colour)
{
    QPalette palette = label->palette();
    palette.setColor(QPalette::WindowText, colour);
    label->setPalette(palette);
}

}  // namespace

AboutDialog::AboutDialog(const QString& versionText, MessageDialog* messages, QWidget* parent)
    : QDialog(parent,
              Qt::Dialog | Qt::MSWindowsFixedSizeDialogHint | Qt::WindowTitleHint | Qt::WindowSystemMenuHint |
                  Qt::WindowCloseButtonHint)
    , messages_(messages)
{
    setObjectName(QStringLiteral("aboutDialog"));
    // Every child below is positioned by absolute coordinates inside this 460 x 238 area.
    setFixedSize(460, 238);
    setFont(arial(13));

    frame_ = new QFrame(this);
    frame_->setObjectName(QStringLiteral("frame"));
    frame_->setFrameStyle(QFrame::Panel | QFrame::Sunken);
    frame_->setGeometry(8, 8, 444, 186);
    // Tracking is needed for MouseMove without a pressed button to reach the filter, which resets
    // the link colour when the mouse moves over the frame.
    frame_->setMouseTracking(true);
    frame_->installEventFilter(this);

    programPanel_ = new QFrame(frame_);
    programPanel_->setObjectName(QStringLiteral("programPanel"));
    programPanel_->setFrameStyle(QFrame::Panel | QFrame::Raised);
    programPanel_->setLineWidth(3);
    programPanel_->setGeometry(8, 16, 136, 148);
    programIcon_ = new QLabel(programPanel_);
    programIcon_->setObjectName(QStringLiteral("programIcon"));
    programIcon_->setGeometry(3, 3, 130, 142);
    programIcon_->setPixmap(QPixmap::fromImage(programPicture()));

    picture_ = new QLabel(frame_);
    picture_->setObjectName(QStringLiteral("picture"));
    picture_->setGeometry(180, 8, 256, 32);
    picture_->setPixmap(QPixmap::fromImage(bannerPicture()));

    productName_ = textLabel(frame_, "productName", QRect(180, 46, 256, 28), arial(21, true));
    version_ = textLabel(frame_, "version", QRect(180, 76, 256, 20), arial(15, true));
    trademark_ = textLabel(frame_, "trademark", QRect(180, 104, 256, 16), arial(12));
    company_ = textLabel(frame_, "company", QRect(180, 120, 256, 16), arial(12));
    rights_ = textLabel(frame_, "rights", QRect(180, 136, 256, 16), arial(12));

    QFont linkFont = arial(13);
    linkFont.setUnderline(true);
    wwwLabel_ = textLabel(frame_, "webLink", QRect(180, 158, 256, 20), linkFont);
    wwwLabel_->setCursor(Qt::PointingHandCursor);
    // Without tracking, hover would only be seen on Enter and not on moves inside the label.
    wwwLabel_->setMouseTracking(true);
    wwwLabel_->installEventFilter(this);

    okButton_ = new QPushButton(this);
    okButton_->setObjectName(QStringLiteral("okButton"));
    okButton_->setGeometry(190, 203, 81, 25);
    okButton_->setDefault(true);
    // As the default button, OK is triggered by Enter.
    connect(okButton_, &QPushButton::clicked, this, &AboutDialog::confirm);

    // The notice while the browser starts: the caption-coloured text over a
    // white copy one pixel right and down, which reads as a shadow.
    notice_ = new QFrame(this);
    notice_->setObjectName(QStringLiteral("linkNotice"));
    notice_->setFrameStyle(QFrame::Panel | QFrame::Raised);
    notice_->setAutoFillBackground(true);
    // Hidden until openLink centres it over the box.
    notice_->resize(321, 57);
    notice_->hide();
    const QRect textArea(2, 2, 317, 53);
    noticeLine2_ = textLabel(notice_, "noticeLine2", textArea.translated(1, 1), arial(20, true));
    noticeLine2_->setAlignment(Qt::AlignCenter);
    setTextColour(noticeLine2_, Qt::white);
    noticeLine1_ = textLabel(notice_, "noticeLine1", textArea, arial(20, true));
    noticeLine1_->setAlignment(Qt::AlignCenter);
    // Lets the white copy underneath show through around the letters.
    noticeLine1_->setAttribute(Qt::WA_TranslucentBackground);
    // The caption colour is adjusted against this palette so the text stays readable.
    setTextColour(noticeLine1_, readableText(activeCaptionColour(), palette()));
    noticeLine1_->raise();

    // Shortcuts see the keys before the focused control does.
    for (const int key : {int(Qt::Key_Escape), int(Qt::Key_F1)}) {
        auto* shortcut = new QShortcut(QKeySequence(key), this);
        shortcut->setContext(Qt::WindowShortcut);
        // The key is captured by value; both keys go to handleShortcut.
        connect(shortcut, &QShortcut::activated, this, [this, key] { handleShortcut(key); });
    }

    // Runs last because it sets texts on the widgets created above.
    build(versionText);
}

void AboutDialog::build(const QString& versionText)
{
    productName_->setText(QStringLiteral("Zentavo"));
    version_->setText(versionText);
    trademark_->setText(kTrademarkNotice);
    company_->setText(kCompanyNotice);
    rights_->setText(kRightsNotice);
    setWindowTitle(QStringLiteral("Über..."));
    wwwLabel_->setText(projectPageAddress());
    okButton_->setText(QStringLiteral("&OK"));
    noticeLine1_->setText(kExplanation);
    noticeLine2_->setText(kExplanation);
    linkNormal_ = readableText(captionTone(), palette());
    linkHover_ = addToColour(linkNormal_, 100);
    paintLink(linkNormal_);
}

// Example: owner at (100,100) sized 800x600 and a 460x238 box give (270,281). If the owner starts
// at x=900 on a 1024-wide screen, left 1070 is pulled back to 564.
QPoint AboutDialog::aboutPosition(const QRect& owner, const QSize& own, const QRect& screen)
{
    int left = owner.x() + (owner.width() - own.width()) / 2;
    int top = owner.y() + (owner.height() - own.height()) / 2;
    left = std::min(left, screen.x() + screen.width() - own.width());
    top = std::min(top, screen.y() + screen.height() - own.height());
    // On a screen smaller than the box its top left corner stays visible.
    return {std::max(left, screen.x()), std::max(top, screen.y())};
}

void AboutDialog::showAbout(QWidget* owner)
{
    // Without an owner, or when it has no screen, the primary screen is used and the box is
    // centred on that screen.
    QScreen* screen = owner && owner->screen() ? owner->screen() : QGuiApplication::primaryScreen();
    const QRect ownerFrame = owner ? owner->frameGeometry() : screen->geometry();
    move(aboutPosition(ownerFrame, frameGeometry().size(), screen->geometry()));
    // The theme may have changed since the box was made.
    linkNormal_ = readableText(captionTone(), palette());
    linkHover_ = addToColour(linkNormal_, 100);
    paintLink(linkNormal_);
    // Modal; returns when the box is accepted or rejected.
    exec();
}

void AboutDialog::openLink()
{
    // The processEvents calls below can deliver another click while the browser is starting; this
    // guard ignores it.
    if (notice_->isVisible())
        return;
    // Each processEvents lets the cursor and the notice be painted before openInBrowser can block
    // the event loop.
    QApplication::setOverrideCursor(Qt::WaitCursor);
    QCoreApplication::processEvents();
    notice_->move((width() - notice_->width()) / 2, (height() - notice_->height()) / 2);
    notice_->raise();
    QCoreApplication::processEvents();
    notice_->show();
    notice_->repaint();
    QCoreApplication::processEvents();

    // Failure is reported only when a message window was given; the notice is hidden in either
    // case.
    if (!openInBrowser(wwwLabel_->text()) && messages_)
        messages_->showNotice(QStringLiteral("Fehler"), QStringLiteral("Sie haben keinen Webbrowser installiert!"),
                              NoticeKind::Error, this);

    notice_->hide();
    // Pairs with the setOverrideCursor call above, so the cursor stack is balanced.
    QApplication::restoreOverrideCursor();
    QCoreApplication::processEvents();
}

void AboutDialog::hoverLink()
{
    paintLink(linkHover_);
}

void AboutDialog::leaveLink()
{
    paintLink(linkNormal_);
}

void AboutDialog::confirm()
{
    accept();
}

bool AboutDialog::handleShortcut(int key)
{
    if (key == Qt::Key_Escape) {
        reject();
        return true;
    }
    if (key == Qt::Key_F1) {
        showHelpContents(this);
        return true;
    }
    // Only Escape and F1 are connected, so this branch is only reached by a direct call.
    return false;
}

bool AboutDialog::eventFilter(QObject* watched, QEvent* event)
{
    if (watched == wwwLabel_) {
        switch (event->type()) {
        case QEvent::Enter:
        case QEvent::MouseMove:
            hoverLink();
            break;
        case QEvent::Leave:
            leaveLink();
            break;
        // The release is consumed whatever the button; a release outside the label, after dragging
        // off it, opens nothing.
        case QEvent::MouseButtonRelease: {
            const auto* mouse = static_cast<QMouseEvent*>(event);
            if (mouse->button() == Qt::LeftButton && wwwLabel_->rect().contains(mouse->position().toPoint()))
                openLink();
            return true;
        }
        default:
            break;
        }
    } else if (watched == frame_ && event->type() == QEvent::MouseMove) {
        // Moving over the frame but off the label restores the normal colour.
        leaveLink();
    }
    // Every other event, including those already handled above, still reaches the base filter.
    return QDialog::eventFilter(watched, event);
}

void AboutDialog::paintLink(const QColor& colour)
{
    setTextColour(wwwLabel_, colour);
}

}  // namespace zentavo::ui
