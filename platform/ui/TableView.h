#pragma once

#include "platform/ui/IndexPath.h"
#include "platform/ui/View.h"

#include <QMap>
#include <map>
#include <memory>
#include <optional>
#include <vector>

class Label;
class QScrollBar;
class TableViewCell;
class TableViewDataSource;
class TableViewDelegate;

// A scrolling list of rows in sections, plain or grouped. The data source is asked for the
// counts, header titles and cells of the rows on screen only; cells that leave the screen wait
// under their reuse identifier for dequeueReusableCellWithIdentifier. Data is first loaded when
// the table is shown or asked about its rows, and again at reloadData. A tap on a row selects it
// and reports didSelectRowAtIndexPath; the mouse wheel scrolls when scrolling is enabled.
class TableView : public View {
public:
    explicit TableView(const QRectF& frame = {}, TableViewStyle style = TableViewStyle::Plain);
    ~TableView() override;

    TableViewStyle style() const { return style_; }
    TableViewDataSource* dataSource() const { return dataSource_; }
    void setDataSource(TableViewDataSource* dataSource);
    TableViewDelegate* delegate() const { return delegate_; }
    void setDelegate(TableViewDelegate* delegate) { delegate_ = delegate; }

    void reloadData();
    std::shared_ptr<TableViewCell> dequeueReusableCellWithIdentifier(const QString& identifier);

    int numberOfSections();
    int numberOfRowsInSection(int section);
    // The cell shown at the index path, or nullptr when that row is not on screen.
    std::shared_ptr<TableViewCell> cellForRowAtIndexPath(const IndexPath& indexPath);
    std::optional<IndexPath> indexPathForCell(const TableViewCell* cell) const;
    std::vector<std::shared_ptr<TableViewCell>> visibleCells();
    std::vector<IndexPath> indexPathsForVisibleRows();
    // The row's rectangle in the table's content (before scrolling).
    QRectF rectForRowAtIndexPath(const IndexPath& indexPath);
    QString headerTitleForSection(int section);

    // Selection from code reports nothing to the delegate.
    void selectRowAtIndexPath(const IndexPath& indexPath, bool animated,
                              TableViewScrollPosition position);
    void deselectRowAtIndexPath(const IndexPath& indexPath, bool animated);
    std::optional<IndexPath> indexPathForSelectedRow() const { return selected_; }
    bool allowsSelection() const { return allowsSelection_; }
    void setAllowsSelection(bool allows) { allowsSelection_ = allows; }

    double rowHeight() const { return rowHeight_; }
    void setRowHeight(double height);
    bool isScrollEnabled() const { return scrollEnabled_; }
    void setScrollEnabled(bool enabled);
    QPointF contentOffset() const { return QPointF(0, offset_); }
    void setContentOffset(const QPointF& offset, bool animated = false);
    double contentHeight();
    void scrollToRowAtIndexPath(const IndexPath& indexPath, TableViewScrollPosition position,
                                bool animated);
    // Mouse wheel or scroll bar: moves by dy points when scrolling is enabled.
    void scrollBy(double dy);
    std::shared_ptr<View> backgroundView() const { return backgroundView_; }
    void setBackgroundView(std::shared_ptr<View> view);

    // A tap on a cell (from the cell).
    void cellTapped(TableViewCell* cell);

    void layoutSubviews() override;
    void ensureLoaded();

private:
    struct Section {
        QString title;
        double headerTop = 0;
        double headerHeight = 0;
        double rowsTop = 0;
        std::vector<double> rowTops;
        std::vector<double> rowHeights;
    };
    void computeLayout();
    void layoutVisibleRows();
    void enqueue(const std::shared_ptr<TableViewCell>& cell);
    void updateScrollBar();
    double maxOffset() const;
    QRectF rowRect(const IndexPath& indexPath) const;

    TableViewStyle style_;
    TableViewDataSource* dataSource_ = nullptr;
    TableViewDelegate* delegate_ = nullptr;
    std::vector<Section> sections_;
    double contentHeight_ = 0;
    double offset_ = 0;
    double rowHeight_ = 44;
    bool scrollEnabled_ = true;
    bool allowsSelection_ = true;
    bool loaded_ = false;
    bool loading_ = false;
    std::optional<IndexPath> selected_;
    std::map<IndexPath, std::shared_ptr<TableViewCell>> visible_;
    QMap<QString, std::vector<std::shared_ptr<TableViewCell>>> reusable_;
    std::vector<std::shared_ptr<View>> headers_;
    std::shared_ptr<View> backgroundView_;
    QScrollBar* scrollBar_ = nullptr;
    bool syncingScrollBar_ = false;
};
