#pragma once

#include "platform/ui/View.h"

#include <memory>

class Label;
class TableView;

// One row of a table: a content view with the text label (and, in the subtitle and value
// styles, the detail text label), an accessory at the right edge (a type drawn by the cell, or a
// view of the caller's) and the selection look. Cells are reused by their reuse identifier.
class TableViewCell : public View {
public:
    enum class GroupPosition { None, Single, Top, Middle, Bottom };

    TableViewCell(TableViewCellStyle style, const QString& reuseIdentifier);
    ~TableViewCell() override;

    TableViewCellStyle style() const { return style_; }
    QString reuseIdentifier() const { return reuseIdentifier_; }
    View* contentView() const { return contentView_.get(); }
    Label* textLabel() const { return textLabel_.get(); }
    // nullptr in the default style.
    Label* detailTextLabel() const { return detailTextLabel_.get(); }

    TableViewCellAccessoryType accessoryType() const { return accessoryType_; }
    void setAccessoryType(TableViewCellAccessoryType type);
    // A view in place of the accessory type; its size is kept, its position set by the cell.
    std::shared_ptr<View> accessoryView() const { return accessoryView_; }
    void setAccessoryView(std::shared_ptr<View> view);
    TableViewCellSelectionStyle selectionStyle() const { return selectionStyle_; }
    void setSelectionStyle(TableViewCellSelectionStyle style) { selectionStyle_ = style; }
    bool isSelected() const { return selected_; }
    void setSelected(bool selected, bool animated = false);
    bool isHighlighted() const { return highlighted_; }
    void setHighlighted(bool highlighted, bool animated = false);

    // Called when the table hands the cell out again from its reuse queue.
    virtual void prepareForReuse() {}

    // The table this cell is shown in, or nullptr.
    TableView* tableView() const;
    // Set by the table: where the cell sits in a grouped section.
    void setGroupPosition(GroupPosition position);

    void layoutSubviews() override;
    void paintBackground(QPainter& painter) override;
    void paint(QPainter& painter) override;
    bool touchBegan(const QPointF& point) override;
    void touchMoved(const QPointF& point) override;
    void touchEnded(const QPointF& point) override;

private:
    friend class TableView;
    void attach(TableView* table);
    QRectF accessoryRect() const;
    QColor chevronColor() const;

    TableViewCellStyle style_;
    QString reuseIdentifier_;
    std::shared_ptr<View> contentView_;
    std::shared_ptr<Label> textLabel_;
    std::shared_ptr<Label> detailTextLabel_;
    std::shared_ptr<View> accessoryView_;
    TableViewCellAccessoryType accessoryType_ = TableViewCellAccessoryType::None;
    TableViewCellSelectionStyle selectionStyle_ = TableViewCellSelectionStyle::Blue;
    GroupPosition groupPosition_ = GroupPosition::None;
    bool selected_ = false;
    bool highlighted_ = false;
};
