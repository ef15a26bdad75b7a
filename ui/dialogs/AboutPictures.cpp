#include "ui/dialogs/AboutPictures.h"

#include <QFont>
#include <QIconEngine>
#include <QLinearGradient>
#include <QPainter>
#include <QPainterPath>
#include <QPixmap>
#include <QRadialGradient>

#include <algorithm>

namespace zentavo::ui {
namespace {

const QColor kNavy(0x1b, 0x3a, 0x6b);
const QColor kBlue(0x2f, 0x6d, 0xb5);
const QColor kSky(0xcf, 0xe3, 0xf7);
const QColor kGold(0xd9, 0xa4, 0x1e);
const QColor kGoldLight(0xf6, 0xd8, 0x6b);
const QColor kGoldDark(0x8a, 0x62, 0x0c);

// The chip's contact field: six gold pads separated by thin dark lines.
void drawChip(QPainter& p, const QRectF& r)
{
    QLinearGradient gold(r.topLeft(), r.bottomRight());
    gold.setColorAt(0, kGoldLight);
    gold.setColorAt(1, kGold);
    p.setPen(QPen(kGoldDark, qMax(1.0, r.width() / 24)));
    p.setBrush(gold);
    p.drawRoundedRect(r, r.width() / 6, r.width() / 6);
    const qreal midX = r.center().x();
    const qreal thirdY = r.height() / 3;
    p.drawLine(QPointF(r.left(), r.top() + thirdY), QPointF(r.right(), r.top() + thirdY));
    p.drawLine(QPointF(r.left(), r.top() + 2 * thirdY), QPointF(r.right(), r.top() + 2 * thirdY));
    p.drawLine(QPointF(midX, r.top()), QPointF(midX, r.bottom()));
}

// A card of the usual 85.6 x 54 mm proportions, its top-left corner at origin.
void drawCard(QPainter& p, qreal width)
{
    const qreal height = width * 54.0 / 85.6;
    const QRectF card(0, 0, width, height);
    QLinearGradient face(card.topLeft(), card.bottomRight());
    face.setColorAt(0, kBlue);
    face.setColorAt(1, kNavy);
    p.setPen(QPen(Qt::white, qMax(1.0, width / 60)));
    p.setBrush(face);
    p.drawRoundedRect(card, width / 14, width / 14);
    // The light stripe along the card.
    p.setPen(Qt::NoPen);
    p.setBrush(QColor(255, 255, 255, 60));
    p.drawRect(QRectF(0, height * 0.62, width, height * 0.12));
    drawChip(p, QRectF(width * 0.12, height * 0.26, width * 0.2, height * 0.3));
}

// A gold coin with a euro sign.
void drawCoin(QPainter& p, const QPointF& centre, qreal radius)
{
    QRadialGradient gold(centre - QPointF(radius / 3, radius / 3), radius * 1.4);
    gold.setColorAt(0, kGoldLight);
    gold.setColorAt(1, kGold);
    p.setPen(QPen(kGoldDark, qMax(1.0, radius / 10)));
    p.setBrush(gold);
    p.drawEllipse(centre, radius, radius);
    p.setBrush(Qt::NoBrush);
    p.drawEllipse(centre, radius * 0.78, radius * 0.78);

    // The euro sign as strokes: an open arc and its two bars.
    QPen sign(kGoldDark, qMax(1.0, radius / 7), Qt::SolidLine, Qt::RoundCap);
    p.setPen(sign);
    const qreal r = radius * 0.42;
    const QRectF arc(centre.x() - r * 0.8, centre.y() - r, 2 * r, 2 * r);
    p.drawArc(arc, 45 * 16, 270 * 16);
    const qreal barLeft = centre.x() - r * 1.15;
    const qreal barRight = centre.x() + r * 0.45;
    p.drawLine(QPointF(barLeft, centre.y() - r * 0.25), QPointF(barRight, centre.y() - r * 0.25));
    p.drawLine(QPointF(barLeft, centre.y() + r * 0.2), QPointF(barRight - r * 0.1, centre.y() + r * 0.2));
}

// The card tilted a little with the coin in front: the motif of the program
// picture and of the icon, scaled to a square of the given size.
void drawMotif(QPainter& p, qreal size)
{
    p.save();
    p.translate(size * 0.12, size * 0.2);
    p.rotate(-12);
    drawCard(p, size * 0.74);
    p.restore();
    drawCoin(p, QPointF(size * 0.7, size * 0.7), size * 0.22);
}

QImage blank(int width, int height)
{
    QImage image(width, height, QImage::Format_ARGB32_Premultiplied);
    image.fill(Qt::transparent);
    return image;
}

}  // namespace

QImage programPicture()
{
    QImage image = blank(130, 142);
    QPainter p(&image);
    p.setRenderHint(QPainter::Antialiasing);
    QLinearGradient sky(0, 0, 0, 142);
    sky.setColorAt(0, kSky);
    sky.setColorAt(1, Qt::white);
    p.fillRect(image.rect(), sky);
    p.translate(0, 6);
    drawMotif(p, 130);
    return image;
}

QImage bannerPicture()
{
    QImage image = blank(256, 32);
    QPainter p(&image);
    p.setRenderHint(QPainter::Antialiasing);
    QLinearGradient band(0, 0, 256, 0);
    band.setColorAt(0, kNavy);
    band.setColorAt(0.7, kBlue);
    band.setColorAt(1, kSky);
    p.fillRect(image.rect(), band);
    drawChip(p, QRectF(8, 6, 26, 20));
    QFont font(QStringLiteral("Arial"));
    font.setPixelSize(17);
    font.setBold(true);
    p.setFont(font);
    p.setPen(Qt::white);
    p.drawText(QRectF(44, 0, 210, 32), Qt::AlignLeft | Qt::AlignVCenter, QStringLiteral("GeldKarte lesen"));
    return image;
}

namespace {

// The motif drawn at the size asked for, when it is asked for: a program
// that starts draws none of the sizes a desktop may never use.
class DrawnIcon : public QIconEngine {
public:
    void paint(QPainter* painter, const QRect& rect, QIcon::Mode mode, QIcon::State state) override
    {
        painter->drawPixmap(rect, pixmap(rect.size(), mode, state));
    }

    QPixmap pixmap(const QSize& size, QIcon::Mode, QIcon::State) override
    {
        const int side = std::max(1, std::min(size.width(), size.height()));
        for (const QPixmap& drawn : drawn_)
            if (drawn.width() == side)
                return drawn;
        QImage image = blank(side, side);
        QPainter p(&image);
        p.setRenderHint(QPainter::Antialiasing);
        drawMotif(p, side);
        p.end();
        drawn_ << QPixmap::fromImage(image);
        return drawn_.last();
    }

    // The sizes a window manager shows in a title bar or a task switcher,
    // which the window hands it as pictures when it is created: drawing
    // 128 and 256 pixels too took a tenth of the start-up. Menus and docks
    // take the installed SVG; any other size is drawn when it is asked for.
    QList<QSize> availableSizes(QIcon::Mode, QIcon::State) override
    {
        QList<QSize> sizes;
        for (const int side : {16, 24, 32, 48, 64})
            sizes << QSize(side, side);
        return sizes;
    }

    QIconEngine* clone() const override { return new DrawnIcon(*this); }

private:
    QList<QPixmap> drawn_;
};

}  // namespace

QIcon applicationIcon()
{
    return QIcon(new DrawnIcon);
}

}  // namespace zentavo::ui
