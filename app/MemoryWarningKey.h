#pragma once

#include <QObject>

// The desktop has no memory pressure signal of its own: Ctrl+Shift+M in the window raises the
// phone's memory warning, as the phone simulator's menu item does.
class MemoryWarningKey : public QObject {
public:
    using QObject::QObject;

    // Watches the key presses of the whole program (the filter belongs to the Qt application).
    static void install();

protected:
    bool eventFilter(QObject* watched, QEvent* event) override;
};
