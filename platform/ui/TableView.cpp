/*
 * Shows sections of rows from a data source, keeping cell views only for rows on screen.
 * reloadData has computeLayout ask the data source for counts and titles and the delegate for row
 * heights, storing every row's top and height in content coordinates. layoutVisibleRows then
 * returns off-screen cells to per-identifier reuse queues, asks the data source for cells of rows
 * that came into view and places all of them shifted by the vertical offset. Loading is lazy: the
 * first query or the widget being shown triggers it. The scroll bar and the wheel both end in
 * setContentOffset, which clamps and relays out.
 */
#include "platform/ui/TableView.h"

#include "platform/ui/Label.h"
#include "platform/ui/TableViewCell.h"
#include "platform/ui/TableViewDataSource.h"
#include "platform/ui/TableViewDelegate.h"
#include "platform/ui/ViewWidget.h"

#include <QScrollBar>
#include <QShowEvent>
#include <QWheelEvent>
#include <algorithm>

namespace {
// Header heights apply only to sections with a non-empty title; untitled sections get no header
// space.
constexpr double kPlainHeader = 22.0;
constexpr double kGroupedHeader = 36.0;
// Grouped style only: the gap above the first section and after each section, and how far rows are
// inset from both sides.
constexpr double kGroupedGap = 10.0;
constexpr double kGroupedInset = 10.0;

class TableWidget : public ViewWidget<QWidget> {
public:
    explicit TableWidget(View* view) : ViewWidget<QWidget>(view) {}

protected:
    // The wheel scrolls only while scrolling is enabled; otherwise the event is ignored so it can
    // reach a parent. A touchpad's pixel delta is used as is; a mouse wheel notch of 120 angle
    // units moves 44 points, so one notch forward gives dy = -44, toward the top.
    void wheelEvent(QWheelEvent* event) override {
        auto* table = dynamic_cast<TableView*>(owner);
        if (table == nullptr || !table->isScrollEnabled()) {
            event->ignore();
            return;
        }
        const QPoint pixels = event->pixelDelta();
        const double dy = !pixels.isNull() ? -pixels.y() : -event->angleDelta().y() / 120.0 * 44.0;
        table->scrollBy(dy);
        event->accept();
    }
    // Loading waits until the widget is shown, so a data source set earlier is asked only then.
    void showEvent(QShowEvent* event) override {
        ViewWidget<QWidget>::showEvent(event);
        if (auto* table = dynamic_cast<TableView*>(owner)) {
            table->ensureLoaded();
        }
    }
};
} // namespace

// The view runs on a TableWidget for its wheel and show handling; the scroll bar is a child of
// that widget and starts hidden.
TableView::TableView(const QRectF& frame, TableViewStyle style)
    : View(frame, new TableWidget(nullptr)), style_(style) {
    setBackgroundColor(style == TableViewStyle::Grouped ? Color::groupTableViewBackgroundColor()
                                                        : Color::whiteColor());
    scrollBar_ = new QScrollBar(Qt::Vertical, widget());
    scrollBar_->hide();
    // syncingScrollBar_ is set while updateScrollBar writes the bar's value, so that write does
    // not come back here as a new offset and recurse.
    QObject::connect(scrollBar_, &QScrollBar::valueChanged, widget(), [this](int value) {
        if (!syncingScrollBar_) {
            setContentOffset(QPointF(0, value));
        }
    });
}

TableView::~TableView() {
    // The scroll bar is disconnected and every visible cell detached before the table goes away,
    // so neither refers back to it afterwards.
    QObject::disconnect(scrollBar_, nullptr, widget(), nullptr);
    for (auto& [path, cell] : visible_) {
        cell->setManagedSuperview(nullptr);
    }
}

void TableView::setDataSource(TableViewDataSource* dataSource) {
    // A new data source marks the table unloaded; the load happens now only if the widget is
    // visible, otherwise on show or on the first query.
    dataSource_ = dataSource;
    loaded_ = false;
    if (widget()->isVisible()) {
        ensureLoaded();
    }
}

void TableView::ensureLoaded() {
    // The loading_ test keeps calls made during a reload from starting another one.
    if (!loaded_ && dataSource_ != nullptr && !loading_) {
        reloadData();
    }
}

