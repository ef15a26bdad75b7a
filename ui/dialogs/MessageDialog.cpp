/*
 * Lays out and shows one modal message built from fixed widgets that the constructor makes once:
 * three pictures, an OK button, a check box and ten line labels. showNotice runs layoutNotice and
 * then a modal loop. layoutNotice picks the picture, lets fillLines spread the '|'-separated text
 * over the labels, sizes the window from the widest line and the line count, and then calls
 * placeWindow. Each call overwrites all of the layout, so nothing from an earlier message is left
 * over. Closing goes through confirm, from the button or from Enter and Escape, and always ends
 * with accept.
 */
#include "ui/dialogs/MessageDialog.h"

#include "ui/base/Pictures.h"

#include <QCheckBox>
#include <QFontMetrics>
#include <QGuiApplication>
#include <QKeyEvent>
#include <QLabel>
#include <QPushButton>
#include <QScreen>

#include <algorithm>
#include <cmath>

namespace zentavo::ui {

namespace {

const char* const defaultButtonCaption = "&OK";
const char* const defaultCheckBoxCaption = "Diese Meldung beim nächsten Mal nicht wieder anzeigen.";

constexpr int maxLines = 10;
constexpr int lineStep = 24;     // line i sits at top 24 i
constexpr int textLeft = 80;     // right of the pictures
constexpr int textMargin = 112;  // the text's width plus room for the picture and the right edge
constexpr int buttonWidth = 81, buttonHeight = 25;

// Halves to even, as everywhere in the program's layout arithmetic.
int roundHalfEven(double v)
{
    // std::nearbyint follows the current rounding mode, and the default mode rounds ties to even:
    // 115.5 gives 116 and 116.5 also gives 116.
    return int(std::nearbyint(v));
}

QLabel* picture(QWidget* parent, const char* name, const QPixmap& pixmap)
{
    auto* label = new QLabel(parent);
    label->setObjectName(QString::fromLatin1(name));
    label->setPixmap(pixmap);
    // All three pictures share one 48×48 place and start hidden; layoutNotice shows at most one of
    // them and moves it down for messages of several lines.
    label->setGeometry(16, 16, 48, 48);
    label->hide();
    return label;
}

QScreen* screenOf(const QWidget* window)
{
    if (window) {
        if (QScreen* s = QGuiApplication::screenAt(window->frameGeometry().center()))
            return s;
    }
    return QGuiApplication::primaryScreen();
}

}  // namespace

MessageDialog::MessageDialog(QWidget* parent)
    : QDialog(parent, Qt::Dialog | Qt::MSWindowsFixedSizeDialogHint | Qt::CustomizeWindowHint | Qt::WindowTitleHint)
{
    setObjectName("messageDialog");
    QFont font(QStringLiteral("Arial"));
    font.setPixelSize(13);
    setFont(font);
    setModal(true);
    // A provisional size only. layoutNotice fixes the real size for each message.
    resize(440, 310);

    errorLabel_ = picture(this, "errorPicture", errorPicture());
    infoLabel_ = picture(this, "infoPicture", infoPicture());
    questionLabel_ = picture(this, "questionPicture", questionPicture());

    okButton_ = new QPushButton(QString::fromUtf8(defaultButtonCaption), this);
    okButton_->setObjectName("okButton");
    okButton_->resize(buttonWidth, buttonHeight);
    okButton_->setDefault(true);
    connect(okButton_, &QPushButton::clicked, this, &MessageDialog::confirm);

    dontAskAgainBox_ = new QCheckBox(QString::fromUtf8(defaultCheckBoxCaption), this);
    dontAskAgainBox_->setObjectName("dontAskAgainBox");
    // The vertical position is only a placeholder; layoutNotice moves the box to 26 pixels above
    // the bottom edge.
    dontAskAgainBox_->setGeometry(16, 0, 409, 17);
    dontAskAgainBox_->hide();

    for (int i = 0; i < maxLines; ++i) {
        auto* label = new QLabel(QStringLiteral(" "), this);
        label->setObjectName(QStringLiteral("line%1").arg(i + 1));
        label->setTextFormat(Qt::PlainText);  // a message is text, never markup
        label->setGeometry(textLeft, lineStep * (i + 1), 100, 16);
        lines_[i] = label;
    }
    okButton_->setFocus();
}

bool MessageDialog::showNotice(const QString& caption, const QString& text, NoticeKind kind, const QWidget* centreOn,
                               const QStringList& captions, bool withCheckBox)
{
    if (isVisible())
        return false;  // no queue: a second message while one shows is dropped
    layoutNotice(caption, text, kind, centreOn, captions, withCheckBox);
    // The window is modal, so the check box state is read only after exec returns, whether it was
    // closed by the button, a key or confirm.
    answer_ = false;
    okButton_->setFocus();
    exec();
    answer_ = dontAskAgainBox_->isChecked();
    return answer_;
}

void MessageDialog::layoutNotice(const QString& caption, const QString& text, NoticeKind kind, const QWidget* centreOn,
                                 const QStringList& captions, bool withCheckBox)
{
    for (QLabel* p : {errorLabel_, infoLabel_, questionLabel_})
        p->hide();
    if (kind == NoticeKind::Information)
        infoLabel_->show();
    else if (kind == NoticeKind::Error)
        errorLabel_->show();
    else if (kind == NoticeKind::Question)
        questionLabel_->show();

    for (QLabel* label : lines_)
        label->setText(QStringLiteral(" "));
    setWindowTitle(caption);

    const int n = fillLines(text);
    // A single line puts the picture level with the top margin; with more lines it lines up with
    // the first line label, which sits at 24.
    const int pictureTop = n == 1 ? 16 : 24;
    for (QLabel* p : {errorLabel_, infoLabel_, questionLabel_})
        p->move(16, pictureTop);

    int w = 0;
    for (int i = 0; i < n; ++i)
        w = std::max(w, lines_[i]->width());

    const int width = w + textMargin;
    // Worked example: two lines and a widest line of 200 px give a width of 312. The button goes
    // at x = round(231 / 2) = 116 and y = 24·2 + 40 = 88. The height is 128, or 148 with the check
    // box, which then sits at y = 122.
    const int buttonTop = lineStep * n + 40;
    okButton_->move(roundHalfEven((width - buttonWidth) / 2.0), buttonTop);

    const int height = buttonTop + (withCheckBox ? 60 : 40);
    setFixedSize(width, height);
    dontAskAgainBox_->move(16, height - 26);
    dontAskAgainBox_->setVisible(withCheckBox);

    // The box starts unticked for every message, so the result never carries over from an earlier
    // one.
    dontAskAgainBox_->setChecked(false);
    okButton_->setText(captions.size() >= 1 ? captions[0] : QString::fromUtf8(defaultButtonCaption));
    dontAskAgainBox_->setText(captions.size() >= 2 ? captions[1] : QString::fromUtf8(defaultCheckBoxCaption));

    placeWindow(centreOn);
}

// Gives each line of the text to the next label and returns the number of
// lines shown (1 to 10). Each label is as wide as its text.
int MessageDialog::fillLines(const QString& text)
{
    const QFontMetrics metrics(font());
    int filled = 0;
    const auto give = [&](const QString& line) {
        QLabel* label = lines_[filled++];
        label->setText(line);
        label->resize(metrics.horizontalAdvance(line), std::max(16, metrics.height()));
    };

    QString line;
    for (const QChar c : text) {
        if (c != QLatin1Char('|')) {
            line += c;
            continue;
        }
        // The text "a||b" gives three rows: "a", " " and "b". A text that ends in '|' ends with an
        // empty, zero-width last line.
        give(line.isEmpty() ? QStringLiteral(" ") : line);  // an empty line in the middle keeps its row
        line.clear();
        if (filled == maxLines)
            break;  // what follows the tenth line break is not shown
    }
    if (filled < maxLines)
        give(line);

    for (int i = 0; i < maxLines; ++i)
        lines_[i]->setVisible(i < filled);  // unused lines would lie under the button and catch its clicks
    return filled;
}

void MessageDialog::placeWindow(const QWidget* centreOn)
{
    const QSize size = frameGeometry().size();
    if (!centreOn) {
        const QRect screen = screenOf(nullptr)->geometry();
        move(screen.x() + (screen.width() - size.width()) / 2, screen.y() + (screen.height() - size.height()) / 2);
        return;
    }
    const QRect around = centreOn->frameGeometry();
    // Centres the window's outer frame on the window's frame. When the window does not fit on the
    // screen, the right and bottom clamps run last and win, so the window may start left of or
    // above the screen. Example: a 312-wide window at left 1800 on a 1920-wide screen moves to
    // 1608.
    int left = around.x() + roundHalfEven((around.width() - size.width()) / 2.0);
    int top = around.y() + roundHalfEven((around.height() - size.height()) / 2.0);

    // Keep the message on the screen of the window it belongs to.
    const QRect screen = screenOf(centreOn)->geometry();
    left = std::max(left, screen.x());
    top = std::max(top, screen.y());
    if (left + size.width() > screen.x() + screen.width())
        left = screen.x() + screen.width() - size.width();
    if (top + size.height() > screen.y() + screen.height())
        top = screen.y() + screen.height() - size.height();
    move(left, top);
}

void MessageDialog::confirm()
{
    // Does nothing while hidden, so a close request that arrives when no message is showing has no
    // effect.
    if (isVisible())
        accept();
}

void MessageDialog::keyPressEvent(QKeyEvent* event)
{
    switch (event->key()) {
    case Qt::Key_Return:
    case Qt::Key_Enter:
    // Escape also accepts rather than rejects, because a message has only one answer.
    case Qt::Key_Escape:
        confirm();
        event->accept();
        return;
    default:
        QDialog::keyPressEvent(event);
    }
}

}  // namespace zentavo::ui
