/*
 * Turns Ctrl+Shift+M into the application's memory warning by filtering every key press of the Qt
 * application; the filter object is parented to the application, so it lives as long as it does.
 */
#include "app/MemoryWarningKey.h"

#include "platform/ui/Application.h"

#include <QCoreApplication>
#include <QKeyEvent>

void MemoryWarningKey::install() {
    if (QCoreApplication* qt = QCoreApplication::instance()) {
        qt->installEventFilter(new MemoryWarningKey(qt));
    }
}

bool MemoryWarningKey::eventFilter(QObject* watched, QEvent* event) {
    if (event->type() == QEvent::KeyPress) {
        const auto* key = static_cast<QKeyEvent*>(event);
        const Qt::KeyboardModifiers modifiers =
            key->modifiers() & (Qt::ControlModifier | Qt::ShiftModifier | Qt::AltModifier);
        // Ctrl and Shift must be the only ones held among the three modifiers checked, so
        // Ctrl+Alt+Shift+M passes through; auto-repeats are ignored, so holding the keys sends one
        // warning.
        if (key->key() == Qt::Key_M && !key->isAutoRepeat() &&
            modifiers == (Qt::ControlModifier | Qt::ShiftModifier)) {
            if (Application* application = Application::sharedApplication()) {
                application->sendMemoryWarning();
            }
            return true;
        }
    }
    return QObject::eventFilter(watched, event);
}
