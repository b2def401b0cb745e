#include "platform/ui/Screen.h"

#include "platform/foundation/Device.h"
#include "platform/foundation/PlatformSettings.h"

const Screen& Screen::mainScreen() {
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
    return QRectF(0, statusBarHeight(), b.width(), b.height() - statusBarHeight());
}

double Screen::scale() const {
    bool ok = false;
    double value = qEnvironmentVariable("PAPYRANT_SCALE").toDouble(&ok);
    if (!ok || value <= 0) {
        value = PlatformSettings::value(QStringLiteral("scale")).toDouble(&ok);
    }
    if (!ok || value <= 0 || value > 8) {
        return isTablet() ? 1.0 : 2.0;
    }
    return value;
}
