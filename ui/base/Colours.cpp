/*
 * Provides the colour arithmetic used for icons, glyphs and amount colours, with every channel
 * rounded through roundChannel. Amount colours go through amountColour, then readableText, which
 * checks isDarkPalette. On a dark palette, readableShade walks lightenColour shades and measures
 * each with contrastRatio, which rests on relativeLuminance. rampColour and captionTone feed the
 * picture code. No state is shared, so calls need no order.
 */
#include "ui/base/Colours.h"

#include <QApplication>
#include <QPalette>

#include <algorithm>
#include <cmath>

namespace zentavo::ui {

namespace {

// std::nearbyint follows the default floating-point rounding mode, which is
// to nearest with halves to even.
int roundChannel(double v)
{
    // The clamp catches results just outside 0..255; for example, lightenColour with v = 0 and t =
    // 1 gives 256, which comes back as 255.
    return std::clamp(int(std::nearbyint(v)), 0, 255);
}

QColor blend(const QColor& from, const QColor& to, double t)
{
    // Each channel moves linearly: t = 0 gives from and t = 1 gives to. Alpha is not carried over,
    // so the result is opaque.
    return QColor(roundChannel(from.red() + (to.red() - from.red()) * t),
                  roundChannel(from.green() + (to.green() - from.green()) * t),
                  roundChannel(from.blue() + (to.blue() - from.blue()) * t));
}

}  // namespace

QColor activeCaptionColour()
{
    return QApplication::palette().color(QPalette::Active, QPalette::Highlight);
}

QColor rampColour(const QColor& a, const QColor& b, int i, int n)
{
    // For example, i = 500 and n = 1000 give f = 0.5, which falls in the fourth segment with t =
    // (0.5 - 0.40) / 0.51, about 0.196. i = 0 is raised to 1, so f = 0.001 and the result is a.
    const double f = double(std::min(std::max(i, 1), n)) / n;
    if (!std::isfinite(f))
        return QColor(0, 0, 0);  // n = 0
    // Each blend's t runs from 0 to 1 across its segment, for example (0.32 - 0.03) / 0.29 = 1, so
    // the colours meet at every boundary.
    if (f <= 0.03)
        return QColor(a.red(), a.green(), a.blue());
    if (f <= 0.32)
        return blend(a, b, (f - 0.03) / 0.29);
    if (f <= 0.40)
        return QColor(b.red(), b.green(), b.blue());
    if (f <= 0.91)
        return blend(b, a, (f - 0.40) / 0.51);
    return QColor(a.red(), a.green(), a.blue());
}

QColor lightenColour(const QColor& c, double t)
{
    t = std::clamp(t, 0.0, 1.0);
    const auto lighten = [t](int v) { return std::min(roundChannel(v + (256 - v) * t), 255); };
    return QColor(lighten(c.red()), lighten(c.green()), lighten(c.blue()));
}

QColor addToColour(const QColor& c, int k)
{
    k = std::clamp(k, 0, 255);
    const auto add = [k](int v) { return std::min(v + k, 255); };
    return QColor(add(c.red()), add(c.green()), add(c.blue()));
}

QColor captionTone(const QColor& activeCaption)
{
    // For example, (48, 140, 255) gives m = 128 and shifted channels (0, 12, 127) with sum 139,
    // which scale to (0, 11, 116). A dark caption gives a negative m, so its channels rise
    // instead.
    const int m = std::max({activeCaption.red(), activeCaption.green(), activeCaption.blue()}) - 127;
    const int r = std::clamp(activeCaption.red() - m, 0, 255);
    const int g = std::clamp(activeCaption.green() - m, 0, 255);
    const int b = std::clamp(activeCaption.blue() - m, 0, 255);
    // The strongest channel is always 127 after the shift, so the sum is never 0.
    // Dividing by sum / 127 is written as v * 127 / sum so that an exact half
    // stays exact and rounds to even.
    const int sum = r + g + b;
    const auto scale = [sum](int v) { return roundChannel(v * 127.0 / sum); };
    return QColor(scale(r), scale(g), scale(b));
}

QColor captionTone()
{
    return captionTone(activeCaptionColour());
}

double relativeLuminance(const QColor& c)
{
    const auto linear = [](int channel) {
        const double v = channel / 255.0;
        return v <= 0.04045 ? v / 12.92 : std::pow((v + 0.055) / 1.055, 2.4);
    };
    return 0.2126 * linear(c.red()) + 0.7152 * linear(c.green()) + 0.0722 * linear(c.blue());
}

double contrastRatio(const QColor& a, const QColor& b)
{
    const double la = relativeLuminance(a), lb = relativeLuminance(b);
    // Adding 0.05 to both keeps black finite: black against white gives 1.05 / 0.05 = 21.
    return (std::max(la, lb) + 0.05) / (std::min(la, lb) + 0.05);
}

bool isDarkPalette(const QPalette& palette)
{
    // Equal luminances count as light.
    return relativeLuminance(palette.color(QPalette::Window)) < relativeLuminance(palette.color(QPalette::WindowText));
}

QColor readableShade(const QColor& c, const QColor& background, double ratio)
{
    // One step of lightenColour moves a channel by at most one.
    constexpr int steps = 256;
    QColor best = c;
    double bestRatio = 0;
    // k = 0 is c itself and k = 256 is white, since every channel reaches 256 and is capped. The
    // first shade that reaches ratio is the least lightened one. On ties, the strict > keeps the
    // earlier shade.
    for (int k = 0; k <= steps; ++k) {
        const QColor shade = lightenColour(c, double(k) / steps);
        const double shadeRatio = contrastRatio(shade, background);
        if (shadeRatio >= ratio)
            return shade;
        if (shadeRatio > bestRatio) {
            best = shade;
            bestRatio = shadeRatio;
        }
    }
    return best;
}

QColor readableText(const QColor& c, const QPalette& palette, QPalette::ColorRole background)
{
    if (!isDarkPalette(palette))
        return c;
    return readableShade(c, palette.color(background), kReadableContrast);
}

QColor amountColour(AmountKind kind, const QPalette& palette)
{
    // Any kind other than Load or Debit, that is Gap, gets blue.
    const QColor light = kind == AmountKind::Load ? QColor(0, 128, 0)
        : kind == AmountKind::Debit               ? QColor(255, 0, 0)
                                                  : QColor(0, 0, 255);
    return readableText(light, palette, QPalette::Base);
}

}  // namespace zentavo::ui