void TableView::reloadData() {
    if (loading_) {
        return;
    }
    // loaded_ is set before the layout so that data source callbacks which query the table don't
    // start a nested load; loading_ makes reloadData itself do nothing until it finishes.
    loading_ = true;
    loaded_ = true;
    // Every visible cell goes back to the reuse queues so the data source can dequeue them for the
    // new rows.
    for (auto& [path, cell] : visible_) {
        enqueue(cell);
    }
    visible_.clear();
    computeLayout();
    // A selection whose section or row no longer exists after the reload is dropped.
    if (selected_ &&
        (selected_->section() >= int(sections_.size()) ||
         selected_->row() >= int(sections_[std::size_t(selected_->section())].rowTops.size()))) {
        selected_.reset();
    }
    // The content may have shrunk, so the offset is clamped to the new range before rows are
    // placed.
    offset_ = std::clamp(offset_, 0.0, maxOffset());
    // loading_ must be cleared first, because layoutVisibleRows returns early while it is set.
    loading_ = false;
    layoutVisibleRows();
}

void TableView::computeLayout() {
    // Headers from the last layout are removed before new ones are built, so reloads don't stack
    // them.
    for (const auto& header : headers_) {
        header->removeFromSuperview();
    }
    headers_.clear();
    sections_.clear();
    if (dataSource_ == nullptr) {
        contentHeight_ = 0;
        return;
    }
    const bool grouped = style_ == TableViewStyle::Grouped;
    const int count = qMax(0, dataSource_->numberOfSectionsInTableView(this));
    // Worked example, grouped, one titled section with two 44-point rows: header at 10, rows at 46
    // and 90, then y = 134 plus the 10-point gap gives a content height of 144.
    double y = grouped ? kGroupedGap : 0;
    for (int s = 0; s < count; ++s) {
        Section section;
        section.title = dataSource_->titleForHeaderInSection(this, s);
        section.headerTop = y;
        section.headerHeight =
            section.title.isEmpty() ? 0 : (grouped ? kGroupedHeader : kPlainHeader);
        y += section.headerHeight;
        section.rowsTop = y;
        const int rows = qMax(0, dataSource_->numberOfRowsInSection(this, s));
        for (int r = 0; r < rows; ++r) {
            double h = delegate_ != nullptr
                           ? delegate_->heightForRowAtIndexPath(this, IndexPath(s, r))
                           : -1.0;
            // A negative height from the delegate, or no delegate at all, means the table's
            // rowHeight_.
            if (h < 0) {
                h = rowHeight_;
            }
            section.rowTops.push_back(y);
            section.rowHeights.push_back(h);
            y += h;
        }
        if (grouped) {
            y += kGroupedGap;
        }
        if (!section.title.isEmpty()) {
            // A bar holding the title, indented like the rows' text.
            auto header = std::make_shared<View>();
            header->setUserInteractionEnabled(false);
            auto title = std::make_shared<Label>();
            title->setText(section.title);
            title->setAutoresizingMask(AutoresizingFlag::FlexibleWidth |
                                       AutoresizingFlag::FlexibleHeight);
            if (grouped) {
                title->setFont(Font::boldSystemFontOfSize(17));
                title->setTextColor(Color::colorWithRed(0.3, 0.34, 0.42, 1));
            } else {
                title->setFont(Font::boldSystemFontOfSize(18));
                title->setTextColor(Color::whiteColor());
                header->setBackgroundColor(Color::colorWithRed(0.6, 0.65, 0.7, 0.95));
            }
            const double indent = grouped ? 0 : 10;
            const double height = grouped ? kGroupedHeader : kPlainHeader;
            // The 300-point width is provisional; layoutVisibleRows gives each header its real
            // frame from the table's width.
            header->setFrame(QRectF(0, 0, 300, height));
            title->setFrame(QRectF(indent, 0, 300 - indent, height));
            header->addSubview(title);
            addSubview(header);
            headers_.push_back(header);
        } else {
            // A null placeholder keeps one slot per section while building; the erase below
            // removes them, leaving headers_ with only the titled sections' headers, in section
            // order, which is how layoutVisibleRows pairs them with sections.
            headers_.push_back(nullptr);
        }
        sections_.push_back(std::move(section));
    }
    headers_.erase(std::remove(headers_.begin(), headers_.end(), nullptr), headers_.end());
    contentHeight_ = y;
}

double TableView::maxOffset() const {
    // The largest offset is the content height minus the visible height, or 0 when everything
    // fits.
    return qMax(0.0, contentHeight_ - bounds().height());
}

