#pragma once

#include <QRectF>

// The phone's main screen: 320 x 480 points, or 768 x 1024 in tablet mode (PAPYRANT_SCREEN or
// the "screen" setting). The status bar takes the top 20 points; the rest is the application
// frame.
class Screen {
public:
    static const Screen& mainScreen();

    QRectF bounds() const;
    QRectF applicationFrame() const;
    static double statusBarHeight() { return 20.0; }
    // Window pixels per point: PAPYRANT_SCALE, else the "scale" setting, else 2 for the phone
    // and 1 for the tablet screen (so both fit a desktop).
    double scale() const;
    bool isTablet() const;
};
