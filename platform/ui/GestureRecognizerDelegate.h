#pragma once

class GestureRecognizer;

// Optional callbacks of a gesture recogniser's delegate.
class GestureRecognizerDelegate {
public:
    virtual ~GestureRecognizerDelegate() = default;
    virtual bool gestureRecognizerShouldBegin(GestureRecognizer*) { return true; }
};
