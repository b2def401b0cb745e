#pragma once

#include "platform/ui/View.h"

class QTimer;

// The strip across the top of the window: the time and, while the network activity indicator is
// on, a spinning mark beside the carrier name. It lies over the screens (their title bars start
// below it) and takes no touches.
class StatusBar : public View {
public:
    explicit StatusBar(const QRectF& frame);
    ~StatusBar() override;

    void setNetworkActivityIndicatorVisible(bool visible);
    bool isNetworkActivityIndicatorVisible() const { return networkActivity_; }

    void paint(QPainter& painter) override;

private:
    bool networkActivity_ = false;
    int phase_ = 0;
    QTimer* timer_ = nullptr;
    QTimer* clock_ = nullptr;
    QString shownTime_;
};
