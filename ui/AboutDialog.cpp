/*
 * A fixed-size modal box that shows a program picture, a banner, the product name, the version
 * passed in, three notices and an underlined link label, plus an OK button. An event filter on the
 * link label and on the panel behind it recolours the link on hover, and it opens the link when
 * the left button is released over the label. While the browser starts, a centred notice panel and
 * a wait cursor cover the box; if the browser fails, an error goes through the MessageDialog.
 * Escape and F1 go through window shortcuts to FormShortCut. ShowAbout places the box over its
 * owner, clamped to the screen, and then runs it modally.
 */
#include "ui/AboutDialog.h"

#include "ui/AboutPictures.h"
#include "ui/Colours.h"
#include "ui/HelpWindow.h"
#include "ui/MessageDialog.h"
#include "ui/WebLinks.h"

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

const QString kExplanation = QStringLiteral("Internetzugang wird gestartet...");

// The notices under the version: trademark, maker, rights.
const QString kTrademarkNotice = QStringLiteral("GeldKarte ist eine eingetragene Marke.");
const QString kCompanyNotice = QStringLiteral("Ein Programm des Zentavo-Projekts.");
const QString kRightsNotice = QStringLiteral("Alle Rechte vorbehalten.");

// Sizes are set in pixels rather than points, so the text fits the labels' fixed pixel geometry.
QFont arial(int pixelSize, bool bold = false)
{
    QFont font(QStringLiteral("Arial"));
    font.setPixelSize(pixelSize);
    font.setBold(bold);
    return font;
}

QLabel* textLabel(QWidget* parent, const char* name, const QRect& geometry, const QFont& font)
{
    auto* label = new QLabel(parent);
    label->setObjectName(QString::fromLatin1(name));
    label->setGeometry(geometry);
    label->setFont(font);
    return label;
}

// Only the WindowText role of a copy of the label's palette is changed, so every other role the
// label had stays as it was.
void setTextColour(QLabel* label, const QColor& colour)
{
    QPalette palette = label->palette();
    palette.setColor(QPalette::WindowText, colour);
    label->setPalette(palette);
}

}  // namespace

