#pragma once

#include <QString>
#include <memory>

class IndexPath;
class TableView;
class TableViewCell;

// Supplies a table's sections, rows and cells.
class TableViewDataSource {
public:
    virtual ~TableViewDataSource() = default;
    virtual int numberOfSectionsInTableView(TableView*) { return 1; }
    virtual int numberOfRowsInSection(TableView* tableView, int section) = 0;
    virtual std::shared_ptr<TableViewCell> cellForRowAtIndexPath(TableView* tableView,
                                                                 const IndexPath& indexPath) = 0;
    // An empty title shows no header.
    virtual QString titleForHeaderInSection(TableView*, int) { return {}; }
};
