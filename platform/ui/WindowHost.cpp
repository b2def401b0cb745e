/*
 * Embeds the screen widget through a proxy in a graphics scene that is one unit per point, and
 * scales the view transform on each resize (fit) so the screen keeps its proportions. initialSize
 * picks the first size. A size the user changes is stored as "WxH" in PlatformSettings when the
 * application quits. event() limits UpdateRequest to one drawing per display frame: early requests
 * start the nextFrame_ timer, which sends the request again once the frame is due. After the first
 * show, a single deferred check shrinks a window that the window manager's frame pushed past the
 * available area.
 */
#include "platform/ui/WindowHost.h"

#include "platform/foundation/PlatformSettings.h"
#include "platform/ui/Screen.h"

#include <QCoreApplication>
#include <QGraphicsProxyWidget>
#include <QGraphicsScene>
#include <QGuiApplication>
#include <QRegularExpression>
#include <QResizeEvent>
#include <QScreen>
#include <QTimer>
#include <algorithm>
#include <optional>

namespace {
const QString kSizeKey = QStringLiteral("windowSize");
// The window may shrink below the first size, but not until the screen becomes unreadable.
constexpr double kMinimumScale = 0.5;

std::optional<QSize> rememberedSize() {
    // Accepts two to five digits on each side of an x, with optional spaces around the parts; an
    // unset or malformed value counts as no remembered size.
    static const QRegularExpression form(QStringLiteral("^\\s*(\\d{2,5})\\s*x\\s*(\\d{2,5})\\s*$"));
    const auto match = form.match(PlatformSettings::value(kSizeKey).toString());
    if (!match.hasMatch()) {
        return std::nullopt;
    }
    return QSize(match.captured(1).toInt(), match.captured(2).toInt());
}

QSize availableSize() {
    const QScreen* screen = QGuiApplication::primaryScreen();
    // With no primary screen the size is empty, and initialSize then skips its upper bound check.
    return screen != nullptr ? screen->availableGeometry().size() : QSize();
}
} // namespace

WindowHost::WindowHost(QWidget* screen, const QSizeF& points) : points_(points) {
    setWindowTitle(screen->windowTitle());
    setFrameShape(QFrame::NoFrame);
    setHorizontalScrollBarPolicy(Qt::ScrollBarAlwaysOff);
    setVerticalScrollBarPolicy(Qt::ScrollBarAlwaysOff);
    setAlignment(Qt::AlignCenter);
    setBackgroundBrush(Qt::black);
    setRenderHints(QPainter::Antialiasing | QPainter::TextAntialiasing |
                   QPainter::SmoothPixmapTransform);
    // Drawing the whole screen for a spinner's tick or a progress step kept the interface thread
    // busy through a whole export: only the changed parts are drawn again.
    setViewportUpdateMode(QGraphicsView::MinimalViewportUpdate);
    nextFrame_ = new QTimer(this);
    nextFrame_->setSingleShot(true);
    nextFrame_->setTimerType(Qt::PreciseTimer);
    // The timer sends the UpdateRequest straight back through event(), which now finds the
    // interval passed and lets the drawing through.
    QObject::connect(nextFrame_, &QTimer::timeout, this, [this] {
        QEvent request(QEvent::UpdateRequest);
        QCoreApplication::sendEvent(this, &request);
    });
    auto* scene = new QGraphicsScene(QRectF(QPointF(0, 0), points), this);
    setScene(scene);
    proxy_ = scene->addWidget(screen, Qt::Widget);
    proxy_->setPos(0, 0);
    // For example, 320 by 480 points gives a minimum of 160 by 240 pixels.
    setMinimumSize(sizeForScale(kMinimumScale));
    QObject::connect(QCoreApplication::instance(), &QCoreApplication::aboutToQuit, this,
                     [this] { rememberChosenSize(); });
}

WindowHost::~WindowHost() {
    release();
}

void WindowHost::release() {
    if (proxy_ != nullptr) {
        // Detaching the widget first leaves it out of the proxy's deletion; proxy_ is nulled, so a
        // second release does nothing.
        proxy_->setWidget(nullptr);
        delete proxy_;
        proxy_ = nullptr;
    }
}

QPointF WindowHost::mapFromScreen(const QPointF& point) const {
    const QPointF inViewport = viewportTransform().map(point);
    // mapTo works in whole pixels, so the fraction lost by toPoint is added back: (10.6, 4.2) maps
    // as (11, 4) plus (-0.4, 0.2).
    return viewport()->mapTo(this, inViewport.toPoint()) + (inViewport - inViewport.toPoint());
}

