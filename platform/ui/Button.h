#pragma once

#include "platform/ui/Control.h"
#include "platform/ui/Image.h"

#include <map>
#include <memory>

class Label;

// A push button: custom (image and title as given), rounded rectangle, or info (light or dark).
// Title, title colour and image are set per control state and fall back to the normal state.
// A tap (press and release inside) sends touch up inside.
class Button : public Control {
public:
    static std::shared_ptr<Button> buttonWithType(ButtonType type);
    explicit Button(ButtonType type = ButtonType::Custom, const QRectF& frame = {});
    ~Button() override;

    ButtonType buttonType() const { return type_; }
    void setTitle(const QString& title, ControlState state = ControlState::Normal);
    QString titleForState(ControlState state) const;
    QString currentTitle() const { return titleForState(state()); }
    void setTitleColor(const Color& color, ControlState state = ControlState::Normal);
    Color titleColorForState(ControlState state) const;
    void setImage(std::shared_ptr<Image> image, ControlState state = ControlState::Normal);
    std::shared_ptr<Image> imageForState(ControlState state) const;
    void setBackgroundImage(std::shared_ptr<Image> image,
                            ControlState state = ControlState::Normal);
    // The label that draws the title; its font and line settings apply to every state.
    Label* titleLabel() const { return titleLabel_.get(); }
    bool showsTouchWhenHighlighted() const { return showsTouch_; }
    void setShowsTouchWhenHighlighted(bool shows);

    QSizeF sizeThatFits(const QSizeF& size) const override;
    void paint(QPainter& painter) override;
    bool touchBegan(const QPointF& point) override;
    void touchMoved(const QPointF& point) override;
    void touchEnded(const QPointF& point) override;

private:
    void paintInfoMark(QPainter& painter, const QRectF& rect) const;

    ButtonType type_;
    std::map<ControlState, QString> titles_;
    std::map<ControlState, Color> titleColors_;
    std::map<ControlState, std::shared_ptr<Image>> images_;
    std::map<ControlState, std::shared_ptr<Image>> backgroundImages_;
    std::shared_ptr<Label> titleLabel_;
    bool showsTouch_ = false;
};
