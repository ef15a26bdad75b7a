#pragma once
// Colour arithmetic behind the list icons and the currency button glyphs.
// Channels run from 0 to 255; "round" means to nearest with halves to even.

#include <QColor>

namespace zentavo::ui {

// The desktop's "active caption" colour. Qt has no such palette role; the
// highlight colour of the application palette plays the same part (the accent
// of the theme) and follows a dark desktop theme.
QColor ActiveCaptionColour();

// A ramp from a to b and back: f = clamp(i, 1, n) / n; a up to f 0.03, then
// towards b until 0.32, b until 0.40, back towards a until 0.91, then a.
// Black when the fraction cannot be formed (n = 0).
QColor RampColour(const QColor& a, const QColor& b, int i, int n);

// Moves each channel v by (256 - v) * t towards white; t is limited to 0..1,
// the result capped at 255.
QColor LightenColour(const QColor& c, double t);

// Adds k (limited to 0..255) to each channel, capped at 255.
QColor AddToColour(const QColor& c, int k);

// The caption colour brought to a middle brightness: its strongest channel
// becomes 127 and the channels are then scaled to sum to 127.
QColor CaptionTone(const QColor& activeCaption);
QColor CaptionTone();  // of ActiveCaptionColour()

}  // namespace zentavo::ui
