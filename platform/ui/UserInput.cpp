/*
 * Drives the UI as a user would, with synthetic Qt mouse, wheel and key events. Each pointer
 * action first finds where the view lies in its top-level widget. It then hit-tests that spot and
 * sends the events through the window, so normal routing handles them. Most actions return false
 * when the view is not visible on screen. tap and turnWheel still send their events when something
 * else covers the point, but they report whether the view was hit. Other helpers find visible
 * alerts and action sheets by title and press their buttons.
 */
#include "platform/ui/UserInput.h"

#include "platform/ui/ActionSheet.h"
#include "platform/ui/AlertView.h"
#include "platform/ui/BarButtonItem.h"
#include "platform/ui/Button.h"
#include "platform/ui/DatePicker.h"
#include "platform/ui/Slider.h"
#include "platform/ui/Switch.h"
#include "platform/ui/TableView.h"
#include "platform/ui/TableViewCell.h"
#include "platform/ui/TextField.h"
#include "platform/ui/WebView.h"
#include "platform/ui/Window.h"
#include "platform/ui/WindowHost.h"

#include <QApplication>
#include <QCalendarWidget>
#include <QKeyEvent>
#include <QLineEdit>
#include <QMouseEvent>
#include <QWheelEvent>
#include <QWidget>
#include <QWindow>

namespace {
// One touch sends no modifier, two touches send Control, and three or more send Shift. This lets
// pan express multi-finger drags as modifier-held mouse drags.
Qt::KeyboardModifiers modifiersFor(int touches) {
    if (touches >= 3) {
        return Qt::ShiftModifier;
    }
    if (touches == 2) {
        return Qt::ControlModifier;
    }
    return Qt::NoModifier;
}

// Sends one mouse event to the window, which routes it like a real one (hit test, grab,
// propagation to parents).
void sendMouse(QWidget* top, QEvent::Type type, const QPointF& windowPoint, Qt::MouseButton button,
               Qt::MouseButtons buttons, Qt::KeyboardModifiers modifiers) {
    // The phone screen shown in its desktop window: the click lands where the screen's point is
    // drawn in that window.
    QWidget* desktop = top;
    // When this top widget belongs to the key window and that window has a host, the event goes to
    // the host. The host converts the point into its own coordinates.
    QPointF point = windowPoint;
    if (Window* window = Window::keyWindow();
        window != nullptr && window->widget() == top && window->host() != nullptr) {
        desktop = window->host();
        point = window->host()->mapFromScreen(windowPoint);
    }
    // Sending to the native window handle lets Qt route the event as it does real input; widgets
    // without a handle get the event directly.
    QWindow* handle = desktop->windowHandle();
    const QPointF global = desktop->mapToGlobal(point);
    QMouseEvent event(type, point, point, global, button, buttons, modifiers);
    if (handle != nullptr) {
        QApplication::sendEvent(handle, &event);
    } else {
        QApplication::sendEvent(desktop, &event);
    }
}

// The top-level widget and the view's point in it, when the view can be reached on screen.
QWidget* reachable(View& view, const QPointF& point, QPointF* windowPoint) {
    // Returns null without writing windowPoint.
    if (!view.isVisibleOnScreen()) {
        return nullptr;
    }
    // Example: a view whose origin is at (10, 100) in the window, tapped at (20, 15), gives window
    // point (30, 115).
    QWidget* top = view.widget()->window();
    *windowPoint = QPointF(view.widget()->mapTo(top, QPoint(0, 0))) + point;
    return top;
}

bool hits(View& view, QWidget* top, const QPointF& windowPoint) {
    // childAt returns the deepest widget at the point. Any widget over the view that is not inside
    // it, such as an alert, makes this false.
    QWidget* hit = top->childAt(windowPoint.toPoint());
    return hit != nullptr && (hit == view.widget() || view.widget()->isAncestorOf(hit));
}
} // namespace

bool UserInput::tap(View& view) {
    return tapAt(view, view.bounds().center());
}

bool UserInput::tapAt(View& view, const QPointF& point) {
    QPointF windowPoint;
    QWidget* top = reachable(view, point, &windowPoint);
    if (top == nullptr) {
        return false;
    }
    // The hit test runs before the events are sent, because handling them may move or remove the
    // view.
    const bool reached = hits(view, top, windowPoint);
    // Keeps the view alive, if a shared_ptr owns it, while its handlers run.
    auto keep = view.weak_from_this().lock();
    sendMouse(top, QEvent::MouseButtonPress, windowPoint, Qt::LeftButton, Qt::LeftButton,
              Qt::NoModifier);
    sendMouse(top, QEvent::MouseButtonRelease, windowPoint, Qt::LeftButton, Qt::NoButton,
              Qt::NoModifier);
    return reached;
}