QRectF TableView::rowRect(const IndexPath& indexPath) const {
    // Content coordinates, before the scroll offset; the path is not checked here, so callers pass
    // valid ones. Grouped rows are inset 10 points on each side.
    const auto& section = sections_[std::size_t(indexPath.section())];
    const double inset = style_ == TableViewStyle::Grouped ? kGroupedInset : 0;
    return QRectF(inset, section.rowTops[std::size_t(indexPath.row())],
                  bounds().width() - 2 * inset, section.rowHeights[std::size_t(indexPath.row())]);
}

void TableView::enqueue(const std::shared_ptr<TableViewCell>& cell) {
    // Detaches the cell and clears its highlight; only cells with a non-empty reuse identifier are
    // queued, and a cell already queued is not added twice.
    cell->setManagedSuperview(nullptr);
    cell->setHighlighted(false);
    if (!cell->reuseIdentifier().isEmpty()) {
        auto& queue = reusable_[cell->reuseIdentifier()];
        if (std::find(queue.begin(), queue.end(), cell) == queue.end()) {
            queue.push_back(cell);
        }
    }
}

std::shared_ptr<TableViewCell>
TableView::dequeueReusableCellWithIdentifier(const QString& identifier) {
    auto it = reusable_.find(identifier);
    if (it == reusable_.end() || it->empty()) {
        return nullptr;
    }
    // The most recently queued cell is handed out after prepareForReuse; nullptr comes back when
    // that identifier's queue is empty or missing.
    auto cell = it->back();
    it->pop_back();
    cell->prepareForReuse();
    return cell;
}

void TableView::layoutVisibleRows() {
    if (!loaded_ || loading_ || dataSource_ == nullptr) {
        return;
    }
    // A row counts as visible when it overlaps top to bottom, edges excluded: a row whose bottom
    // is exactly at the top edge is off screen.
    const double top = offset_;
    const double bottom = offset_ + bounds().height();
    const bool grouped = style_ == TableViewStyle::Grouped;
    // Rows that left the screen go back to the reuse queue first, so the data source can
    // dequeue them for the rows that came in.
    for (auto it = visible_.begin(); it != visible_.end();) {
        const QRectF r = rowRect(it->first);
        if (r.bottom() <= top || r.top() >= bottom) {
            enqueue(it->second);
            it = visible_.erase(it);
        } else {
            ++it;
        }
    }
    std::size_t headerIndex = 0;
    for (int s = 0; s < int(sections_.size()); ++s) {
        const Section& section = sections_[std::size_t(s)];
        // headerIndex advances only for titled sections, matching headers_, which holds nothing
        // for untitled ones.
        if (!section.title.isEmpty() && headerIndex < headers_.size()) {
            auto& header = headers_[headerIndex++];
            // Grouped headers sit over their box, indented like its text; plain ones span the
            // table as a bar.
            const QRectF frame =
                grouped ? QRectF(2 * kGroupedInset, section.headerTop - offset_,
                                 bounds().width() - 4 * kGroupedInset, section.headerHeight)
                        : QRectF(0, section.headerTop - offset_, bounds().width(),
                                 section.headerHeight);
            header->setFrame(frame);
        }
        const int rows = int(section.rowTops.size());
        for (int r = 0; r < rows; ++r) {
            const IndexPath path(s, r);
            const QRectF rect = rowRect(path);
            if (rect.bottom() <= top || rect.top() >= bottom) {
                continue;
            }
            auto it = visible_.find(path);
            std::shared_ptr<TableViewCell> cell;
            if (it == visible_.end()) {
                cell = dataSource_->cellForRowAtIndexPath(this, path);
                // A null cell from the data source leaves that row empty for now; the data source
                // is asked again on the next layout.
                if (!cell) {
                    continue;
                }
                visible_[path] = cell;
                // New cells join the table, are reparented onto its widget and take their
                // selection from selected_, which is how a selection made while a row was off
                // screen shows once it scrolls in.
                cell->attach(this);
                cell->widget()->setParent(widget());
                cell->setSelected(selected_ && *selected_ == path);
                using Position = TableViewCell::GroupPosition;
                // In grouped style the position picks the box shape: a section of three rows gets
                // Top, Middle and Bottom, and a one-row section gets Single.
                cell->setGroupPosition(!grouped        ? Position::None
                                       : rows == 1     ? Position::Single
                                       : r == 0        ? Position::Top
                                       : r == rows - 1 ? Position::Bottom
                                                       : Position::Middle);
            } else {
                cell = it->second;
            }
            // Every visible cell, new or kept, is moved up by the current offset and laid out
            // again.
            cell->setFrame(rect.translated(0, -offset_));
            cell->layoutSubviews();
            cell->applyVisibility();
        }
    }
    // Headers are raised over the cells and the background view lowered under everything,
    // restoring the order after new cell widgets were added.
    for (const auto& header : headers_) {
        header->widget()->raise();
    }
    if (backgroundView_) {
        backgroundView_->widget()->lower();
    }
    updateScrollBar();
}

