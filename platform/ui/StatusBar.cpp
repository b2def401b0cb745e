/*
 * Draws the clock and, while network activity is on, a twelve-tick spinner over the top of the
 * window. A 30-second timer checks the minute and repaints only when it differs from the one last
 * painted; a 100-millisecond timer, running only while the indicator is on, steps the spinner's
 * phase and repaints.
 */
#include "platform/ui/StatusBar.h"

#include "platform/ui/Font.h"

#include <QPainter>
#include <QTime>
#include <QTimer>
#include <QWidget>
#include <cmath>

StatusBar::StatusBar(const QRectF& frame) : View(frame) {
    // Touches pass through the bar to the screens beneath.
    setUserInteractionEnabled(false);
    setBackgroundColor(Color::colorWithWhite(1.0, 0.75));
    clock_ = new QTimer(widget());
    auto* clock = clock_;
    // Checking twice a minute means a new minute shows within 30 seconds.
    clock->setInterval(30000);
    // Drawn again only when the minute shown changes.
    QObject::connect(clock, &QTimer::timeout, widget(), [this] {
        if (QTime::currentTime().toString(QStringLiteral("HH:mm")) != shownTime_) {
            widget()->update();
        }
    });
    clock->start();
    timer_ = new QTimer(widget());
    timer_->setInterval(100);
    QObject::connect(timer_, &QTimer::timeout, widget(), [this] {
        // Twelve steps of 100 ms make one turn every 1.2 seconds.
        phase_ = (phase_ + 1) % 12;
        widget()->update();
    });
}

// The widget outlives the view by a turn of the event loop; its timers must not.
StatusBar::~StatusBar() {
    delete clock_;
    delete timer_;
}

void StatusBar::setNetworkActivityIndicatorVisible(bool visible) {
    networkActivity_ = visible;
    if (visible) {
        timer_->start();
    } else {
        timer_->stop();
    }
    widget()->update();
}

void StatusBar::paint(QPainter& painter) {
    const QRectF r = bounds();
    painter.setPen(QColor(20, 20, 20));
    painter.setFont(Font::boldSystemFontOfSize(12).toQFont());
    // Stored so the clock timer can tell whether a repaint is needed.
    shownTime_ = QTime::currentTime().toString(QStringLiteral("HH:mm"));
    painter.drawText(r, Qt::AlignCenter, shownTime_);
    painter.setFont(Font::systemFontOfSize(12).toQFont());
    const QRectF carrier(6, 0, 70, r.height());
    painter.drawText(carrier, Qt::AlignVCenter | Qt::AlignLeft, QStringLiteral("Papyrant"));
    if (!networkActivity_) {
        return;
    }
    // The spinning activity mark right of the carrier name.
    const QPointF c(6 + painter.fontMetrics().horizontalAdvance(QStringLiteral("Papyrant")) + 12,
                    r.height() / 2);
    for (int i = 0; i < 12; ++i) {
        const double angle = (i * 30.0) * M_PI / 180.0;
        QColor tick(20, 20, 20);
        // Each tick is 30 degrees on from the last and drawn between radii 3 and 6.5. Its alpha
        // grows with its distance behind the phase: at phase 0, tick 0 gets 1/12 and tick 11 full
        // opacity, so the darkest tick moves on one place per step.
        tick.setAlphaF(((i + 12 - phase_) % 12 + 1) / 12.0);
        painter.setPen(QPen(tick, 1.6, Qt::SolidLine, Qt::RoundCap));
        painter.drawLine(c + QPointF(std::cos(angle) * 3.0, std::sin(angle) * 3.0),
                         c + QPointF(std::cos(angle) * 6.5, std::sin(angle) * 6.5));
    }
}
