/*
 * Gives the simulated screen's size in points from the tablet flag, and picks how many desktop
 * pixels one point takes: a valid scale the user set, otherwise the largest half step at which the
 * screen fits the desktop.
 */
#include "platform/ui/Screen.h"

#include "platform/foundation/Device.h"
#include "platform/foundation/PlatformSettings.h"

#include <QGuiApplication>
#include <QScreen>
#include <cmath>

namespace {
constexpr double kMaxScale = 8.0;
}

const Screen& Screen::mainScreen() {
    // Built once, on the first call, and shared by every caller after that.
    static const Screen screen;
    return screen;
}

bool Screen::isTablet() const {
    return Device::isTablet();
}

QRectF Screen::bounds() const {
    return isTablet() ? QRectF(0, 0, 768, 1024) : QRectF(0, 0, 320, 480);
}

QRectF Screen::applicationFrame() const {
    const QRectF b = bounds();
    // Bounds minus the 20-point status bar: on the phone, 320 x 460 starting at y 20.
    return QRectF(0, statusBarHeight(), b.width(), b.height() - statusBarHeight());
}

std::optional<double> Screen::explicitScale() const {
    bool ok = false;
    double value = qEnvironmentVariable("PAPYRANT_SCALE").toDouble(&ok);
    // The setting is read when the environment variable is missing, not a number, not above 0 or
    // above 8; the same test then rejects a bad setting too.
    if (!ok || value <= 0 || value > kMaxScale) {
        value = PlatformSettings::value(QStringLiteral("scale")).toDouble(&ok);
    }
    if (!ok || value <= 0 || value > kMaxScale) {
        return std::nullopt;
    }
    return value;
}

double Screen::scale() const {
    if (const auto value = explicitScale()) {
        return *value;
    }
    // Outside a GUI application there is no desktop screen to fit, so the scale is 1.
    const QScreen* desktop = qobject_cast<QGuiApplication*>(QCoreApplication::instance()) != nullptr
                                 ? QGuiApplication::primaryScreen()
                                 : nullptr;
    if (desktop == nullptr) {
        return 1.0;
    }
    return fittingScale(bounds().size(), desktop->availableGeometry().size());
}

double Screen::fittingScale(const QSizeF& points, const QSizeF& available,
                            const QSizeF& decoration) {
    if (points.isEmpty()) {
        return 1.0;
    }
    // Worked example: 320 x 480 points in 1440 x 860 available, no decoration: room is min(4.5,
    // 1.79) = 1.79, capped at 8, then floored to a half step, 1.5.
    const double room = std::min((available.width() - decoration.width()) / points.width(),
                                 (available.height() - decoration.height()) / points.height());
    const double halves = std::floor(std::min(room, kMaxScale) * 2.0) / 2.0;
    // A screen that doesn't fit even at 1 still gets 1.
    return std::max(1.0, halves);
}
