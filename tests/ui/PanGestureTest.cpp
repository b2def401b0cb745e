/*
 * Checks that a pan recognizer limited to exactly three touches ignores one- and two-finger drags.
 * A three-finger drag must report Began through Ended with the full translation, and the
 * recognizer must stop reporting once it is removed from its view.
 */
#include "platform/ui/PanGestureRecognizer.h"
#include "platform/ui/UserInput.h"
#include "tests/ui/UiFixture.h"

namespace {
struct PanLog {
    std::vector<GestureRecognizerState> states;
    QPointF lastTranslation;
};
} // namespace

TEST_F(UiFixture, ThreeFingerPanIsShiftDragAndReportsEveryPhase) {
    auto area = std::make_shared<View>(QRectF(0, 108, 320, 308));
    rootView().addSubview(area);
    PanLog log;
    // The action logs each state and the translation relative to area. The cast holds because this
    // action is attached only to a PanGestureRecognizer.
    auto pan = std::make_shared<PanGestureRecognizer>([&](GestureRecognizer* r) {
        log.states.push_back(r->state());
        log.lastTranslation = static_cast<PanGestureRecognizer*>(r)->translationInView(area.get());
    });
    pan->setMinimumNumberOfTouches(3);
    pan->setMaximumNumberOfTouches(3);
    area->addGestureRecognizer(pan);

    // One and two fingers are not this gesture.
    ASSERT_TRUE(UserInput::pan(*area, QPointF(100, 100), QPointF(0, 80), 1));
    ASSERT_TRUE(UserInput::pan(*area, QPointF(100, 100), QPointF(0, 80), 2));
    EXPECT_TRUE(log.states.empty());

    ASSERT_TRUE(UserInput::pan(*area, QPointF(100, 200), QPointF(0, -60), 3));
    ASSERT_GE(log.states.size(), 3u);
    EXPECT_EQ(log.states.front(), GestureRecognizerState::Began);
    EXPECT_EQ(log.states.back(), GestureRecognizerState::Ended);
    EXPECT_EQ(log.lastTranslation, QPointF(0, -60));
    // After Ended, the recognizer is back in Possible, ready for the next touch sequence.
    EXPECT_EQ(pan->state(), GestureRecognizerState::Possible);

    area->removeGestureRecognizer(pan.get());
    log.states.clear();
    UserInput::pan(*area, QPointF(100, 200), QPointF(0, 60), 3);
    // Once removed, the recognizer gets no touches, so a three-finger pan logs nothing.
    EXPECT_TRUE(log.states.empty());
}
