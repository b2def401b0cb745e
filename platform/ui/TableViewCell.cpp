/*
 * Builds one table row and handles its drawing and touches. The constructor makes the content view
 * and the text label, plus a detail label in every style but Default. layoutSubviews puts the
 * accessory at the right edge and splits the width left over between the labels. The accessory is
 * in effect only while accessoryView_ is still a subview of this cell; otherwise accessoryType_
 * decides what paint draws. paintBackground fills the row, or in a grouped section draws this
 * cell's slice of a rounded box. The touch handlers highlight the cell and, on a release inside
 * it, report the tap to the table.
 */
#include "platform/ui/TableViewCell.h"

#include "platform/ui/Label.h"
#include "platform/ui/TableView.h"

#include <QPainter>
#include <QPainterPath>

namespace {
// Left and right inset of the labels, and the gap between the accessory and the right edge.
constexpr double kMargin = 10.0;
constexpr double kAccessoryWidth = 20.0;
constexpr double kGroupRadius = 8.0;
} // namespace

TableViewCell::TableViewCell(TableViewCellStyle style, const QString& reuseIdentifier)
    : View(QRectF(0, 0, 320, 44)), style_(style), reuseIdentifier_(reuseIdentifier) {
    setBackgroundColor(Color::whiteColor());
    contentView_ = std::make_shared<View>(bounds());
    addSubview(contentView_);
    textLabel_ = std::make_shared<Label>();
    // The subtitle style uses a smaller title so that two lines fit in the row.
    textLabel_->setFont(
        Font::boldSystemFontOfSize(style == TableViewCellStyle::Subtitle ? 18 : 20));
    contentView_->addSubview(textLabel_);
    if (style != TableViewCellStyle::Default) {
        detailTextLabel_ = std::make_shared<Label>();
        detailTextLabel_->setFont(Font::systemFontOfSize(14));
        // Only Value1 right-aligns the detail text, so it lines up against the accessory.
        detailTextLabel_->setTextColor(style == TableViewCellStyle::Subtitle
                                           ? Color::grayColor()
                                           : Color::colorWithRed(0.22, 0.33, 0.53, 1));
        if (style == TableViewCellStyle::Value1) {
            detailTextLabel_->setTextAlignment(TextAlignment::Right);
        }
        contentView_->addSubview(detailTextLabel_);
    }
}

TableViewCell::~TableViewCell() = default;

TableView* TableViewCell::tableView() const {
    // Gives nullptr while the cell sits in the reuse queue or under any view that is not a
    // TableView.
    return dynamic_cast<TableView*>(superview());
}

void TableViewCell::attach(TableView* table) {
    setManagedSuperview(table);
}

void TableViewCell::setAccessoryType(TableViewCellAccessoryType type) {
    accessoryType_ = type;
    layoutSubviews();
    setNeedsDisplay();
}

void TableViewCell::setAccessoryView(std::shared_ptr<View> view) {
    // Passing the view that is already set would otherwise remove it and add it again.
    if (accessoryView_ == view) {
        return;
    }
    // The old view is removed only if it is still this cell's subview, so a view the caller has
    // moved elsewhere is left in place.
    if (accessoryView_ && accessoryView_->superview() == this) {
        accessoryView_->removeFromSuperview();
    }
    accessoryView_ = std::move(view);
    if (accessoryView_) {
        addSubview(accessoryView_);
    }
    layoutSubviews();
    setNeedsDisplay();
}

void TableViewCell::setSelected(bool selected, bool) {
    selected_ = selected;
    setNeedsDisplay();
}

void TableViewCell::setHighlighted(bool highlighted, bool) {
    highlighted_ = highlighted;
    setNeedsDisplay();
}

void TableViewCell::setGroupPosition(GroupPosition position) {
    groupPosition_ = position;
    setNeedsDisplay();
}

