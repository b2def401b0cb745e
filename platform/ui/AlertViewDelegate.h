#pragma once

class AlertView;

// Optional callbacks of an alert's delegate, in the order they come: the pressed button, then
// (on a later turn of the event loop) the dismissal.
class AlertViewDelegate {
public:
    virtual ~AlertViewDelegate() = default;
    virtual void clickedButtonAtIndex(AlertView*, int) {}
    virtual void willDismissWithButtonIndex(AlertView*, int) {}
    virtual void didDismissWithButtonIndex(AlertView*, int) {}
};
