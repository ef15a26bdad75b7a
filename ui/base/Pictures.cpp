/*
 * Loads the picture resources and recolours them in the desktop's accent. buildListIcons cuts six
 * 16 × 16 icons from the strip and swaps three exact blues for caption tones. buildCurrencyGlyphs
 * lays the DM and EUR symbols over a diagonal ramp from rampColour, and it marks pixel (0, 34)
 * red. buttonPicture then passes that bottom-left colour to transparentPixmap, which clears every
 * pixel of it. Resources are registered once, before the first load.
 */
#include "ui/base/Pictures.h"

#include "ui/base/Colours.h"

#include <algorithm>
#include <cmath>
#include <mutex>

// The resources live in a static library: nothing would pull their object
// file into the program unless it is named once.
static void initPictureResources()
{
    // call_once registers the resources once, even when pictures are first loaded from several
    // threads.
    static std::once_flag once;
    std::call_once(once, [] { Q_INIT_RESOURCE(pictures); });
}

namespace zentavo::ui {

namespace {

QImage loadImage(const char* path)
{
    initPictureResources();
    return QImage(QString::fromLatin1(path)).convertToFormat(QImage::Format_RGB32);
}

QPixmap loadPixmap(const char* path)
{
    initPictureResources();
    return QPixmap(QString::fromLatin1(path));
}

QRgb opaque(const QColor& c)
{
    return qRgb(c.red(), c.green(), c.blue());
}

// The ramp runs diagonally: 999 steps across the width, 390 down the height,
// both per 46 pixels. One division keeps an exact half exact, so that it
// rounds to even.
int rampIndex(int x, int y)
{
    // For example, (23, 0) gives 22977 / 46 = 499.5, which rounds to the even 500. (45, 34) gives
    // about 1265.5, which is clamped to 999.
    const double index = std::nearbyint((x * 999.0 + y * 390.0) / 46.0);
    return std::clamp(int(index), 0, 999);
}

}  // namespace

QImage iconStrip()
{
    return loadImage(":/pictures/row_icons.xpm");
}

QImage currencySymbols()
{
    return loadImage(":/pictures/currency_symbols.xpm");
}

QPixmap errorPicture()
{
    return loadPixmap(":/pictures/error.xpm");
}

QPixmap infoPicture()
{
    return loadPixmap(":/pictures/information.xpm");
}

QPixmap questionPicture()
{
    return loadPixmap(":/pictures/question.xpm");
}

std::array<QImage, 6> buildListIcons(const QImage& strip, const QColor& activeCaption)
{
    // Only exact matches are replaced; a pixel one step off any of these colours is copied as it
    // is.
    const QRgb navy = qRgb(0, 0, 128), blue = qRgb(0, 0, 255), lightBlue = qRgb(192, 192, 255);
    const QColor c0 = captionTone(activeCaption);
    // The two lighter tones add 105 and 210 to each channel, capped at 255, so bright captions may
    // give equal tones.
    const QRgb tone0 = opaque(c0), tone1 = opaque(addToColour(c0, 105)), tone2 = opaque(addToColour(c0, 210));
    const QImage source = strip.convertToFormat(QImage::Format_RGB32);

    std::array<QImage, 6> icons;
    for (int i = 0; i < 6; ++i) {
        QImage icon(16, 16, QImage::Format_RGB32);
        for (int y = 0; y < 16; ++y) {
            for (int x = 0; x < 16; ++x) {
                // The OR forces the alpha byte to 0xff, so each comparison with a qRgb value
                // depends on the colour alone. The strip must have at least 96 rows.
                const QRgb c = source.pixel(x, 16 * i + y) | 0xff000000u;
                icon.setPixel(x, y, c == navy ? tone0 : c == blue ? tone1 : c == lightBlue ? tone2 : c);
            }
        }
        icons[i] = icon;
    }
    return icons;
}

std::array<QImage, 6> buildListIcons()
{
    return buildListIcons(iconStrip(), activeCaptionColour());
}

CurrencyGlyphs buildCurrencyGlyphs(const QImage& symbols, const QColor& activeCaption)
{
    const QColor a(activeCaption.red(), activeCaption.green(), activeCaption.blue());
    const QColor b = lightenColour(a, 0.6);
    // Index 0 is raised to 1 inside rampColour, so ramp[0] and ramp[1] are both a.
    std::array<QRgb, 1000> ramp;
    for (int i = 0; i < 1000; ++i)
        ramp[i] = opaque(rampColour(a, b, i, 1000));

    const QRgb red = qRgb(255, 0, 0);
    const QImage source = symbols.convertToFormat(QImage::Format_RGB32);
    // The symbols image must be at least 46 × 70, with the EUR symbol read 35 rows below the DM
    // symbol.
    CurrencyGlyphs glyphs{QImage(46, 35, QImage::Format_RGB32), QImage(46, 35, QImage::Format_RGB32)};
    for (int y = 0; y < 35; ++y) {
        for (int x = 0; x < 46; ++x) {
            const QRgb background = ramp[rampIndex(x, y)];
            const QRgb dm = source.pixel(x, y) | 0xff000000u;
            const QRgb eur = source.pixel(x, y + 35) | 0xff000000u;
            glyphs.dm.setPixel(x, y, dm == red ? background : dm);
            glyphs.eur.setPixel(x, y, eur == red ? background : eur);
        }
    }
    // This overwrites the ramp colour at the bottom-left pixel, so buttonPicture finds pure red
    // there and makes red transparent.
    glyphs.dm.setPixel(0, 34, red);
    glyphs.eur.setPixel(0, 34, red);
    return glyphs;
}

CurrencyGlyphs buildCurrencyGlyphs()
{
    return buildCurrencyGlyphs(currencySymbols(), activeCaptionColour());
}

QPixmap transparentPixmap(const QImage& image, const QColor& transparent)
{
    // Matching ignores the stored alpha. A match becomes 0, which is fully transparent black.
    QImage argb = image.convertToFormat(QImage::Format_ARGB32);
    const QRgb key = opaque(transparent);
    for (int y = 0; y < argb.height(); ++y) {
        auto* line = reinterpret_cast<QRgb*>(argb.scanLine(y));
        for (int x = 0; x < argb.width(); ++x)
            if ((line[x] | 0xff000000u) == key)
                line[x] = 0;
    }
    return QPixmap::fromImage(argb);
}

QPixmap buttonPicture(const QImage& glyph)
{
    // For a 46 × 35 glyph this is pixel (0, 34), which buildCurrencyGlyphs set to red.
    return transparentPixmap(glyph, glyph.pixelColor(0, glyph.height() - 1));
}

}  // namespace zentavo::ui
