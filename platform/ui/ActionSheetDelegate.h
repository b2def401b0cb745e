#pragma once

class ActionSheet;

// Optional callbacks of an action sheet's delegate, in the order they come: the pressed button,
// then (on a later turn of the event loop) the dismissal.
class ActionSheetDelegate {
public:
    virtual ~ActionSheetDelegate() = default;
    virtual void clickedButtonAtIndex(ActionSheet*, int) {}
    virtual void willDismissWithButtonIndex(ActionSheet*, int) {}
    virtual void didDismissWithButtonIndex(ActionSheet*, int) {}
};
