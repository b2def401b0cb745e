/*
 * Enumerations shared across the UI kit, with explicit values where numbers are compared or
 * stored. AutoresizingFlag and ControlEvent are bit flags that QFlags combines into
 * AutoresizingMask and ControlEvents.
 */
#pragma once

#include <QFlags>

// Shared enumerations of the UI kit. Numeric values follow the phone platform where screens or
// stored data depend on them (text alignment 0 left / 2 right, button type 1 = rounded rectangle,
// navigation type 0 = link tap).

enum class TextAlignment { Left = 0, Center = 1, Right = 2 };

// Enumerators without a value count on from the one before: WordWrap 0 through MiddleTruncation 5.
enum class LineBreakMode {
    WordWrap = 0,
    CharacterWrap,
    Clip,
    HeadTruncation,
    TailTruncation,
    MiddleTruncation
};

enum class ContentMode { ScaleToFill = 0, ScaleAspectFit, ScaleAspectFill, Redraw, Center };

// Each flag takes its own bit so masks combine; FlexibleWidth | FlexibleHeight is 2 | 16 = 18.
enum class AutoresizingFlag {
    None = 0,
    FlexibleLeftMargin = 1 << 0,
    FlexibleWidth = 1 << 1,
    FlexibleRightMargin = 1 << 2,
    FlexibleTopMargin = 1 << 3,
    FlexibleHeight = 1 << 4,
    FlexibleBottomMargin = 1 << 5,
};
// AutoresizingMask is QFlags<AutoresizingFlag>; the operators macro lets | join two flags into a
// mask.
Q_DECLARE_FLAGS(AutoresizingMask, AutoresizingFlag)
Q_DECLARE_OPERATORS_FOR_FLAGS(AutoresizingMask)

enum class ControlEvent {
    // The bits are sparse (0, 6, 7, 12, 16 to 18), and one ControlEvents value can hold several of
    // them.
    TouchDown = 1 << 0,
    TouchUpInside = 1 << 6,
    TouchUpOutside = 1 << 7,
    ValueChanged = 1 << 12,
    EditingDidBegin = 1 << 16,
    EditingChanged = 1 << 17,
    EditingDidEnd = 1 << 18,
};
Q_DECLARE_FLAGS(ControlEvents, ControlEvent)
Q_DECLARE_OPERATORS_FOR_FLAGS(ControlEvents)

enum class ControlState { Normal = 0, Highlighted = 1 << 0, Disabled = 1 << 1, Selected = 1 << 2 };

// Numbering starts at 1, so no orientation has the value 0.
enum class InterfaceOrientation {
    Portrait = 1,
    PortraitUpsideDown = 2,
    LandscapeRight = 3,
    LandscapeLeft = 4,
};

enum class ModalTransitionStyle { CoverVertical = 0, FlipHorizontal, CrossDissolve, PartialCurl };

enum class BarButtonItemStyle { Plain = 0, Bordered, Done };

// FlexibleSpace (5) and FixedSpace (6) are the two items Toolbar lays out as gaps without a
// button.
enum class BarButtonSystemItem { Done = 0, Cancel, Edit, Save, Add, FlexibleSpace, FixedSpace };

// Counts from Default 0 to Done 9 with no gaps.
enum class ReturnKeyType { Default = 0, Go, Google, Join, Next, Route, Search, Send, Yahoo, Done };

enum class TextBorderStyle { None = 0, Line, Bezel, RoundedRect };

enum class ActivityIndicatorViewStyle { WhiteLarge = 0, White, Gray };

enum class ProgressViewStyle { Default = 0, Bar };

enum class DatePickerMode { Time = 0, Date, DateAndTime, CountDownTimer };

enum class GestureRecognizerState { Possible = 0, Began, Changed, Ended, Cancelled, Failed };

// Values are explicit, from 0 to 5, so stored or compared numbers keep their meaning if entries
// are reordered.
enum class WebViewNavigationType {
    LinkClicked = 0,
    FormSubmitted = 1,
    BackForward = 2,
    Reload = 3,
    FormResubmitted = 4,
    Other = 5,
};

enum class ApplicationState { Active = 0, Inactive, Background };

enum class ButtonType {
    Custom = 0,
    RoundedRect = 1,
    DetailDisclosure = 2,
    InfoLight = 3,
    InfoDark = 4,
    ContactAdd = 5
};

enum class TableViewStyle { Plain = 0, Grouped };

enum class TableViewCellStyle { Default = 0, Value1, Value2, Subtitle };

enum class TableViewCellAccessoryType {
    None = 0,
    DisclosureIndicator,
    DetailDisclosureButton,
    Checkmark
};

enum class TableViewCellSelectionStyle { None = 0, Blue, Gray };

enum class TableViewScrollPosition { None = 0, Top, Middle, Bottom };
