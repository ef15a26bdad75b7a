#pragma once
// Colour arithmetic behind the list icons and the currency button glyphs,
// and the colours of amounts in the list and the chart.
// Channels run from 0 to 255; "round" means to nearest with halves to even.

#include <QColor>
#include <QPalette>

namespace zentavo::ui {

// The desktop's "active caption" colour. Qt has no such palette role; the
// highlight colour of the application palette plays the same part (the accent
// of the theme) and follows a dark desktop theme.
QColor activeCaptionColour();

// A ramp from a to b and back: f = clamp(i, 1, n) / n; a up to f 0.03, then
// towards b until 0.32, b until 0.40, back towards a until 0.91, then a.
// Black when the fraction cannot be formed (n = 0).
QColor rampColour(const QColor& a, const QColor& b, int i, int n);

// Moves each channel v by (256 - v) * t towards white; t is limited to 0..1,
// the result capped at 255.
QColor lightenColour(const QColor& c, double t);

// Adds k (limited to 0..255) to each channel, capped at 255.
QColor addToColour(const QColor& c, int k);

// The caption colour brought to a middle brightness: its strongest channel
// becomes 127 and the channels are then scaled to sum to 127.
QColor captionTone(const QColor& activeCaption);
QColor captionTone();  // of activeCaptionColour()

// The WCAG 2 relative luminance of an sRGB colour: 0 for black, 1 for white.
double relativeLuminance(const QColor& c);
// The WCAG 2 contrast ratio of two colours, from 1 (the same) to 21.
double contrastRatio(const QColor& a, const QColor& b);
// A dark desktop: the window colour darker than its window text.
bool isDarkPalette(const QPalette& palette);

// The least lightened shade of c (as lightenColour makes them, so the hue
// stays) whose contrast against background reaches ratio; when no shade
// reaches it, the one with the most contrast.
QColor readableShade(const QColor& c, const QColor& background, double ratio);

// c as text on the palette's background: c itself on a light palette (the
// program's colours as they are), on a dark one its shade that reads at
// kReadableContrast.
QColor readableText(const QColor& c, const QPalette& palette, QPalette::ColorRole background = QPalette::Window);

// What an amount is coloured by, in the transactions list and in the chart.
enum class AmountKind {
    Load,
    Debit,
    Gap
};

// The contrast ratio WCAG 2 asks of normal text (level AA).
constexpr double kReadableContrast = 4.5;

// Loads green (0,128,0), debits red (255,0,0), missing entries blue
// (0,0,255). Blue on a dark list can hardly be read, so on a dark palette
// each is its readableShade against the palette's Base.
QColor amountColour(AmountKind kind, const QPalette& palette);

}  // namespace zentavo::ui
