#pragma once

#include "platform/ui/View.h"

// A progress bar: progress from 0 to 1, drawn as a 9-point bar at the top of the frame.
class ProgressView : public View {
public:
    explicit ProgressView(ProgressViewStyle style = ProgressViewStyle::Default,
                          const QRectF& frame = {});

    float progress() const { return progress_; }
    void setProgress(float progress, bool animated = false);
    ProgressViewStyle progressViewStyle() const { return style_; }

    void paint(QPainter& painter) override;

private:
    QRectF track() const;

    ProgressViewStyle style_;
    float progress_ = 0.0f;
};