bool UserInput::turnWheel(View& view, int notches) {
    QPointF windowPoint;
    QWidget* top = reachable(view, view.bounds().center(), &windowPoint);
    if (top == nullptr) {
        return false;
    }
    const bool reached = hits(view, top, windowPoint);
    // 120 is Qt's delta for one wheel notch, so notches 2 sends 240 on the vertical axis.
    const QPoint delta(0, notches * 120);
    QWheelEvent event(windowPoint, top->mapToGlobal(windowPoint), QPoint(), delta, Qt::NoButton,
                      Qt::NoModifier, Qt::NoScrollPhase, false);
    if (QWindow* handle = top->windowHandle()) {
        QApplication::sendEvent(handle, &event);
    } else {
        QApplication::sendEvent(top, &event);
    }
    return reached;
}

bool UserInput::typeText(TextField& field, const QString& text) {
    // A tap is sent only when the field is not already editing. The check is repeated because the
    // delegate can refuse the tap.
    if (!field.isFirstResponder() && !tap(field)) {
        return false;
    }
    if (!field.isFirstResponder()) {
        return false;
    }
    // As a user would press End before typing: the text goes after what is there.
    field.lineEdit()->end(false);
    for (const QChar ch : text) {
        // Key code 0 with the character as text makes the line edit insert that character; each
        // character gets its own press and release.
        QKeyEvent press(QEvent::KeyPress, 0, Qt::NoModifier, QString(ch));
        QApplication::sendEvent(field.lineEdit(), &press);
        QKeyEvent release(QEvent::KeyRelease, 0, Qt::NoModifier, QString(ch));
        QApplication::sendEvent(field.lineEdit(), &release);
    }
    return true;
}

bool UserInput::pressKey(TextField& field, int key) {
    if (!field.isFirstResponder()) {
        return false;
    }
    // Return carries "\r" as its text; other keys send only the key code.
    const QString text = key == Qt::Key_Return ? QStringLiteral("\r") : QString();
    QKeyEvent press(QEvent::KeyPress, key, Qt::NoModifier, text);
    QApplication::sendEvent(field.lineEdit(), &press);
    QKeyEvent release(QEvent::KeyRelease, key, Qt::NoModifier, text);
    QApplication::sendEvent(field.lineEdit(), &release);
    return true;
}

bool UserInput::pressKeyInWindow(int key) {
    Window* window = Window::keyWindow();
    if (window == nullptr || !window->widget()->isVisible()) {
        return false;
    }
    // Keys go to the window's focused widget, or to the window widget when nothing has focus.
    QWidget* target = window->widget()->focusWidget();
    if (target == nullptr) {
        target = window->widget();
    }
    QKeyEvent press(QEvent::KeyPress, key, Qt::NoModifier);
    QApplication::sendEvent(target, &press);
    QKeyEvent release(QEvent::KeyRelease, key, Qt::NoModifier);
    QApplication::sendEvent(target, &release);
    return true;
}

bool UserInput::toggle(Switch& control) {
    return tap(control);
}

bool UserInput::slide(Slider& slider, float value) {
    QPointF windowPoint;
    // The press lands at the value's x position, halfway down the slider. It is a press and
    // release at one point, with no drag.
    const QPointF point(slider.xForValue(value), slider.bounds().height() / 2);
    QWidget* top = reachable(slider, point, &windowPoint);
    if (top == nullptr || !hits(slider, top, windowPoint)) {
        return false;
    }
    sendMouse(top, QEvent::MouseButtonPress, windowPoint, Qt::LeftButton, Qt::LeftButton,
              Qt::NoModifier);
    sendMouse(top, QEvent::MouseButtonRelease, windowPoint, Qt::LeftButton, Qt::NoButton,
              Qt::NoModifier);
    return true;
}

bool UserInput::selectRow(TableView& table, const IndexPath& indexPath) {
    auto cell = table.cellForRowAtIndexPath(indexPath);
    // A missing cell, or one not wholly inside the table, is scrolled into view without animation
    // and then fetched again.
    if (!cell || !table.bounds().contains(cell->frame())) {
        table.scrollToRowAtIndexPath(indexPath, TableViewScrollPosition::None, false);
        cell = table.cellForRowAtIndexPath(indexPath);
    }
    if (!cell) {
        return false;
    }
    // Tap the left part of the row: the accessory at the right edge takes its own touches.
    return tapAt(*cell,
                 QPointF(qMin(30.0, cell->bounds().width() / 4), cell->bounds().height() / 2));
}

bool UserInput::tapBarButton(const BarButtonItem& item) {
    // The item has no view while it is not shown in a bar, which returns false.
    View* view = item.view();
    return view != nullptr && tap(*view);
}

