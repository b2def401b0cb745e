#pragma once

#include "platform/ui/IndexPath.h"

#include <QDate>
#include <QPointF>
#include <QString>
#include <QStringList>

class ActionSheet;
class AlertView;
class BarButtonItem;
class DatePicker;
class Slider;
class Switch;
class TableView;
class TextField;
class View;
class WebView;

// Drives the interface the way a user does, for tests and automation: every call goes through
// the window's own mouse and keyboard event path, so a covered, hidden or disabled element
// reacts exactly as it would to a real click. Each call returns whether the input reached the
// element.
class UserInput {
public:
    // A click (press and release) at the view's centre, or at a point in its coordinates.
    static bool tap(View& view);
    static bool tapAt(View& view, const QPointF& point);
    // Taps the field (making it the first responder) unless it is already, then types at the
    // end of its text.
    static bool typeText(TextField& field, const QString& text);
    // Return, Escape, Backspace... sent to the field being edited.
    static bool pressKey(TextField& field, int key);
    // A key pressed in the key window, reaching whatever has the keyboard focus there.
    static bool pressKeyInWindow(int key);
    static bool toggle(Switch& control);
    // Presses the slider where value lies and releases it there.
    static bool slide(Slider& slider, float value);
    // Scrolls the row into view as a user would, then taps it.
    static bool selectRow(TableView& table, const IndexPath& indexPath);
    static bool tapBarButton(const BarButtonItem& item);
    static bool tapLink(WebView& webView, const QString& href);
    // Chooses a day in the picker's calendar (keeps the time of day).
    static bool pickDate(DatePicker& picker, const QDate& date);
    // Turns the mouse wheel over the view's centre by notches (positive: away from the user).
    static bool turnWheel(View& view, int notches);
    // A drag from a point of the view (its coordinates) by translation, with as many fingers as
    // touches (Shift for three, Ctrl for two), in steps.
    static bool pan(View& view, const QPointF& from, const QPointF& translation, int touches);

    // The alert or action sheet on screen with that title, or nullptr.
    static AlertView* visibleAlert(const QString& title);
    static ActionSheet* visibleActionSheet(const QString& title);
    // Titles of every alert and sheet on screen, for failure messages.
    static QStringList visibleAlertTitles();
    // Presses the named button of the alert or sheet titled so; false when there is no such
    // alert, sheet or button.
    static bool pressAlertButton(const QString& title, const QString& buttonTitle);
    // A tap beside a popover sheet (which cancels it).
    static bool tapOutside(ActionSheet& sheet);

    static bool grabToPNG(const View& view, const QString& path);
};
