// The list icons and currency glyphs built from the drawn pictures.

#include "ui/base/Pictures.h"

#include <gtest/gtest.h>

#include <set>
#include <string>

using namespace zentavo::ui;

namespace {

// Formats a colour as "r,g,b" without alpha, so expectations are plain strings and a mismatch
// prints readably.
std::string rgb(const QColor& c)
{
    return std::to_string(c.red()) + "," + std::to_string(c.green()) + "," + std::to_string(c.blue());
}

// Caption tone (18,34,75); +105 gives (123,139,180); +210 gives (228,244,255).
const QColor caption(10, 36, 106);

// One probed pixel: where a colour is drawn on the 16×96 strip, and which of the six 16×16 icons
// and which point in it must then hold the expected colour; icon = stripY / 16 and y = stripY %
// 16, e.g. strip (5,20) lands in icon 1 at (5,4).
struct IconPixel {
    const char* name;
    int stripX, stripY;
    QColor drawn;
    int icon, x, y;
    const char* expected;
};

// Only exact navy, blue and light blue are replaced; (0,0,127), one step off navy, is kept, so the
// match is exact and not by nearness.
TEST(ListIcons, ReplaceTheThreeBluesAndKeepEverythingElse)
{
    const IconPixel cases[] = {
        // clang-format off
        // name                                        strip      drawn                   icon  x   y   expected
        {"navy becomes the caption tone",              3,  2,     QColor(0, 0, 128),      0,    3,  2,  "18,34,75"},
        {"blue becomes the tone plus 105",             5,  20,    QColor(0, 0, 255),      1,    5,  4,  "123,139,180"},
        {"light blue becomes the tone plus 210",       15, 95,    QColor(192, 192, 255),  5,    15, 15, "228,244,255"},
        {"a colour next to navy is kept",              0,  40,    QColor(0, 0, 127),      2,    0,  8,  "0,0,127"},
        {"red is kept",                                8,  64,    QColor(255, 0, 0),      4,    8,  0,  "255,0,0"},
        {"the white background stays white",          7,  55,    QColor(255, 255, 255),  3,    7,  7,  "255,255,255"},
        // clang-format on
    };
    // The white fill means every pixel not drawn also tests that white stays white.
    QImage strip(16, 96, QImage::Format_RGB32);
    strip.fill(Qt::white);
    for (const auto& c : cases)
        strip.setPixelColor(c.stripX, c.stripY, c.drawn);

    // The strip is cut top to bottom into the six icons, icon 0 from rows 0 to 15.
    const auto icons = buildListIcons(strip, caption);

    for (const auto& c : cases) {
        // ASSERT stops before pixelColor would be read outside an icon of the wrong size.
        ASSERT_EQ(icons[c.icon].size(), QSize(16, 16));
        EXPECT_EQ(rgb(icons[c.icon].pixelColor(c.x, c.y)), c.expected) << c.name;
    }
}

// On the real strip each icon may use only white and the three caption tones, must use more than
// one of them, and the six must differ.
TEST(ListIcons, TheDrawnStripGivesSixDistinctIconsInTheCaptionTones)
{
    const QImage strip = iconStrip();
    ASSERT_EQ(strip.size(), QSize(16, 96));

    const auto icons = buildListIcons(strip, caption);

    const std::set<std::string> allowed = {"255,255,255", "18,34,75", "123,139,180", "228,244,255"};
    // Raw pixel bytes are compared, so two icons count as one only if every pixel matches.
    std::set<QByteArray> seen;
    for (const QImage& icon : icons) {
        std::set<std::string> colours;
        for (int y = 0; y < 16; ++y)
            for (int x = 0; x < 16; ++x)
                colours.insert(rgb(icon.pixelColor(x, y)));
        for (const auto& c : colours)
            EXPECT_TRUE(allowed.count(c)) << "unexpected colour " << c;
        // A single colour means the icon is all white or one solid tone.
        EXPECT_GT(colours.size(), 1u) << "an empty icon";
        seen.insert(QByteArray(reinterpret_cast<const char*>(icon.constBits()), int(icon.sizeInBytes())));
    }
    EXPECT_EQ(seen.size(), 6u);
}

// transparentPixmap makes the given colour fully transparent: icon 2 is white in its corner
// outside the coin and drawn in its middle.
TEST(ListIcons, ShowWhiteAsTransparent)
{
    const auto icons = buildListIcons(iconStrip(), caption);
    const QImage shown = transparentPixmap(icons[2], Qt::white).toImage();

    EXPECT_EQ(shown.pixelColor(0, 0).alpha(), 0);    // the corner outside the coin
    EXPECT_EQ(shown.pixelColor(8, 8).alpha(), 255);  // the middle of the sign
}

enum Glyph {
    DM,
    EUR
};

// One probed pixel of a 46×35 glyph, which glyph chosen by the enum.
struct GlyphPixel {
    const char* name;
    Glyph glyph;
    int x, y;
    const char* expected;
};

// The symbols image is 46×70: the upper half gives the DM glyph, the lower half the EUR glyph, and
// pure red in it lets the ramp show through; e.g. EUR (10,0) comes from symbols (10,35), set green
// below.
TEST(CurrencyGlyphs, LaySymbolsOverTheRampLeavingRedOut)
{
    // Caption (0,0,100); its light tint is (154,154,194).
    const GlyphPixel cases[] = {
        // clang-format off
        // name                                                  glyph x   y   expected
        {"the ramp starts at the caption colour",                DM,   0,  0,  "0,0,100"},
        {"an exact half of a ramp step rounds to even",          DM,   1,  10, "40,40,125"},
        {"the rising ramp",                                      DM,   10, 0,  "99,99,161"},
        {"the light plateau",                                    EUR,  15, 5,  "154,154,194"},
        {"the falling ramp",                                     EUR,  20, 20, "92,92,156"},
        {"past the end of the ramp",                             EUR,  45, 33, "0,0,100"},
        {"the DM symbol from the upper half",                    DM,   20, 20, "255,255,255"},
        {"the EUR symbol from the lower half",                   EUR,  10, 0,  "0,128,0"},
        {"a red that is not pure red is drawn",                  DM,   15, 5,  "254,0,0"},
        {"the bottom-left pixel marks the transparent colour",   DM,   0,  34, "255,0,0"},
        {"the same in the EUR glyph",                            EUR,  0,  34, "255,0,0"},
        // clang-format on
    };
    QImage symbols(46, 70, QImage::Format_RGB32);
    // Pure red everywhere, so most glyph pixels show the ramp and only the points set below lay
    // symbol colours over it.
    symbols.fill(QColor(255, 0, 0));
    symbols.setPixelColor(20, 20, Qt::white);
    symbols.setPixelColor(10, 35, QColor(0, 128, 0));
    // (254,0,0) is one step from pure red and must be drawn as is, so only exact red is
    // see-through.
    symbols.setPixelColor(15, 5, QColor(254, 0, 0));
    // The bottom-left pixels of both halves, (0,34) and (0,69), are white here, yet the glyphs
    // must hold pure red there: the builder writes the transparent marker over the symbol.
    symbols.setPixelColor(0, 34, Qt::white);
    symbols.setPixelColor(0, 69, Qt::white);

    const auto glyphs = buildCurrencyGlyphs(symbols, QColor(0, 0, 100));

    // Each glyph is half the symbols' height, 70 / 2 = 35.
    ASSERT_EQ(glyphs.dm.size(), QSize(46, 35));
    ASSERT_EQ(glyphs.eur.size(), QSize(46, 35));
    for (const auto& c : cases) {
        const QImage& g = c.glyph == DM ? glyphs.dm : glyphs.eur;
        EXPECT_EQ(rgb(g.pixelColor(c.x, c.y)), c.expected) << c.name;
    }
}

// Counts pixels exactly equal to colour.
int countPixels(const QImage& image, const QColor& colour)
{
    int n = 0;
    for (int y = 0; y < image.height(); ++y)
        for (int x = 0; x < image.width(); ++x)
            n += image.pixelColor(x, y) == colour;
    return n;
}

// With the drawn symbols exactly one pure red pixel, the bottom-left marker, may remain per glyph;
// buttonPicture turns that pixel transparent while its right neighbour stays opaque.
TEST(CurrencyGlyphs, TheDrawnSymbolsShowOnTheButtonsWithRedTransparent)
{
    ASSERT_EQ(currencySymbols().size(), QSize(46, 70));

    const auto glyphs = buildCurrencyGlyphs(currencySymbols(), caption);

    // Pointers let one loop check both glyphs without copying the images.
    for (const QImage* g : {&glyphs.dm, &glyphs.eur}) {
        EXPECT_EQ(countPixels(*g, QColor(255, 0, 0)), 1) << "red of the symbols left in the glyph";
        EXPECT_GT(countPixels(*g, Qt::white), 40) << "no symbol laid over the ramp";
        const QImage shown = buttonPicture(*g).toImage();
        EXPECT_EQ(shown.pixelColor(0, 34).alpha(), 0);
        EXPECT_EQ(shown.pixelColor(1, 34).alpha(), 255);
    }
    EXPECT_NE(glyphs.dm, glyphs.eur);
}

// Each of the three message pictures is 48×48 with transparent corners and an opaque point near
// the top centre, and they must differ from one another.
TEST(MessagePictures, AreRoundPicturesOnATransparentSquare)
{
    for (const QPixmap& picture : {errorPicture(), infoPicture(), questionPicture()}) {
        ASSERT_EQ(picture.size(), QSize(48, 48));
        const QImage image = picture.toImage();
        EXPECT_EQ(image.pixelColor(0, 0).alpha(), 0);
        EXPECT_EQ(image.pixelColor(47, 47).alpha(), 0);
        EXPECT_EQ(image.pixelColor(24, 4).alpha(), 255);
    }
    EXPECT_NE(errorPicture().toImage(), infoPicture().toImage());
    EXPECT_NE(infoPicture().toImage(), questionPicture().toImage());
}

}  // namespace