AboutDialog::AboutDialog(const QString& versionText, MessageDialog* messages, QWidget* parent)
    : QDialog(parent, Qt::Dialog | Qt::MSWindowsFixedSizeDialogHint | Qt::WindowTitleHint |
                          Qt::WindowSystemMenuHint | Qt::WindowCloseButtonHint),
      messages_(messages)
{
    setObjectName(QStringLiteral("FormAbt"));
    setFixedSize(460, 238);
    setFont(arial(13));

    panel1_ = new QFrame(this);
    panel1_->setObjectName(QStringLiteral("Panel1"));
    panel1_->setFrameStyle(QFrame::Panel | QFrame::Sunken);
    panel1_->setGeometry(8, 8, 444, 186);
    // With mouse tracking on, MouseMove events arrive without a button held; the filter uses moves
    // over the panel to set the link back to its normal colour.
    panel1_->setMouseTracking(true);
    panel1_->installEventFilter(this);

    programPanel_ = new QFrame(panel1_);
    programPanel_->setObjectName(QStringLiteral("ProgramPanel"));
    programPanel_->setFrameStyle(QFrame::Panel | QFrame::Raised);
    programPanel_->setLineWidth(3);
    programPanel_->setGeometry(8, 16, 136, 148);
    programIcon_ = new QLabel(programPanel_);
    programIcon_->setObjectName(QStringLiteral("ProgramIcon"));
    // The icon is inset by the raised panel's line width of 3 on each side: 136 - 2*3 = 130 wide
    // and 148 - 2*3 = 142 high.
    programIcon_->setGeometry(3, 3, 130, 142);
    programIcon_->setPixmap(QPixmap::fromImage(ProgramPicture()));

    image1_ = new QLabel(panel1_);
    image1_->setObjectName(QStringLiteral("Image1"));
    image1_->setGeometry(180, 8, 256, 32);
    image1_->setPixmap(QPixmap::fromImage(BannerPicture()));

    productName_ = textLabel(panel1_, "ProductName", QRect(180, 46, 256, 28), arial(21, true));
    version_ = textLabel(panel1_, "Version", QRect(180, 76, 256, 20), arial(15, true));
    trademark_ = textLabel(panel1_, "Trademark", QRect(180, 104, 256, 16), arial(12));
    company_ = textLabel(panel1_, "Company", QRect(180, 120, 256, 16), arial(12));
    rights_ = textLabel(panel1_, "Rights", QRect(180, 136, 256, 16), arial(12));

    QFont linkFont = arial(13);
    linkFont.setUnderline(true);
    wwwLabel_ = textLabel(panel1_, "WWWLabel", QRect(180, 158, 256, 20), linkFont);
    wwwLabel_->setCursor(Qt::PointingHandCursor);
    wwwLabel_->setMouseTracking(true);
    // The filter turns this label into a link: it recolours on Enter, Leave and moves, and it
    // clicks on release.
    wwwLabel_->installEventFilter(this);

    okKnopf_ = new QPushButton(this);
    okKnopf_->setObjectName(QStringLiteral("OKKnopf"));
    okKnopf_->setGeometry(190, 203, 81, 25);
    // As the default button, OK is triggered by Enter.
    okKnopf_->setDefault(true);
    connect(okKnopf_, &QPushButton::clicked, this, &AboutDialog::OKKnopfClick);

    // The notice while the browser starts: the caption-coloured text over a
    // white copy one pixel right and down, which reads as a shadow.
    panelExpl_ = new QFrame(this);
    panelExpl_->setObjectName(QStringLiteral("PanelExpl"));
    panelExpl_->setFrameStyle(QFrame::Panel | QFrame::Raised);
    panelExpl_->setAutoFillBackground(true);
    // The panel is only sized here; LabelClick centres it each time it is shown.
    panelExpl_->resize(321, 57);
    panelExpl_->hide();
    const QRect textArea(2, 2, 317, 53);
    // The white shadow copy sits one pixel right and down, at (3, 3, 317, 53).
    labelExpl2_ = textLabel(panelExpl_, "LabelExpl2", textArea.translated(1, 1), arial(20, true));
    labelExpl2_->setAlignment(Qt::AlignCenter);
    setTextColour(labelExpl2_, Qt::white);
    labelExpl1_ = textLabel(panelExpl_, "LabelExpl1", textArea, arial(20, true));
    labelExpl1_->setAlignment(Qt::AlignCenter);
    // A translucent background lets the white copy underneath show through around the glyphs, and
    // raise keeps this label above it.
    labelExpl1_->setAttribute(Qt::WA_TranslucentBackground);
    setTextColour(labelExpl1_, ActiveCaptionColour());
    labelExpl1_->raise();

    // Shortcuts see the keys before the focused control does.
    for (const int key : {int(Qt::Key_Escape), int(Qt::Key_F1)}) {
        auto* shortcut = new QShortcut(QKeySequence(key), this);
        // WindowShortcut fires whichever widget in this dialog has focus.
        shortcut->setContext(Qt::WindowShortcut);
        connect(shortcut, &QShortcut::activated, this, [this, key] { FormShortCut(key); });
    }

    // Runs only after every widget exists, because FormCreate fills in their texts and colours.
    FormCreate(versionText);
}

void AboutDialog::FormCreate(const QString& versionText)
{
    productName_->setText(QStringLiteral("Zentavo"));
    version_->setText(versionText);
    trademark_->setText(kTrademarkNotice);
    company_->setText(kCompanyNotice);
    rights_->setText(kRightsNotice);
    setWindowTitle(QStringLiteral("Über..."));
    wwwLabel_->setText(ProjectPageAddress());
    okKnopf_->setText(QStringLiteral("&OK"));
    labelExpl1_->setText(kExplanation);
    labelExpl2_->setText(kExplanation);
    linkNormal_ = CaptionTone();
    // The hover colour is the caption tone passed through AddToColour with 100; the filter
    // switches between the two stored colours.
    linkHover_ = AddToColour(linkNormal_, 100);
    paintLink(linkNormal_);
}