void TableView::updateScrollBar() {
    // The bar shows only while scrolling is enabled, there is something to scroll and the widget
    // is visible.
    const bool show = scrollEnabled_ && maxOffset() > 0 && widget()->isVisible();
    scrollBar_->setVisible(show);
    if (!show) {
        return;
    }
    syncingScrollBar_ = true;
    // Range, steps and value are whole points, so fractional offsets are truncated; the bar is 8
    // pixels wide along the widget's right edge.
    scrollBar_->setRange(0, int(maxOffset()));
    scrollBar_->setPageStep(int(bounds().height()));
    scrollBar_->setSingleStep(int(rowHeight_));
    scrollBar_->setValue(int(offset_));
    const int w = 8;
    scrollBar_->setGeometry(widget()->width() - w, 0, w, widget()->height());
    scrollBar_->raise();
    syncingScrollBar_ = false;
}

int TableView::numberOfSections() {
    // The queries load the data first, so they work before the table has been shown.
    ensureLoaded();
    return int(sections_.size());
}

int TableView::numberOfRowsInSection(int section) {
    ensureLoaded();
    if (section < 0 || section >= int(sections_.size())) {
        return 0;
    }
    return int(sections_[std::size_t(section)].rowTops.size());
}

QString TableView::headerTitleForSection(int section) {
    ensureLoaded();
    if (section < 0 || section >= int(sections_.size())) {
        return {};
    }
    return sections_[std::size_t(section)].title;
}

std::shared_ptr<TableViewCell> TableView::cellForRowAtIndexPath(const IndexPath& indexPath) {
    ensureLoaded();
    // Only on-screen rows have cells; an off-screen row gives nullptr.
    auto it = visible_.find(indexPath);
    return it == visible_.end() ? nullptr : it->second;
}

std::optional<IndexPath> TableView::indexPathForCell(const TableViewCell* cell) const {
    // A linear search over the visible cells; a cell not on screen gives no path, and this query
    // does not load the table.
    for (const auto& [path, c] : visible_) {
        if (c.get() == cell) {
            return path;
        }
    }
    return std::nullopt;
}

std::vector<std::shared_ptr<TableViewCell>> TableView::visibleCells() {
    ensureLoaded();
    std::vector<std::shared_ptr<TableViewCell>> cells;
    for (const auto& [path, cell] : visible_) {
        cells.push_back(cell);
    }
    return cells;
}

std::vector<IndexPath> TableView::indexPathsForVisibleRows() {
    ensureLoaded();
    std::vector<IndexPath> paths;
    for (const auto& [path, cell] : visible_) {
        paths.push_back(path);
    }
    return paths;
}

QRectF TableView::rectForRowAtIndexPath(const IndexPath& indexPath) {
    ensureLoaded();
    // An out-of-range path gives an empty rectangle, which scrollToRowAtIndexPath treats as
    // nothing to scroll to.
    if (indexPath.section() < 0 || indexPath.section() >= int(sections_.size()) ||
        indexPath.row() < 0 ||
        indexPath.row() >= int(sections_[std::size_t(indexPath.section())].rowTops.size())) {
        return {};
    }
    return rowRect(indexPath);
}

void TableView::selectRowAtIndexPath(const IndexPath& indexPath, bool animated,
                                     TableViewScrollPosition position) {
    ensureLoaded();
    // Only visible cells change here, and layoutVisibleRows gives rows off screen their state
    // later. Selecting from code makes no delegate call.
    if (selected_) {
        if (auto cell = cellForRowAtIndexPath(*selected_)) {
            cell->setSelected(false);
        }
    }
    selected_ = indexPath;
    if (auto cell = cellForRowAtIndexPath(indexPath)) {
        cell->setSelected(true);
    }
    if (position != TableViewScrollPosition::None) {
        scrollToRowAtIndexPath(indexPath, position, animated);
    }
}

