#pragma once

class Color;
class TableView;
class TableViewCell;

// The look the option screens share: the root background by system version, the options
// table's background, and the option rows (white text on a grey cell).
class OptionsScreenStyle {
public:
    // Grouped-table background below system version 5.0, else the under-page background.
    static Color rootBackground();
    // The root background colour; from system version 6 on also no background view.
    static void applyTableBackground(TableView& table);
    // Grey cell, clear labels with white text, 14-point title, 10-point detail, no highlight.
    static void applyOptionRow(TableViewCell& cell);
    // Whether the system version compares numerically below version.
    static bool systemVersionBelow(const char* version);
};