bool UserInput::tapLink(WebView& webView, const QString& href) {
    const QRectF r = webView.linkRect(href);
    // An empty rectangle means no place for href, so nothing is sent. No hit test follows, and the
    // result is true once the events are sent.
    if (r.isEmpty()) {
        return false;
    }
    QPointF windowPoint;
    QWidget* top = reachable(webView, r.center(), &windowPoint);
    if (top == nullptr) {
        return false;
    }
    sendMouse(top, QEvent::MouseButtonPress, windowPoint, Qt::LeftButton, Qt::LeftButton,
              Qt::NoModifier);
    sendMouse(top, QEvent::MouseButtonRelease, windowPoint, Qt::LeftButton, Qt::NoButton,
              Qt::NoModifier);
    return true;
}

bool UserInput::pickDate(DatePicker& picker, const QDate& date) {
    if (!picker.isVisibleOnScreen() || !picker.calendar()->isVisible()) {
        return false;
    }
    // The calendar's selection is set directly, without clicks. The result is false if the
    // picker's date did not become the given date.
    picker.calendar()->setSelectedDate(date);
    return picker.date().date() == date;
}

bool UserInput::pan(View& view, const QPointF& from, const QPointF& translation, int touches) {
    QPointF windowPoint;
    QWidget* top = reachable(view, from, &windowPoint);
    if (top == nullptr || !hits(view, top, windowPoint)) {
        return false;
    }
    const Qt::KeyboardModifiers modifiers = modifiersFor(touches);
    sendMouse(top, QEvent::MouseButtonPress, windowPoint, Qt::LeftButton, Qt::LeftButton,
              modifiers);
    constexpr int steps = 5;
    // Five evenly spaced moves with the button held: a translation of (100, 0) moves to 20, 40,
    // 60, 80 and 100.
    for (int i = 1; i <= steps; ++i) {
        sendMouse(top, QEvent::MouseMove, windowPoint + translation * (double(i) / steps),
                  Qt::NoButton, Qt::LeftButton, modifiers);
    }
    sendMouse(top, QEvent::MouseButtonRelease, windowPoint + translation, Qt::LeftButton,
              Qt::NoButton, modifiers);
    return true;
}

AlertView* UserInput::visibleAlert(const QString& title) {
    // Returns the first visible match in alerts() order; hidden alerts with the same title are
    // skipped.
    for (AlertView* alert : AlertView::alerts()) {
        if (alert->title() == title && alert->isVisibleOnScreen()) {
            return alert;
        }
    }
    return nullptr;
}

ActionSheet* UserInput::visibleActionSheet(const QString& title) {
    for (ActionSheet* sheet : ActionSheet::sheets()) {
        if (sheet->title() == title && sheet->isVisibleOnScreen()) {
            return sheet;
        }
    }
    return nullptr;
}

QStringList UserInput::visibleAlertTitles() {
    QStringList titles;
    for (AlertView* alert : AlertView::alerts()) {
        if (alert->isVisibleOnScreen()) {
            titles << alert->title();
        }
    }
    for (ActionSheet* sheet : ActionSheet::sheets()) {
        if (sheet->isVisibleOnScreen()) {
            titles << sheet->title();
        }
    }
    return titles;
}

bool UserInput::pressAlertButton(const QString& title, const QString& buttonTitle) {
    // Alerts are searched before action sheets, so an alert wins when both share a title.
    ChoiceOverlay* overlay = visibleAlert(title);
    if (overlay == nullptr) {
        overlay = visibleActionSheet(title);
    }
    if (overlay == nullptr) {
        return false;
    }
    for (int i = 0; i < overlay->numberOfButtons(); ++i) {
        // The first title match with a button view is tapped; a match without a view is passed
        // over.
        if (overlay->buttonTitleAtIndex(i) == buttonTitle && overlay->buttonAtIndex(i) != nullptr) {
            return tap(*overlay->buttonAtIndex(i));
        }
    }
    return false;
}

bool UserInput::tapOutside(ActionSheet& sheet) {
    const QRectF panel = sheet.panelFrame();
    const QRectF b = sheet.bounds();
    // The widest free strip beside the panel.
    const QPointF point = panel.top() > b.height() - panel.bottom()
                              ? QPointF(b.width() / 2, panel.top() / 2)
                              : QPointF(b.width() / 2, (panel.bottom() + b.height()) / 2);
    return tapAt(sheet, point);
}

// The snapshot and file write belong to the view; the result is whatever writeSnapshotToFile
// returns.
bool UserInput::grabToPNG(const View& view, const QString& path) {
    return view.writeSnapshotToFile(path);
}