void TableView::deselectRowAtIndexPath(const IndexPath& indexPath, bool) {
    // The stored selection is cleared only if it is this path; the visible cell, if any, is
    // unselected either way.
    if (selected_ && *selected_ == indexPath) {
        selected_.reset();
    }
    if (auto it = visible_.find(indexPath); it != visible_.end()) {
        it->second->setSelected(false);
    }
}

void TableView::setRowHeight(double height) {
    rowHeight_ = height;
    // Before the first load nothing is laid out, so the new height simply takes effect at that
    // load.
    if (loaded_) {
        reloadData();
    }
}

void TableView::setScrollEnabled(bool enabled) {
    scrollEnabled_ = enabled;
    updateScrollBar();
}

void TableView::setContentOffset(const QPointF& offset, bool) {
    ensureLoaded();
    const double clamped = std::clamp(offset.y(), 0.0, maxOffset());
    // An unchanged offset skips the relayout but still refreshes the scroll bar, for example after
    // scrolling was just enabled.
    if (clamped == offset_) {
        updateScrollBar();
        return;
    }
    offset_ = clamped;
    layoutVisibleRows();
}

double TableView::contentHeight() {
    ensureLoaded();
    return contentHeight_;
}

void TableView::scrollToRowAtIndexPath(const IndexPath& indexPath, TableViewScrollPosition position,
                                       bool animated) {
    const QRectF r = rectForRowAtIndexPath(indexPath);
    if (r.isNull()) {
        return;
    }
    const double h = bounds().height();
    double target = offset_;
    // r is in content coordinates, so target is an offset that setContentOffset will clamp. None
    // scrolls only as far as needed: with offset 100, height 400 and a row from 450 to 494, target
    // is 94, bringing the row's bottom to the bottom edge; a row already fully shown keeps the
    // offset.
    switch (position) {
    case TableViewScrollPosition::Top:
        target = r.top();
        break;
    case TableViewScrollPosition::Middle:
        target = r.center().y() - h / 2;
        break;
    case TableViewScrollPosition::Bottom:
        target = r.bottom() - h;
        break;
    case TableViewScrollPosition::None:
        if (r.top() < offset_) {
            target = r.top();
        } else if (r.bottom() > offset_ + h) {
            target = r.bottom() - h;
        }
        break;
    }
    setContentOffset(QPointF(0, target), animated);
}

void TableView::scrollBy(double dy) {
    // Wheel scrolls come through here; with scrolling off they do nothing.
    if (scrollEnabled_) {
        setContentOffset(QPointF(0, offset_ + dy));
    }
}

void TableView::setBackgroundView(std::shared_ptr<View> view) {
    if (backgroundView_) {
        backgroundView_->removeFromSuperview();
    }
    backgroundView_ = std::move(view);
    if (backgroundView_) {
        backgroundView_->setFrame(bounds());
        // Inserted first and lowered so it lies behind rows and headers; layoutSubviews keeps it
        // the size of the bounds.
        insertSubview(backgroundView_, 0);
        backgroundView_->widget()->lower();
    }
}

void TableView::cellTapped(TableViewCell* cell) {
    // A tap on a visible cell selects its row; a different selected row is first deselected and
    // reported to the delegate. Tapping the row already selected selects it and reports it again.
    if (!allowsSelection_) {
        return;
    }
    const auto path = indexPathForCell(cell);
    if (!path) {
        return;
    }
    if (selected_ && *selected_ != *path) {
        const IndexPath previous = *selected_;
        deselectRowAtIndexPath(previous, false);
        if (delegate_ != nullptr) {
            delegate_->didDeselectRowAtIndexPath(this, previous);
        }
    }
    selected_ = *path;
    cell->setSelected(true);
    if (delegate_ != nullptr) {
        delegate_->didSelectRowAtIndexPath(this, *path);
    }
}

void TableView::layoutSubviews() {
    if (backgroundView_) {
        backgroundView_->setFrame(bounds());
    }
    if (loaded_) {
        // A size change can shrink the scroll range, so the offset is clamped again before the
        // rows are placed.
        offset_ = std::clamp(offset_, 0.0, maxOffset());
        layoutVisibleRows();
    }
}