// Centres own on owner, then pulls it back so it ends inside screen. With owner (1700, 100, 400,
// 600), own 460x238 and screen (0, 0, 1920, 1080), left is 1700 + (400 - 460) / 2 = 1670, clamped
// to 1920 - 460 = 1460; top is 100 + 181 = 281, which fits.
QPoint AboutDialog::AboutPosition(const QRect& owner, const QSize& own, const QRect& screen)
{
    int left = owner.x() + (owner.width() - own.width()) / 2;
    int top = owner.y() + (owner.height() - own.height()) / 2;
    left = std::min(left, screen.x() + screen.width() - own.width());
    top = std::min(top, screen.y() + screen.height() - own.height());
    // On a screen smaller than the box its top left corner stays visible.
    return {std::max(left, screen.x()), std::max(top, screen.y())};
}

void AboutDialog::ShowAbout(QWidget* owner)
{
    // Falls back to the primary screen when there is no owner or the owner reports no screen.
    QScreen* screen = owner && owner->screen() ? owner->screen() : QGuiApplication::primaryScreen();
    // Without an owner, the box is centred on the whole screen.
    const QRect ownerFrame = owner ? owner->frameGeometry() : screen->geometry();
    move(AboutPosition(ownerFrame, frameGeometry().size(), screen->geometry()));
    // The theme may have changed since the box was made.
    linkNormal_ = CaptionTone();
    linkHover_ = AddToColour(linkNormal_, 100);
    paintLink(linkNormal_);
    // Blocks until OK, Escape or the close button accepts or rejects the box.
    exec();
}

void AboutDialog::LabelClick()
{
    // processEvents below can deliver a second click on the label while the panel is up; this
    // guard keeps the browser from being opened twice.
    if (panelExpl_->isVisible())
        return;
    QApplication::setOverrideCursor(Qt::WaitCursor);
    // Each processEvents lets the cursor, the move and the panel be painted before OpenInBrowser
    // can block the event loop.
    QCoreApplication::processEvents();
    // Centred in the box: (460 - 321) / 2 = 69 and (238 - 57) / 2 = 90.
    panelExpl_->move((width() - panelExpl_->width()) / 2, (height() - panelExpl_->height()) / 2);
    panelExpl_->raise();
    QCoreApplication::processEvents();
    panelExpl_->show();
    panelExpl_->repaint();
    QCoreApplication::processEvents();

    // With no MessageDialog, a failed start of the browser is silent.
    if (!OpenInBrowser(wwwLabel_->text()) && messages_)
        messages_->ShowNotice(QStringLiteral("Fehler"), QStringLiteral("Sie haben keinen Webbrowser installiert!"),
                              1, this);

    panelExpl_->hide();
    // Pairs with the setOverrideCursor above; each set needs exactly one restore, or the wait
    // cursor stays.
    QApplication::restoreOverrideCursor();
    QCoreApplication::processEvents();
}

void AboutDialog::LabelMouseMove()
{
    paintLink(linkHover_);
}

void AboutDialog::PanelMouseMove()
{
    paintLink(linkNormal_);
}

void AboutDialog::OKKnopfClick()
{
    accept();
}

// Returns whether the key was handled; any key other than Escape and F1 gives false.
bool AboutDialog::FormShortCut(int key)
{
    if (key == Qt::Key_Escape) {
        reject();
        return true;
    }
    if (key == Qt::Key_F1) {
        ShowHelpContents(this);
        return true;
    }
    return false;
}

bool AboutDialog::eventFilter(QObject* watched, QEvent* event)
{
    if (watched == wwwLabel_) {
        switch (event->type()) {
        case QEvent::Enter:
        case QEvent::MouseMove:
            LabelMouseMove();
            break;
        case QEvent::Leave:
            PanelMouseMove();
            break;
        case QEvent::MouseButtonRelease: {
            const auto* mouse = static_cast<QMouseEvent*>(event);
            // A release counts as a click only with the left button and only still inside the
            // label, so dragging off the label cancels it. The release is consumed whatever the
            // button.
            if (mouse->button() == Qt::LeftButton && wwwLabel_->rect().contains(mouse->position().toPoint()))
                LabelClick();
            return true;
        }
        default:
            break;
        }
    } else if (watched == panel1_ && event->type() == QEvent::MouseMove) {
        PanelMouseMove();
    }
    // Every event is passed on, except a release on the link label.
    return QDialog::eventFilter(watched, event);
}

void AboutDialog::paintLink(const QColor& colour)
{
    setTextColour(wwwLabel_, colour);
}

}  // namespace zentavo::ui
