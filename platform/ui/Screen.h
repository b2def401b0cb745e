#pragma once

#include <QRectF>
#include <optional>

// The phone's main screen: 320 x 480 points, or 768 x 1024 in tablet mode (PAPYRANT_SCREEN or
// the "screen" setting). The status bar takes the top 20 points; the rest is the application
// frame.
class Screen {
public:
    static const Screen& mainScreen();

    QRectF bounds() const;
    QRectF applicationFrame() const;
    static double statusBarHeight() { return 20.0; }
    // Desktop pixels per point for the window's first size: the scale the user set, else the
    // largest whole or half scale at which the screen fits the desktop's available area.
    double scale() const;
    // PAPYRANT_SCALE, else the "scale" setting (--scale), when it holds a usable number.
    std::optional<double> explicitScale() const;
    bool isTablet() const;

    // The largest whole or half scale (1, 1.5, 2, ...) at which `points` plus `decoration`
    // (the window frame) fits `available`; never below 1.
    static double fittingScale(const QSizeF& points, const QSizeF& available,
                               const QSizeF& decoration = {});
};
