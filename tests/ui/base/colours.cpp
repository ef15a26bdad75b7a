// The colour arithmetic behind the list icons and the currency glyphs.

#include "ui/base/Colours.h"

#include <QApplication>
#include <QPalette>
#include <gtest/gtest.h>

#include <string>

using namespace zentavo::ui;

namespace {

// The channels as decimals, alpha left out.
std::string rgb(const QColor& c)
{
    return std::to_string(c.red()) + "," + std::to_string(c.green()) + "," + std::to_string(c.blue());
}

struct RampCase {
    const char* name;
    int i;
    int n;
    const char* expected;
};

TEST(ColourRamp, FollowsTheRampFromCaptionToLightAndBack)
{
    // For n = 1000 the table traces the ramp: a up to i = 30, a rise to b by 320, b held to 400,
    // and a fall back to a by 910. The midpoints 175 and 655 give the channel means. With n = 4, i
    // = 1 lies 0.76 of the way: 200 × 0.76 = 152, 100 × 0.76 = 76, and blue 100 × 0.24 = 24.
    const QColor a(0, 0, 100), b(200, 100, 0);
    const RampCase cases[] = {
        // clang-format off
        // name                                          i     n     expected
        {"an index below one counts as one",             0,    1000, "0,0,100"},
        {"the first three percent stay at a",            30,   1000, "0,0,100"},
        {"just past three percent starts towards b",     31,   1000, "1,0,100"},
        {"half way up is the mean of a and b",           175,  1000, "100,50,50"},
        {"the top of the rise reaches b",                320,  1000, "200,100,0"},
        {"the plateau holds b",                          400,  1000, "200,100,0"},
        {"half way down is the mean again",              655,  1000, "100,50,50"},
        {"three quarters down",                          782,  1000, "50,25,75"},
        {"the end of the fall is back at a",             910,  1000, "0,0,100"},
        {"the tail stays at a",                          911,  1000, "0,0,100"},
        {"an index beyond n counts as n",                5000, 1000, "0,0,100"},
        {"a short ramp of four steps: 1/4 rises",        1,    4,    "152,76,24"},
        {"no steps at all gives black",                  5,    0,    "0,0,0"},
        // clang-format on
    };
    for (const auto& c : cases)
        EXPECT_EQ(rgb(rampColour(a, b, c.i, c.n)), c.expected) << c.name;
}

struct LightenCase {
    const char* name;
    QColor in;
    double t;
    const char* expected;
};

TEST(ColourLighten, MovesEachChannelTowardsWhite)
{
    // The values fit c + (256 − c)·t, rounded half to even and capped at 255, with t held to 0..1.
    // So 100 at 0.6 gives 193.6, which rounds to 194. 1 at 0.5 gives 128.5, which rounds to 128.
    // 255 at 0.5 gives 255.5, which is capped to 255.
    const LightenCase cases[] = {
        // clang-format off
        // name                                            in                  t     expected
        {"sixty percent of the way up",                    QColor(0, 100, 200), 0.6, "154,194,234"},
        {"exact halves round to even",                     QColor(1, 3, 5),     0.5, "128,130,130"},
        {"the top channel is capped at 255",               QColor(255, 254, 0), 0.5, "255,255,128"},
        {"a negative amount leaves the colour",            QColor(9, 99, 199),  -1,  "9,99,199"},
        {"an amount above one is white",                   QColor(9, 99, 199),  7,   "255,255,255"},
        // clang-format on
    };
    for (const auto& c : cases)
        EXPECT_EQ(rgb(lightenColour(c.in, c.t)), c.expected) << c.name;
}

struct AddCase {
    const char* name;
    QColor in;
    int k;
    const char* expected;
};

TEST(ColourAdd, AddsToEachChannelWithinLimits)
{
    // k is first held to 0..255, then each sum is capped at 255. For example 200 + 105 = 305 gives
    // 255.
    const AddCase cases[] = {
        // clang-format off
        // name                                   in                     k    expected
        {"adds to each channel",                  QColor(10, 20, 30),    105, "115,125,135"},
        {"a channel that overflows is capped",    QColor(10, 200, 250),  105, "115,255,255"},
        {"a negative amount adds nothing",        QColor(10, 200, 250),  -5,  "10,200,250"},
        {"an amount over 255 counts as 255",      QColor(0, 1, 2),       300, "255,255,255"},
        // clang-format on
    };
    for (const auto& c : cases)
        EXPECT_EQ(rgb(addToColour(c.in, c.k)), c.expected) << c.name;
}

struct ToneCase {
    const char* name;
    QColor caption;
    const char* expected;
};

TEST(ColourCaptionTone, BringsTheCaptionColourToAMiddleTone)
{
    // Different captions can give one tone, and white and black both give 42 in every channel, so
    // the tone alone cannot tell such captions apart.
    const ToneCase cases[] = {
        // clang-format off
        // name                                                   caption                expected
        {"classic dark blue caption",                             QColor(10, 36, 106),   "18,34,75"},
        {"a bright caption is shifted down first",                QColor(48, 140, 198),  "0,45,82"},
        {"halves round to even after the scaling",                QColor(127, 5, 122),   "64,2,61"},
        {"the shift down gives the same tone as a darker colour", QColor(255, 133, 250), "64,2,61"},
        {"navy keeps its hue",                                    QColor(0, 0, 128),     "0,0,127"},
        {"white becomes an even grey",                            QColor(255, 255, 255), "42,42,42"},
        {"black becomes the same grey",                           QColor(0, 0, 0),       "42,42,42"},
        // clang-format on
    };
    for (const auto& c : cases)
        EXPECT_EQ(rgb(captionTone(c.caption)), c.expected) << c.name;
}

TEST(ColourCaptionTone, TakesTheCaptionColourFromTheApplicationPalette)
{
    // The application palette is global. It is saved here and restored at the end, so later tests
    // see the palette they started with.
    const QPalette saved = QApplication::palette();
    QPalette p = saved;
    p.setColor(QPalette::Highlight, QColor(10, 36, 106));
    QApplication::setPalette(p);

    // activeCaptionColour reads the Highlight role, and captionTone() without an argument starts
    // from it. That is why the result equals the classic dark blue case above.
    EXPECT_EQ(rgb(activeCaptionColour()), "10,36,106");
    EXPECT_EQ(rgb(captionTone()), "18,34,75");

    QApplication::setPalette(saved);
}

}  // namespace
