/*
 * A one-line label that shrinks its font until the text fits, then elides whatever still does not
 * fit. When the text is cut, the full text becomes the tool tip. fit runs on each new text and on
 * each resize.
 */
#include "ui/StatusLine.h"

#include <QFontMetrics>

namespace zentavo::ui {

StatusLine::StatusLine(int largePixels, int smallestPixels, QWidget* parent)
    : QLabel(parent)
    , largePixels_(largePixels)
    , smallestPixels_(smallestPixels)
{
}

void StatusLine::showText(const QString& text)
{
    fullText_ = text;
    fit();
}

void StatusLine::resizeEvent(QResizeEvent* event)
{
    QLabel::resizeEvent(event);
    fit();
}

void StatusLine::fit()
{
    const int room = contentsRect().width() - 2 * margin() - (indent() > 0 ? indent() : 0);
    QFont f = font();
    int pixels = largePixels_;
    // E.g. with large 13 and smallest 9, sizes 13 down to 10 are tried; if none fits, 9 is used
    // and the text is elided to the room.
    for (; pixels > smallestPixels_; --pixels) {
        f.setPixelSize(pixels);
        if (QFontMetrics(f).horizontalAdvance(fullText_) <= room)
            break;
    }
    f.setPixelSize(pixels);
    setFont(f);
    const QString shown = QFontMetrics(f).elidedText(fullText_, Qt::ElideRight, room);
    const bool shortened = shown != fullText_;
    setText(shown);
    setToolTip(shortened ? fullText_ : QString());
    setAccessibleDescription(shortened ? fullText_ : QString());
}

}  // namespace zentavo::ui