// Example for a 320x44 cell. A 30x30 accessory view gives (280, 7, 30, 30). An accessory type with
// no view gives (290, 0, 20, 44). With neither, the result is a zero-width rect at x=320, which
// layoutSubviews reads as "no accessory".
QRectF TableViewCell::accessoryRect() const {
    const QRectF b = bounds();
    if (accessoryView_ && accessoryView_->superview() == this) {
        const QSizeF s = accessoryView_->frame().size();
        return QRectF(b.width() - kMargin - s.width(), (b.height() - s.height()) / 2, s.width(),
                      s.height());
    }
    if (accessoryType_ != TableViewCellAccessoryType::None) {
        return QRectF(b.width() - kMargin - kAccessoryWidth, 0, kAccessoryWidth, b.height());
    }
    return QRectF(b.width(), 0, 0, b.height());
}

void TableViewCell::layoutSubviews() {
    const QRectF b = bounds();
    const QRectF accessory = accessoryRect();
    if (accessoryView_ && accessoryView_->superview() == this) {
        accessoryView_->setFrame(accessory);
    }
    // The 5-point gap keeps the labels off the accessory. Example: an accessory at 290 gives
    // contentWidth 285 and textWidth 265.
    const double contentWidth = accessory.width() > 0 ? accessory.left() - 5 : b.width();
    contentView_->setFrame(QRectF(0, 0, contentWidth, b.height()));
    // Clamped at zero so that a very narrow cell never gets negative label widths.
    const double textWidth = qMax(0.0, contentWidth - 2 * kMargin);
    if (style_ == TableViewCellStyle::Subtitle && detailTextLabel_) {
        const double h1 = textLabel_->font().lineHeight();
        const double h2 = detailTextLabel_->font().lineHeight();
        // Centres the two lines as one block. If the lines are taller than the cell, top is
        // negative and the block overflows evenly above and below.
        const double top = (b.height() - h1 - h2) / 2;
        textLabel_->setFrame(QRectF(kMargin, top, textWidth, h1));
        detailTextLabel_->setFrame(QRectF(kMargin, top + h1, textWidth, h2));
    } else if (detailTextLabel_) {
        // The title takes 55% and the detail 45%. With textWidth 265 that gives the title 145.75
        // and puts the detail at x=155.75, 119.25 wide.
        textLabel_->setFrame(QRectF(kMargin, 0, textWidth * 0.55, b.height()));
        detailTextLabel_->setFrame(
            QRectF(kMargin + textWidth * 0.55, 0, textWidth * 0.45, b.height()));
    } else {
        textLabel_->setFrame(QRectF(kMargin, 0, textWidth, b.height()));
    }
}

void TableViewCell::paintBackground(QPainter& painter) {
    const QRectF r = bounds();
    // Selection and highlight look the same. Selection style None keeps the cell's own background
    // colour.
    const bool showSelection =
        (selected_ || highlighted_) && selectionStyle_ != TableViewCellSelectionStyle::None;
    QColor fill = backgroundColor().toQColor();
    if (showSelection) {
        fill = selectionStyle_ == TableViewCellSelectionStyle::Gray
                   ? QColor(190, 190, 190)
                   : QColor::fromRgbF(0.02, 0.45, 0.93);
    }
    // A plain cell fills its whole rect and draws a separator along its bottom pixel row.
    if (groupPosition_ == GroupPosition::None) {
        painter.fillRect(r, fill);
        painter.setPen(QColor(224, 224, 224));
        painter.drawLine(QPointF(0, r.height() - 0.5), QPointF(r.width(), r.height() - 0.5));
        return;
    }
    // Grouped sections are one rounded box; each cell draws its part of it.
    const QRectF box = r.adjusted(0.5, 0.5, -0.5, -0.5);
    QPainterPath path;
    const bool roundTop =
        groupPosition_ == GroupPosition::Top || groupPosition_ == GroupPosition::Single;
    const bool roundBottom =
        groupPosition_ == GroupPosition::Bottom || groupPosition_ == GroupPosition::Single;
    // A radius of zero makes each quadTo a straight corner, so a Middle cell draws a plain
    // rectangle. Its top and bottom edges meet the neighbours' strokes.
    const double rt = roundTop ? kGroupRadius : 0;
    const double rb = roundBottom ? kGroupRadius : 0;
    path.moveTo(box.left(), box.top() + rt);
    path.quadTo(box.topLeft(), QPointF(box.left() + rt, box.top()));
    path.lineTo(box.right() - rt, box.top());
    path.quadTo(box.topRight(), QPointF(box.right(), box.top() + rt));
    path.lineTo(box.right(), box.bottom() - rb);
    path.quadTo(box.bottomRight(), QPointF(box.right() - rb, box.bottom()));
    path.lineTo(box.left() + rb, box.bottom());
    path.quadTo(box.bottomLeft(), QPointF(box.left(), box.bottom() - rb));
    path.closeSubpath();
    painter.setPen(QPen(QColor(171, 171, 171), 1));
    painter.setBrush(fill);
    painter.drawPath(path);
}

