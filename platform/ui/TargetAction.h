#pragma once

#include <functional>
#include <memory>
#include <type_traits>

// Turns a target and a member function into a callable. Targets are not owned (as on the phone);
// when the target is held by a shared_ptr at wiring time, a destroyed target is skipped instead
// of called.
class TargetAction {
public:
    template <class T, class... Args>
    static std::function<void(Args...)> make(T* target, void (T::*action)(Args...)) {
        if constexpr (requires { target->weak_from_this(); }) {
            auto weak = target->weak_from_this();
            if (!weak.expired()) {
                return [weak, target, action](Args... args) {
                    if (auto alive = weak.lock()) {
                        (target->*action)(args...);
                    }
                };
            }
        }
        return [target, action](Args... args) {
            (target->*action)(args...);
        };
    }
};
