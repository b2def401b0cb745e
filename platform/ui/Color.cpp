/*
 * Builds colours whose four channels are clamped into 0 to 1 on construction, and supplies fixed
 * named colours as factory functions.
 */
#include "platform/ui/Color.h"

#include <algorithm>

namespace {
// Out-of-range input is pinned, not rejected: 1.4 becomes 1.0 and -0.2 becomes 0.0.
double unit(double v) {
    return std::clamp(v, 0.0, 1.0);
}
} // namespace

Color::Color(double red, double green, double blue, double alpha)
    : red_(unit(red)), green_(unit(green)), blue_(unit(blue)), alpha_(unit(alpha)) {
}

// Goes through the clamping constructor with QColor's float components.
Color::Color(const QColor& color)
    : Color(color.redF(), color.greenF(), color.blueF(), color.alphaF()) {
}

Color Color::colorWithRed(double red, double green, double blue, double alpha) {
    return Color(red, green, blue, alpha);
}
// Equal channels give a grey: colorWithWhite(0.5, 1) compares equal to grayColor().
Color Color::colorWithWhite(double white, double alpha) {
    return Color(white, white, white, alpha);
}
Color Color::whiteColor() {
    return Color(1, 1, 1, 1);
}
Color Color::blackColor() {
    return Color(0, 0, 0, 1);
}
Color Color::clearColor() {
    return Color(0, 0, 0, 0);
}
Color Color::grayColor() {
    return Color(0.5, 0.5, 0.5, 1);
}
Color Color::lightGrayColor() {
    // Light gray is two thirds of full white and dark gray one third.
    return Color(2.0 / 3.0, 2.0 / 3.0, 2.0 / 3.0, 1);
}
Color Color::darkGrayColor() {
    return Color(1.0 / 3.0, 1.0 / 3.0, 1.0 / 3.0, 1);
}
Color Color::redColor() {
    return Color(1, 0, 0, 1);
}
Color Color::greenColor() {
    return Color(0, 1, 0, 1);
}
Color Color::blueColor() {
    return Color(0, 0, 1, 1);
}
Color Color::brownColor() {
    return Color(0.6, 0.4, 0.2, 1);
}
// The phone draws these two as patterns; a flat tone of the same lightness stands in.
Color Color::groupTableViewBackgroundColor() {
    return Color(0.773, 0.804, 0.843, 1);
}
Color Color::underPageBackgroundColor() {
    return Color(0.443, 0.467, 0.518, 1);
}

QColor Color::toQColor() const {
    // The channels pass as floats, already in the 0 to 1 range fromRgbF takes.
    return QColor::fromRgbF(red_, green_, blue_, alpha_);
}
