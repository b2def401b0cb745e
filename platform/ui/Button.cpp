/*
 * Implements a push button whose title, title colour, image and background image are looked up per
 * control state, falling back to the normal state. Paint resolves these for the current state and
 * pushes the title and colour into the owned title label. It then lays out an info mark or an
 * image followed by the title as one centred group, and adds a glow or a dark tint while
 * highlighted. The touch handlers drive the highlighted state and send touch down, then touch up
 * inside or outside depending on where the release lands.
 */
#include "platform/ui/Button.h"

#include "platform/ui/Label.h"

#include <QPainter>
#include <QRadialGradient>

namespace {
// Side of the info mark. It is also the default frame size for info, disclosure and contact-add
// buttons created with an empty frame.
constexpr double kInfoSize = 18.0;
}

std::shared_ptr<Button> Button::buttonWithType(ButtonType type) {
    return std::make_shared<Button>(type);
}

Button::Button(ButtonType type, const QRectF& frame) : Control(frame), type_(type) {
    titleLabel_ = std::make_shared<Label>(QRectF());
    titleLabel_->setTextAlignment(TextAlignment::Center);
    if (type_ == ButtonType::RoundedRect) {
        titleLabel_->setFont(Font::boldSystemFontOfSize(15));
    } else {
        titleLabel_->setFont(Font::boldSystemFontOfSize(15));
    }
    // These small types get a square default size and the touch glow.
    if (type_ == ButtonType::InfoLight || type_ == ButtonType::InfoDark ||
        type_ == ButtonType::DetailDisclosure || type_ == ButtonType::ContactAdd) {
        if (frame.isEmpty()) {
            setFrame(QRectF(frame.topLeft(), QSizeF(kInfoSize, kInfoSize)));
        }
        showsTouch_ = true;
    }
}

Button::~Button() = default;

void Button::setTitle(const QString& title, ControlState state) {
    titles_[state] = title;
    setNeedsDisplay();
}

// Falls back to the normal title, and then to an empty string.
QString Button::titleForState(ControlState state) const {
    auto it = titles_.find(state);
    if (it != titles_.end()) {
        return it->second;
    }
    auto normal = titles_.find(ControlState::Normal);
    return normal == titles_.end() ? QString() : normal->second;
}

void Button::setTitleColor(const Color& color, ControlState state) {
    titleColors_[state] = color;
    setNeedsDisplay();
}

// The order is: the colour set for the state, then white for a highlighted rounded rectangle
// (whose fill turns blue), then the normal colour, then a default for the type.
Color Button::titleColorForState(ControlState state) const {
    if (auto it = titleColors_.find(state); it != titleColors_.end()) {
        return it->second;
    }
    if (state == ControlState::Highlighted && type_ == ButtonType::RoundedRect) {
        return Color::whiteColor();
    }
    if (auto it = titleColors_.find(ControlState::Normal); it != titleColors_.end()) {
        return it->second;
    }
    switch (type_) {
    case ButtonType::RoundedRect:
        return Color::colorWithRed(0.196, 0.310, 0.522, 1);
    case ButtonType::InfoDark:
        return Color::colorWithWhite(0.2, 1);
    default:
        return Color::whiteColor();
    }
}

void Button::setImage(std::shared_ptr<Image> image, ControlState state) {
    images_[state] = std::move(image);
    setNeedsDisplay();
}

// A null image stored for a state counts as unset and falls back to the normal image; titles have
// no such rule.
std::shared_ptr<Image> Button::imageForState(ControlState state) const {
    if (auto it = images_.find(state); it != images_.end() && it->second) {
        return it->second;
    }
    auto normal = images_.find(ControlState::Normal);
    return normal == images_.end() ? nullptr : normal->second;
}

void Button::setBackgroundImage(std::shared_ptr<Image> image, ControlState state) {
    backgroundImages_[state] = std::move(image);
    setNeedsDisplay();
}

void Button::setShowsTouchWhenHighlighted(bool shows) {
    showsTouch_ = shows;
}

// Sums the title, image and info-mark widths, plus 24 of padding for rounded rectangles; the
// height is the tallest part, at least 20. The title is measured with a fresh label in the title
// label's font. A 60×18 title with no image on a rounded rectangle gives 84×20.
QSizeF Button::sizeThatFits(const QSizeF&) const {
    const QSizeF title = titleLabel_->font().isNull() ? QSizeF() : [&] {
        Label probe;
        probe.setFont(titleLabel_->font());
        probe.setText(currentTitle());
        return probe.sizeThatFits(QSizeF());
    }();
    QSizeF image;
    if (auto img = imageForState(state())) {
        image = img->size();
    }
    double extra =
        (type_ == ButtonType::InfoDark || type_ == ButtonType::InfoLight) ? kInfoSize : 0;
    return QSizeF(title.width() + image.width() + extra +
                      (type_ == ButtonType::RoundedRect ? 24 : 0),
                  qMax(qMax(title.height(), image.height()), qMax(extra, 20.0)));
}

