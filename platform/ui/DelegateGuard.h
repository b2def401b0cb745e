#pragma once

#include "platform/ui/ViewController.h"

#include <memory>

// Delegates are not owned. When a delegate is a screen (held by a shared_ptr), a callback that
// arrives after the screen was released is dropped instead of reaching a destroyed object.
template <class Delegate> class DelegateGuard {
public:
    void set(Delegate* delegate) {
        delegate_ = delegate;
        lifetime_.reset();
        guarded_ = false;
        if (auto* controller = dynamic_cast<ViewController*>(delegate)) {
            lifetime_ = controller->weak_from_this();
            guarded_ = !lifetime_.expired();
        }
    }
    // The delegate when it can still be called, else nullptr.
    Delegate* get() const {
        if (delegate_ == nullptr || (guarded_ && lifetime_.expired())) {
            return nullptr;
        }
        return delegate_;
    }
    Delegate* raw() const { return delegate_; }

private:
    Delegate* delegate_ = nullptr;
    std::weak_ptr<ViewController> lifetime_;
    bool guarded_ = false;
};
