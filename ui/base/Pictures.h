#pragma once
// The program's pictures (drawn by tools/draw-pictures, kept as resources)
// and the list icons and currency button glyphs made from them in the
// colours of the desktop.

#include <QColor>
#include <QImage>
#include <QPixmap>

#include <array>

namespace zentavo::ui {

// Six 16 x 16 list icons one below the other (16 x 96), drawn in
// navy, blue and light blue on white. In list order: archive record with the
// balance up, archive record down, card record up, card record down, gap
// entry up, gap entry down.
QImage iconStrip();

// The DM symbol (rows 0 to 34) above the EUR symbol (rows 35 to 69), 46 wide,
// on pure red, which stands for "no picture here".
QImage currencySymbols();

// The 48 x 48 message pictures, transparent around the picture.
QPixmap errorPicture();
QPixmap infoPicture();
QPixmap questionPicture();

// Icon i is rows 16 i to 16 i + 15 of the strip, with navy, blue and light
// blue replaced by the caption tone and two lighter steps of it; every other
// colour, the white background included, is copied unchanged.
std::array<QImage, 6> buildListIcons(const QImage& strip, const QColor& activeCaption);
std::array<QImage, 6> buildListIcons();  // iconStrip(), activeCaptionColour()

struct CurrencyGlyphs {
    QImage dm;   // 46 x 35
    QImage eur;  // 46 x 35
};

// A diagonal colour ramp between the caption colour and a light tint of it,
// the symbols laid over it wherever they are not pure red, and pixel (0, 34)
// pure red again so that the button shows red as transparent.
CurrencyGlyphs buildCurrencyGlyphs(const QImage& symbols, const QColor& activeCaption);
CurrencyGlyphs buildCurrencyGlyphs();  // currencySymbols(), activeCaptionColour()

// The image as a pixmap on which one colour is transparent: white for the
// list icons, the bottom-left pixel's colour for a button glyph.
QPixmap transparentPixmap(const QImage& image, const QColor& transparent);
QPixmap buttonPicture(const QImage& glyph);

}  // namespace zentavo::ui