QSize WindowHost::sizeForScale(double scale) const {
    // For example, 320 by 480 points at scale 1.5 gives 480 by 720.
    return QSize(qRound(points_.width() * scale), qRound(points_.height() * scale));
}

QSize WindowHost::initialSize() const {
    const Screen& screen = Screen::mainScreen();
    // A scale set by the user wins outright, even when it exceeds the screen.
    if (const auto scale = screen.explicitScale()) {
        return sizeForScale(*scale);
    }
    const QSize available = availableSize();
    if (const auto remembered = rememberedSize()) {
        const QSize minimum = sizeForScale(kMinimumScale);
        // A remembered size is used only between half scale and the available area. Its
        // proportions may differ from the screen's; fit() then fills the rest with black bars.
        if (remembered->width() >= minimum.width() && remembered->height() >= minimum.height() &&
            (available.isEmpty() || (remembered->width() <= available.width() &&
                                     remembered->height() <= available.height()))) {
            return *remembered;
        }
    }
    return sizeForScale(screen.scale());
}

void WindowHost::rememberChosenSize() {
    // givenSize_ is empty until the first resize, and an unchanged size is not written. Updating
    // givenSize_ afterwards makes a repeated call write nothing.
    if (givenSize_.isEmpty() || size() == givenSize_) {
        return;
    }
    PlatformSettings::setValue(kSizeKey,
                               QStringLiteral("%1x%2").arg(size().width()).arg(size().height()));
    givenSize_ = size();
}

int WindowHost::frameInterval() const {
    const QScreen* desktop = screen();
    const double rate = desktop != nullptr ? desktop->refreshRate() : 0.0;
    // At 60 Hz this gives 16 ms, and at 144 Hz it gives 6 ms. An unknown rate, or one below 1 Hz,
    // gives 16 ms.
    return rate >= 1.0 ? std::max(1, int(1000.0 / rate)) : 16;
}

bool WindowHost::event(QEvent* event) {
    // Changes that come sooner than a frame after the last drawing wait for the next frame and
    // are drawn together then; the widgets' repaint manager asks again only after a drawing.
    if (event->type() == QEvent::UpdateRequest) {
        // A frame already scheduled absorbs this request; its timer will send one request for all
        // the changes.
        if (nextFrame_->isActive()) {
            return true;
        }
        const int interval = frameInterval();
        if (lastFrame_.isValid() && lastFrame_.elapsed() < interval) {
            // For example, with a 16 ms interval and 5 ms elapsed, the request is sent again after
            // 11 ms.
            nextFrame_->start(int(interval - lastFrame_.elapsed()));
            return true;
        }
        lastFrame_.start();
    }
    return QGraphicsView::event(event);
}

void WindowHost::resizeEvent(QResizeEvent* event) {
    QGraphicsView::resizeEvent(event);
    if (givenSize_.isEmpty()) {
        // The first resize records the size makeKeyAndVisible gave the window, which
        // rememberChosenSize compares against.
        givenSize_ = event->size();
    }
    fit();
}

void WindowHost::showEvent(QShowEvent* event) {
    QGraphicsView::showEvent(event);
    if (!checkedFrame_) {
        checkedFrame_ = true;
        // The window manager adds its frame after the window is shown; a frame that pushes the
        // window past the screen's edge costs one step of scale.
        QTimer::singleShot(0, this, [this] { shrinkToAvailableArea(); });
    }
}

void WindowHost::fit() {
    const QSizeF room = viewport()->size();
    if (room.isEmpty() || points_.isEmpty()) {
        return;
    }
    // For example, a 600 by 600 viewport for 320 by 480 points gives min(1.875, 1.25), a scale of
    // 1.25.
    scale_ = std::min(room.width() / points_.width(), room.height() / points_.height());
    setTransform(QTransform::fromScale(scale_, scale_));
}

void WindowHost::shrinkToAvailableArea() {
    const QScreen* desktop = screen();
    if (desktop == nullptr || Screen::mainScreen().explicitScale()) {
        return;
    }
    const QSize available = desktop->availableGeometry().size();
    const QSize framed = frameGeometry().size();
    if (framed.width() <= available.width() && framed.height() <= available.height()) {
        return;
    }
    const QSizeF decoration = framed - size();
    const QSize fitted = sizeForScale(Screen::fittingScale(points_, QSizeF(available), decoration));
    // The window only ever shrinks here. givenSize_ takes the new size, so this adjustment is not
    // saved as the user's choice.
    if (fitted.width() < width() || fitted.height() < height()) {
        resize(fitted);
        givenSize_ = fitted;
    }
}