QColor TableViewCell::chevronColor() const {
    // The usual grey chevron vanishes on a grey or dark cell; there it is drawn light.
    const QColor fill = backgroundColor().toQColor();
    // A transparent background counts as light, so the chevron stays grey on it.
    if (fill.alpha() > 0 && fill.lightnessF() < 0.7) {
        return QColor(245, 245, 245);
    }
    return QColor(128, 128, 128);
}

void TableViewCell::paint(QPainter& painter) {
    // An accessory view draws itself, so the cell draws no glyph.
    if (accessoryView_ && accessoryView_->superview() == this) {
        return;
    }
    const QRectF a = accessoryRect();
    const bool selectedLook =
        (selected_ || highlighted_) && selectionStyle_ != TableViewCellSelectionStyle::None;
    // Each glyph's points are offsets from the centre of the accessory rect.
    const QPointF c = a.center();
    switch (accessoryType_) {
    case TableViewCellAccessoryType::None:
        break;
    case TableViewCellAccessoryType::DisclosureIndicator:
        painter.setPen(QPen(selectedLook ? QColor(Qt::white) : chevronColor(), 2.4, Qt::SolidLine,
                            Qt::SquareCap, Qt::MiterJoin));
        painter.drawPolyline(
            QPolygonF({c + QPointF(-3, -5), c + QPointF(2, 0), c + QPointF(-3, 5)}));
        break;
    case TableViewCellAccessoryType::Checkmark:
        painter.setPen(QPen(selectedLook ? QColor(Qt::white) : QColor::fromRgbF(0.2, 0.31, 0.52),
                            2.6, Qt::SolidLine, Qt::RoundCap, Qt::RoundJoin));
        painter.drawPolyline(
            QPolygonF({c + QPointF(-6, 0), c + QPointF(-2, 5), c + QPointF(6, -6)}));
        break;
    case TableViewCellAccessoryType::DetailDisclosureButton:
        painter.setPen(Qt::NoPen);
        painter.setBrush(QColor::fromRgbF(0.15, 0.45, 0.9));
        painter.drawEllipse(c, 10, 10);
        painter.setPen(QPen(Qt::white, 2.4));
        painter.drawPolyline(
            QPolygonF({c + QPointF(-2, -5), c + QPointF(3, 0), c + QPointF(-2, 5)}));
        break;
    }
}

bool TableViewCell::touchBegan(const QPointF&) {
    TableView* table = tableView();
    // Highlighting happens only when the table allows selection. A cell outside a table never
    // highlights.
    if (table != nullptr && table->allowsSelection()) {
        setHighlighted(true);
    }
    return true;
}

void TableViewCell::touchMoved(const QPointF& point) {
    // Dragging out of the cell clears the highlight. Coming back in does not restore it.
    if (highlighted_ && !bounds().contains(point)) {
        setHighlighted(false);
    }
}

void TableViewCell::touchEnded(const QPointF& point) {
    setHighlighted(false);
    TableView* table = tableView();
    // A release outside the cell's bounds is not a tap, so nothing is reported.
    if (table == nullptr || !bounds().contains(point)) {
        return;
    }
    // Holds the cell and the table alive, when they are owned by shared_ptrs, while cellTapped
    // runs delegate code that may reload the table or release them.
    auto keepCell = weak_from_this().lock();
    auto keepTable = table->weak_from_this().lock();
    table->cellTapped(this);
}
