/*
 * Declares a value type of four clamped channels, with named-colour factories and conversion to
 * QColor.
 */
#pragma once

#include <QColor>

// An RGBA colour with the phone's named colours. A default-constructed colour is clear.
class Color {
public:
    // Zero in all four channels, the same as clearColor().
    Color() = default;
    Color(double red, double green, double blue, double alpha = 1.0);
    explicit Color(const QColor& color);

    static Color colorWithRed(double red, double green, double blue, double alpha);
    static Color colorWithWhite(double white, double alpha);
    static Color whiteColor();
    static Color blackColor();
    static Color clearColor();
    static Color grayColor();
    static Color lightGrayColor();
    static Color darkGrayColor();
    static Color redColor();
    static Color greenColor();
    static Color blueColor();
    static Color brownColor();
    static Color groupTableViewBackgroundColor();
    static Color underPageBackgroundColor();

    double red() const { return red_; }
    double green() const { return green_; }
    double blue() const { return blue_; }
    double alpha() const { return alpha_; }
    // Any alpha at or below zero counts as clear; since construction clamps, this means an alpha
    // of exactly zero.
    bool isClear() const { return alpha_ <= 0.0; }
    QColor toQColor() const;

    // Compares the four stored doubles exactly, so colours match only if the clamped inputs were
    // identical.
    bool operator==(const Color&) const = default;

private:
    double red_ = 0.0;
    double green_ = 0.0;
    double blue_ = 0.0;
    double alpha_ = 0.0;
};
