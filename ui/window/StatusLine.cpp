#include "ui/window/StatusLine.h"

#include <QFontMetrics>

#include <algorithm>

namespace zentavo::ui {

StatusLine::StatusLine(int largePixels, int smallestPixels, QWidget* parent)
    : QLabel(parent)
    , largePixels_(largePixels)
    , smallestPixels_(smallestPixels)
{ }

void StatusLine::showText(const QString& text)
{
    fullText_ = text;
    // The whole text, also where the line shows it shortened; a screen
    // reader announces the change of name.
    if (accessibleName() != text.trimmed())
        setAccessibleName(text.trimmed());
    fit();
}

void StatusLine::resizeEvent(QResizeEvent* event)
{
    QLabel::resizeEvent(event);
    fit();
}

void StatusLine::fit()
{
    // A line not on screen yet has no width of its own: it is fitted when it
    // is shown and gets its size. Fitting it now would load a font at every
    // size down to the smallest.
    if (!isVisible()) {
        setText(fullText_);
        return;
    }
    const int room = contentsRect().width() - 2 * margin() - (indent() > 0 ? indent() : 0);
    QFont f = font();
    auto widthAt = [&](int pixels) {
        f.setPixelSize(pixels);
        return QFontMetrics(f).horizontalAdvance(fullText_);
    };
    // Text widths grow about in step with the type size: start at the size
    // that should just fit and step down from there, so only a size or two
    // is ever measured.
    int pixels = largePixels_;
    const int largeWidth = widthAt(largePixels_);
    if (largeWidth > room && largeWidth > 0)
        pixels =
            std::clamp(int(qint64(largePixels_) * std::max(room, 0) / largeWidth) + 1, smallestPixels_, largePixels_);
    while (pixels > smallestPixels_ && widthAt(pixels) > room)
        --pixels;
    f.setPixelSize(pixels);
    setFont(f);
    const QString shown = QFontMetrics(f).elidedText(fullText_, Qt::ElideRight, room);
    const bool shortened = shown != fullText_;
    setText(shown);
    setToolTip(shortened ? fullText_ : QString());
}

}  // namespace zentavo::ui