void Button::paintInfoMark(QPainter& painter, const QRectF& rect) const {
    const QColor color =
        type_ == ButtonType::InfoLight ? QColor(Qt::white) : QColor::fromRgbF(0.25, 0.3, 0.4);
    painter.setPen(QPen(color, 1.6));
    painter.setBrush(Qt::NoBrush);
    painter.drawEllipse(rect.adjusted(1, 1, -1, -1));
    QFont font = Font::boldSystemFontOfSize(rect.height() * 0.7).toQFont();
    font.setFamilies({QStringLiteral("DejaVu Serif"), Font::systemFamily()});
    painter.setFont(font);
    painter.drawText(rect, Qt::AlignCenter, QStringLiteral("i"));
}

void Button::paint(QPainter& painter) {
    const QRectF b = bounds();
    const ControlState st = state();
    const bool highlighted = isHighlighted();
    // Uses the background image for the state, else the normal one. When neither exists, a rounded
    // rectangle draws its own rounded frame, white or blue when highlighted.
    if (auto background = backgroundImages_.count(st) ? backgroundImages_.at(st)
                          : backgroundImages_.count(ControlState::Normal)
                              ? backgroundImages_.at(ControlState::Normal)
                              : nullptr) {
        background->drawInRect(painter, b);
    } else if (type_ == ButtonType::RoundedRect) {
        const QRectF r = b.adjusted(0.5, 0.5, -0.5, -0.5);
        painter.setPen(QPen(QColor(150, 150, 160), 1));
        painter.setBrush(highlighted ? QColor::fromRgbF(0.1, 0.4, 0.9) : QColor(Qt::white));
        painter.drawRoundedRect(r, 9, 9);
    }

    const QString title = titleForState(st);
    Color color = titleColorForState(st);
    titleLabel_->setTextColor(color);
    titleLabel_->setText(title);
    if (!isEnabled()) {
        titleLabel_->setEnabled(false);
    } else {
        titleLabel_->setEnabled(true);
    }

    // Content: the info mark or the image, then the title, centred as a group.
    QSizeF lead;
    const bool info = type_ == ButtonType::InfoDark || type_ == ButtonType::InfoLight;
    auto image = imageForState(st);
    if (info) {
        lead = QSizeF(kInfoSize, kInfoSize);
    } else if (image) {
        lead = image->size();
        // An image larger than the bounds is scaled down keeping its aspect ratio; smaller images
        // keep their size.
        if (lead.width() > b.width() || lead.height() > b.height()) {
            lead.scale(b.size(), Qt::KeepAspectRatio);
        }
    }
    // The title gets only the width left after the lead, so it is cut short rather than pushing
    // the group out of the bounds. In a 100-wide button with a 30-wide image and a 50-wide title,
    // the total is 80 and the group starts at x = 10.
    const double titleWidth = title.isEmpty() ? 0.0
                                              : qMin(titleLabel_->sizeThatFits(QSizeF()).width(),
                                                     b.width() - lead.width());
    const double total = lead.width() + titleWidth;
    double x = (b.width() - total) / 2;
    if (info) {
        paintInfoMark(painter,
                      QRectF(x, (b.height() - lead.height()) / 2, lead.width(), lead.height()));
    } else if (image) {
        image->drawInRect(painter,
                          QRectF(x, (b.height() - lead.height()) / 2, lead.width(), lead.height()));
    }
    x += lead.width();
    if (titleWidth > 0) {
        titleLabel_->drawText(painter, QRectF(x, 0, titleWidth, b.height()));
    }
    // The glow takes precedence over the darkening, and a custom button with an image gets no
    // darkening.
    if (highlighted && showsTouch_) {
        QRadialGradient glow(b.center(), qMin(b.width(), b.height()) / 2);
        glow.setColorAt(0, QColor(255, 255, 255, 200));
        glow.setColorAt(1, QColor(255, 255, 255, 0));
        painter.setPen(Qt::NoPen);
        painter.setBrush(glow);
        painter.drawEllipse(b.center(), qMin(b.width(), b.height()) / 2,
                            qMin(b.width(), b.height()) / 2);
    } else if (highlighted && type_ == ButtonType::Custom && !image) {
        painter.fillRect(b, QColor(0, 0, 0, 40));
    }
}

// A disabled button still claims the touch but does nothing with it.
bool Button::touchBegan(const QPointF&) {
    if (!isEnabled()) {
        return true;
    }
    setHighlighted(true);
    sendActionsForControlEvents(ControlEvent::TouchDown);
    return true;
}

void Button::touchMoved(const QPointF& point) {
    if (isEnabled()) {
        setHighlighted(bounds().contains(point));
    }
}

// Releasing outside the bounds clears the highlight and sends touch up outside instead of inside.
void Button::touchEnded(const QPointF& point) {
    if (!isEnabled()) {
        return;
    }
    setHighlighted(false);
    sendActionsForControlEvents(bounds().contains(point) ? ControlEvent::TouchUpInside
                                                         : ControlEvent::TouchUpOutside);
}
