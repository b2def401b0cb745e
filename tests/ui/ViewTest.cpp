#include "platform/ui/Label.h"
#include "platform/ui/UserInput.h"
#include "tests/ui/UiFixture.h"

#include <QPainter>
#include <QWidget>

namespace {
struct AutoresizeCase {
    const char* name;
    AutoresizingMask mask;
    QRectF expected; // child frame after the parent grows from 320x460 to 420x560
};
} // namespace

TEST(View, AutoresizingMaskDistributesGrowthOverFlexibleParts) {
    const AutoresizeCase cases[] = {
        {"fixed", AutoresizingFlag::None, QRectF(25, 120, 90, 90)},
        {"flexible left and top margins",
         AutoresizingFlag::FlexibleLeftMargin | AutoresizingFlag::FlexibleTopMargin,
         QRectF(125, 220, 90, 90)},
        {"flexible width and height",
         AutoresizingFlag::FlexibleWidth | AutoresizingFlag::FlexibleHeight,
         QRectF(25, 120, 190, 190)},
        {"flexible right margin only", AutoresizingFlag::FlexibleRightMargin,
         QRectF(25, 120, 90, 90)},
    };
    for (const auto& c : cases) {
        auto parent = std::make_shared<View>(QRectF(0, 0, 320, 460));
        auto child = std::make_shared<View>(QRectF(25, 120, 90, 90));
        child->setAutoresizingMask(c.mask);
        parent->addSubview(child);
        parent->setFrame(QRectF(0, 0, 420, 560));
        EXPECT_EQ(child->frame(), c.expected) << c.name;
    }
}

TEST(View, SubviewMovesBetweenParentsAndIsOwnedByItsSuperview) {
    auto a = std::make_shared<View>(QRectF(0, 0, 100, 100));
    auto b = std::make_shared<View>(QRectF(0, 0, 100, 100));
    std::weak_ptr<View> weakChild;
    {
        auto child = std::make_shared<View>(QRectF(1, 2, 3, 4));
        child->setTag(7);
        weakChild = child;
        a->addSubview(child);
        b->addSubview(child);
    }
    EXPECT_TRUE(a->subviews().empty());
    ASSERT_EQ(b->subviews().size(), 1u);
    EXPECT_EQ(b->viewWithTag(7), weakChild.lock().get());
    EXPECT_EQ(weakChild.lock()->superview(), b.get());
    weakChild.lock()->removeFromSuperview();
    EXPECT_TRUE(weakChild.expired());
}

TEST_F(UiFixture, HiddenAndCoveredViewsTakeNoTaps) {
    auto label = std::make_shared<Label>(QRectF(10, 100, 100, 40));
    rootView().addSubview(label);
    EXPECT_TRUE(UserInput::tap(*label));
    label->setHidden(true);
    EXPECT_FALSE(UserInput::tap(*label));
    label->setHidden(false);
    auto cover = std::make_shared<View>(QRectF(0, 0, 320, 480));
    rootView().addSubview(cover);
    EXPECT_FALSE(UserInput::tap(*label));
}

TEST_F(UiFixture, ConvertRectGoesThroughSuperviewFrames) {
    auto outer = std::make_shared<View>(QRectF(20, 150, 280, 35));
    auto inner = std::make_shared<View>(QRectF(120, 5, 155, 25));
    outer->addSubview(inner);
    rootView().addSubview(outer);
    const QRectF inWindow = inner->convertRect(inner->bounds(), nullptr);
    // The root view of a shown screen fills the window.
    EXPECT_EQ(inWindow, QRectF(140, 155, 155, 25));
    EXPECT_EQ(inner->convertRect(inner->bounds(), outer.get()), QRectF(120, 5, 155, 25));
}

namespace {
// A view that draws itself green all over, as an image would.
class GreenView : public View {
public:
    using View::View;
    bool drawing = false;
    void paint(QPainter& painter) override {
        if (drawing) {
            painter.fillRect(bounds(), Qt::green);
        }
    }
};
} // namespace

TEST_F(UiFixture, CornerRadiusWithClippingMasksTheCorners) {
    auto box = std::make_shared<GreenView>(QRectF(50, 100, 90, 90));
    box->setBackgroundColor(Color::redColor());
    box->setCornerRadius(16);
    rootView().setBackgroundColor(Color::whiteColor());
    rootView().addSubview(box);
    const QImage unclipped = window->snapshot();
    EXPECT_EQ(unclipped.pixelColor(51, 101), QColor(Qt::white));
    EXPECT_EQ(unclipped.pixelColor(95, 145), QColor(Qt::red));
    // The view's own drawing (an image, say) and its subviews are both cut at the corners.
    box->setClipsToBounds(true);
    box->drawing = true;
    QImage clipped = window->snapshot();
    EXPECT_EQ(clipped.pixelColor(51, 101), QColor(Qt::white));
    EXPECT_EQ(clipped.pixelColor(95, 145), QColor(Qt::green));
    auto child = std::make_shared<View>(QRectF(0, 0, 90, 90));
    child->setBackgroundColor(Color::blueColor());
    box->addSubview(child);
    clipped = window->snapshot();
    EXPECT_EQ(clipped.pixelColor(51, 101), QColor(Qt::white));
    EXPECT_EQ(clipped.pixelColor(95, 145), QColor(Qt::blue));
}
