#pragma once

class IndexPath;
class TableView;

// Optional callbacks of a table's delegate.
class TableViewDelegate {
public:
    virtual ~TableViewDelegate() = default;
    // A tap on a row, after the row has been selected.
    virtual void didSelectRowAtIndexPath(TableView*, const IndexPath&) {}
    virtual void didDeselectRowAtIndexPath(TableView*, const IndexPath&) {}
    // A negative height takes the table's rowHeight.
    virtual double heightForRowAtIndexPath(TableView*, const IndexPath&) { return -1.0; }
};
