/*
 * Drives the platform UI controls through UserInput, as a user would, and checks the events,
 * delegate calls and drawing that result. Every test except the Label one runs under UiFixture and
 * adds its controls to the fixture's root view so taps and typing reach them. The Label test runs
 * without a window. Delegate structs record each callback by name, so expectations compare the
 * whole call sequence in order. The spinner, progress and label tests paint into QImages or window
 * snapshots and compare pixels, with waitUntil on a predicate that is never true used as a fixed
 * pause so timers and repaints can run.
 */
#include "platform/ui/ActivityIndicatorView.h"
#include "platform/ui/BarButtonItem.h"
#include "platform/ui/Button.h"
#include "platform/ui/DatePicker.h"
#include "platform/ui/Label.h"
#include "platform/ui/ProgressView.h"
#include "platform/ui/SearchBar.h"
#include "platform/ui/SearchBarDelegate.h"
#include "platform/ui/Slider.h"
#include "platform/ui/Switch.h"
#include "platform/ui/TextField.h"
#include "platform/ui/TextFieldDelegate.h"
#include "platform/ui/Toolbar.h"
#include "platform/ui/UserInput.h"
#include "tests/ui/UiFixture.h"

#include <QFontMetricsF>
#include <QImage>
#include <QLineEdit>
#include <QPainter>
#include <cmath>

// A tap counts only when the button takes touches and is enabled. Interaction is restored before
// the button is disabled, so each cause is shown to block the action on its own.
TEST_F(UiFixture, ButtonTapSendsTouchUpInsideUnlessItCannotBeReached) {
    auto button = Button::buttonWithType(ButtonType::RoundedRect);
    button->setFrame(QRectF(20, 370, 280, 40));
    button->setTitle(QStringLiteral("Generate"));
    int taps = 0;
    button->addTarget([&] { ++taps; }, ControlEvent::TouchUpInside);
    rootView().addSubview(button);

    // UserInput::tap returns whether the tap was delivered, and the action must leave the title as
    // it was.
    EXPECT_TRUE(UserInput::tap(*button));
    EXPECT_EQ(taps, 1);
    EXPECT_EQ(button->currentTitle(), QStringLiteral("Generate"));

    button->setUserInteractionEnabled(false); // stops taking touches, looks the same
    // The return value is ignored here; the check is only that the count stays at one.
    UserInput::tap(*button);
    EXPECT_EQ(taps, 1);
    button->setUserInteractionEnabled(true);
    button->setEnabled(false);
    UserInput::tap(*button);
    EXPECT_EQ(taps, 1);
}

// The action removes the button from the view tree while its own tap is being handled. After the
// test drops its reference, the removal can destroy the button in the middle of dispatch.
TEST_F(UiFixture, ButtonActionMayReleaseTheButtonItself) {
    auto button = Button::buttonWithType(ButtonType::InfoDark);
    button->setFrame(QRectF(220, 410, 80, 40));
    button->setTitle(QStringLiteral("  About"));
    // The weak pointer lets the action reach the button without keeping it alive.
    std::weak_ptr<View> weak = button;
    bool called = false;
    button->addTarget(
        [&] {
            called = true;
            weak.lock()->removeFromSuperview();
        },
        ControlEvent::TouchUpInside);
    rootView().addSubview(button);
    // From here on, the root view's subviews are what keep the button alive, as the assertion
    // below checks.
    button.reset();
    ASSERT_FALSE(weak.expired());
    UserInput::tap(*weak.lock());
    EXPECT_TRUE(called);
    // Expiry straight after the tap shows that nothing else, not even the event dispatch, kept a
    // reference to the button.
    EXPECT_TRUE(weak.expired());
}

TEST_F(UiFixture, SwitchTapFlipsItAndReportsValueChanged) {
    auto control = std::make_shared<Switch>(QRectF(100, 100, 0, 0));
    // sizeToFit replaces the zero size given at construction with the switch's fixed size.
    control->sizeToFit();
    EXPECT_EQ(control->frame().size(), Switch::fixedSize());
    std::vector<bool> seen;
    // Reading isOn inside the action records the state after each flip.
    control->addTarget([&] { seen.push_back(control->isOn()); }, ControlEvent::ValueChanged);
    rootView().addSubview(control);
    control->setOn(true); // from code: no report
    EXPECT_TRUE(UserInput::toggle(*control));
    EXPECT_TRUE(UserInput::toggle(*control));
    // setOn(true) sent no report, so the first user toggle turns the switch off (false) and the
    // second turns it back on (true).
    EXPECT_EQ(seen, (std::vector<bool>{false, true}));
}

TEST_F(UiFixture, SliderPressMovesTheValueAndReportsIt) {
    auto slider = std::make_shared<Slider>(QRectF(20, 280, 280, 10));
    int changes = 0;
    slider->addTarget([&] { ++changes; }, ControlEvent::ValueChanged);
    rootView().addSubview(slider);
    // slide moves the thumb to the middle of the track, and the test expects that position to read
    // back as 0.5, within 0.01.
    ASSERT_TRUE(UserInput::slide(*slider, 0.5f));
    EXPECT_NEAR(slider->value(), 0.5f, 0.01f);
    // A drag may report several changes, so only at least one is required.
    EXPECT_GE(changes, 1);
    slider->setMaximumValue(10);
    // Values above the maximum are clamped: 20 with a maximum of 10 reads back as 10.
    slider->setValue(20);
    EXPECT_EQ(slider->value(), 10.0f);
}

namespace {
// Logs each delegate callback by name and can refuse editing through allowBegin. Returning from
// the keyboard resigns the field, which is what produces didEnd.
struct RecordingFieldDelegate : TextFieldDelegate {
    bool allowBegin = true;
    QStringList calls;
    bool textFieldShouldBeginEditing(TextField*) override {
        calls << QStringLiteral("shouldBegin");
        return allowBegin;
    }
    void textFieldDidBeginEditing(TextField*) override { calls << QStringLiteral("didBegin"); }
    void textFieldDidEndEditing(TextField*) override { calls << QStringLiteral("didEnd"); }
    bool textFieldShouldReturn(TextField* field) override {
        calls << QStringLiteral("shouldReturn");
        field->resignFirstResponder();
        return true;
    }
};
} // namespace

TEST_F(UiFixture, TextFieldEditsThroughItsDelegate) {
    auto field = std::make_shared<TextField>(QRectF(210, 100, 90, 20));
    field->setText(QStringLiteral("message"));
    field->setPlaceholder(QStringLiteral("SELECT"));
    RecordingFieldDelegate delegate;
    field->setDelegate(&delegate);
    rootView().addSubview(field);

    // Typing first makes the field first responder, which asks the delegate. The typed text is
    // appended, so "message" plus "abc" gives "messageabc".
    ASSERT_TRUE(UserInput::typeText(*field, QStringLiteral("abc")));
    EXPECT_TRUE(field->isFirstResponder());
    EXPECT_EQ(field->text(), QStringLiteral("messageabc"));
    // Return reaches textFieldShouldReturn, and its resign then triggers didEnd, giving the order
    // checked below.
    UserInput::pressKey(*field, Qt::Key_Return);
    EXPECT_FALSE(field->isFirstResponder());
    EXPECT_EQ(delegate.calls,
              (QStringList{QStringLiteral("shouldBegin"), QStringLiteral("didBegin"),
                           QStringLiteral("shouldReturn"), QStringLiteral("didEnd")}));

    delegate.calls.clear();
    delegate.allowBegin = false;
    // When beginning is refused, typeText fails and only the shouldBegin question is logged.
    EXPECT_FALSE(UserInput::typeText(*field, QStringLiteral("x")));
    EXPECT_FALSE(field->isFirstResponder());
    EXPECT_EQ(delegate.calls, QStringList{QStringLiteral("shouldBegin")});
}

namespace {
// Builds a date picker and a toolbar with a Done item at the moment editing is asked to begin. It
// installs them as the field's input view and accessory, so they take the keyboard's place. The
// Done action captures the raw field pointer and resigns the field.
struct PickerFieldDelegate : TextFieldDelegate {
    std::shared_ptr<DatePicker> picker;
    bool textFieldShouldBeginEditing(TextField* field) override {
        picker = std::make_shared<DatePicker>();
        picker->setDatePickerMode(DatePickerMode::Date);
        auto toolbar = std::make_shared<Toolbar>(QRectF(0, 0, 320, 40));
        toolbar->setItems({std::make_shared<BarButtonItem>(
            BarButtonSystemItem::Done, [field] { field->resignFirstResponder(); })});
        field->setInputView(picker);
        field->setInputAccessoryView(toolbar);
        return true;
    }
};
} // namespace

TEST_F(UiFixture, InputViewAndAccessoryTakeTheKeyboardsPlaceWhileEditing) {
    auto field = std::make_shared<TextField>(QRectF(120, 155, 155, 25));
    PickerFieldDelegate delegate;
    field->setDelegate(&delegate);
    rootView().addSubview(field);
    // Becoming first responder calls the delegate, which installs the picker before the window
    // shows it.
    ASSERT_TRUE(field->becomeFirstResponder());

    ASSERT_NE(window->inputView(), nullptr);
    // The input view fills the bottom 216 points of the 480-point window, and the 40-point toolbar
    // sits directly above it.
    EXPECT_EQ(window->inputView()->frame(), QRectF(0, 480 - 216, 320, 216));
    EXPECT_EQ(window->inputAccessoryView()->frame(), QRectF(0, 480 - 216 - 40, 320, 40));
    QDateTime picked;
    delegate.picker->addTarget([&] { picked = delegate.picker->date(); },
                               ControlEvent::ValueChanged);
    // Picking a day must keep the picker's existing time of day, so that time is read first.
    const QTime timeOfDay = delegate.picker->date().time();
    ASSERT_TRUE(UserInput::pickDate(*delegate.picker, QDate(2013, 5, 17)));
    EXPECT_EQ(picked, QDateTime(QDate(2013, 5, 17), timeOfDay));

    // The static_cast holds because the accessory the delegate installed is a Toolbar.
    auto* toolbar = static_cast<Toolbar*>(window->inputAccessoryView());
    ASSERT_TRUE(UserInput::tapBarButton(*toolbar->items().front()));
    EXPECT_FALSE(field->isFirstResponder());
    // Resigning takes the input view off the window.
    EXPECT_EQ(window->inputView(), nullptr);
}

namespace {
// Records the search bar's delegate calls. Pressing search resigns the bar, and that resign is
// expected to report didEnd.
struct RecordingSearchDelegate : SearchBarDelegate {
    QStringList calls;
    bool searchBarShouldBeginEditing(SearchBar*) override {
        calls << QStringLiteral("shouldBegin");
        return true;
    }
    void textDidChange(SearchBar*, const QString& text) override {
        calls << QStringLiteral("text:") + text;
    }
    void searchBarSearchButtonClicked(SearchBar* bar) override {
        calls << QStringLiteral("search");
        bar->resignFirstResponder();
    }
    void searchBarTextDidEndEditing(SearchBar*) override { calls << QStringLiteral("didEnd"); }
    void searchBarCancelButtonClicked(SearchBar*) override { calls << QStringLiteral("cancel"); }
};
} // namespace

TEST_F(UiFixture, SearchBarReportsEditingTypingSearchAndCancel) {
    auto bar = std::make_shared<SearchBar>(QRectF(0, 64, 320, 44));
    RecordingSearchDelegate delegate;
    bar->setDelegate(&delegate);
    bar->setShowsCancelButton(true);
    rootView().addSubview(bar);
    // Typing into the inner search field reports the text after each character: "a", then "ab".
    ASSERT_TRUE(UserInput::typeText(*bar->searchField(), QStringLiteral("ab")));
    EXPECT_TRUE(bar->isFirstResponder());
    UserInput::pressKey(*bar->searchField(), Qt::Key_Return);
    EXPECT_FALSE(bar->isFirstResponder());
    // Text set from code reports no textDidChange, since the expected log has no entry for it.
    bar->setText(QStringLiteral("from code"));
    // Cancel is reported even though the bar is no longer editing.
    ASSERT_TRUE(UserInput::tap(*bar->cancelButton()));
    EXPECT_EQ(delegate.calls, (QStringList{QStringLiteral("shouldBegin"), QStringLiteral("text:a"),
                                           QStringLiteral("text:ab"), QStringLiteral("search"),
                                           QStringLiteral("didEnd"), QStringLiteral("cancel")}));
}

TEST_F(UiFixture, ProgressClampsAndSpinnerHidesWhenStopped) {
    auto progress =
        std::make_shared<ProgressView>(ProgressViewStyle::Default, QRectF(20, 420, 280, 20));
    // setProgress clamps values above 1, so 1.7 reads back as 1.0, while in-range values are kept
    // exactly.
    progress->setProgress(1.7f);
    EXPECT_EQ(progress->progress(), 1.0f);
    progress->setProgress(0.25f);
    EXPECT_EQ(progress->progress(), 0.25f);

    auto spinner = std::make_shared<ActivityIndicatorView>(ActivityIndicatorViewStyle::WhiteLarge,
                                                           QRectF(270, 320, 40, 40));
    rootView().addSubview(spinner);
    // A new spinner is hidden until it starts animating, and it hides again when stopped.
    EXPECT_TRUE(spinner->isHidden());
    spinner->startAnimating();
    EXPECT_TRUE(spinner->isAnimating());
    EXPECT_TRUE(spinner->isVisibleOnScreen());
    spinner->stopAnimating();
    EXPECT_FALSE(spinner->isVisibleOnScreen());
}

// The spinner copies frames it stroked once; a copy must show what stroking it there shows (to
// the rounding of blending twice: 2 of 255). A position a ten-thousandth of a pixel off the grid
// makes the spinner stroke its ticks directly.
TEST_F(UiFixture, SpinnerFramesLookAsIfStrokedInPlace) {
    // Each style is drawn at its own side length, and every style is tried at three scales, both
    // animating and still.
    const struct {
        ActivityIndicatorViewStyle style;
        double side;
    } spinners[] = {{ActivityIndicatorViewStyle::White, 20},
                    {ActivityIndicatorViewStyle::Gray, 20},
                    {ActivityIndicatorViewStyle::WhiteLarge, 38}};
    for (const auto& kind : spinners) {
        for (const double scale : {1.0, 1.5, 2.0}) {
            for (const bool animating : {true, false}) {
                ActivityIndicatorView spinner(kind.style, QRectF(0, 0, kind.side, kind.side));
                if (animating) {
                    spinner.startAnimating();
                }
                // Paints into a fresh 96 by 96 image on a solid background, at a translated and
                // scaled origin. Only the result of the second, copying pass ends up in the
                // returned image.
                const auto draw = [&](double offset) {
                    QImage image(96, 96, QImage::Format_ARGB32_Premultiplied);
                    image.fill(QColor(90, 60, 30));
                    QPainter painter(&image);
                    painter.setRenderHint(QPainter::Antialiasing);
                    painter.translate(6 + offset, 4);
                    painter.scale(scale, scale);
                    for (int pass = 0; pass < 2; ++pass) { // the second one copies
                        spinner.paint(painter);
                    }
                    return image;
                };
                // This first draw lets the spinner keep a frame for this position and scale.
                draw(0);
                if (animating) { // a frame kept from before a tick must not show after it
                    // Because the predicate is never true, waitUntil returns only when its timeout
                    // of 100 runs out, letting the animation advance.
                    waitUntil([] { return false; }, 100);
                }
                // Drawn at the same spot, this image may come from the kept frame.
                const QImage copied = draw(0);
                // The tiny offset moves the origin off the pixel grid, so the ticks are stroked
                // directly and serve as the reference.
                const QImage stroked = draw(1e-4);
                // worst becomes the largest difference in any colour channel over all pixels;
                // alpha is not compared.
                int worst = 0;
                for (int y = 0; y < copied.height(); ++y) {
                    for (int x = 0; x < copied.width(); ++x) {
                        const QRgb a = copied.pixel(x, y);
                        const QRgb b = stroked.pixel(x, y);
                        worst = std::max({worst, std::abs(qRed(a) - qRed(b)),
                                          std::abs(qGreen(a) - qGreen(b)),
                                          std::abs(qBlue(a) - qBlue(b))});
                    }
                }
                EXPECT_LE(worst, 2) << "scale " << scale << " animating " << animating;
                // Guards against both images being blank. A pixel on the top tick, at the
                // spinner's horizontal centre and an eighth of its side down, must differ from the
                // background. For the large style at scale 2 that pixel is (6 + 38, 4 + int(9.5))
                // = (44, 13).
                EXPECT_NE(
                    copied.pixel(6 + int(kind.side / 2 * scale), 4 + int(kind.side / 8 * scale)),
                    qRgb(90, 60, 30))
                    << "the top tick is drawn";
            }
        }
    }
}

namespace {
// Counts paint calls and otherwise paints exactly as ProgressView does.
class CountingBar : public ProgressView {
public:
    using ProgressView::ProgressView;
    void paint(QPainter& painter) override {
        ++paints;
        ProgressView::paint(painter);
    }
    int paints = 0;
};
} // namespace

// A long run reports progress thousands of times; most steps move the bar by less than a pixel.
TEST_F(UiFixture, AProgressStepSmallerThanAPixelIsNotDrawn) {
    auto bar = std::make_shared<CountingBar>(ProgressViewStyle::Default, QRectF(20, 420, 280, 20));
    rootView().addSubview(bar);
    bar->setProgress(0.5f);
    // Let the repaint for the 0.5 setting finish before the counter is cleared.
    waitUntil([] { return false; }, 100);
    bar->paints = 0;
    bar->setProgress(0.5005f); // a seventh of a point
    waitUntil([] { return false; }, 100);
    // 0.0005 of the 280-point bar is 0.14 points, so no repaint is expected, although the stored
    // value still changes.
    EXPECT_EQ(bar->paints, 0);
    EXPECT_EQ(bar->progress(), 0.5005f);
    bar->setProgress(0.52f); // five points on
    waitUntil([] { return false; }, 100);
    // 0.02 of 280 points is 5.6 points, which is enough to repaint.
    EXPECT_GE(bar->paints, 1);
    // The fill ends where the last step put it.
    bar->setProgress(1.0f);
    waitUntil([] { return false; }, 100);
    // The window pixel (295, 424) lies inside the bar, which spans x 20 to 300 and y 420 to 440,
    // so at full progress it must show the fill. Red and blue must be within 8 of the expected
    // colour; green is not checked.
    const QImage shown = window->snapshot();
    const QColor fill = QColor::fromRgbF(0.15, 0.45, 0.9);
    EXPECT_LT(std::abs(shown.pixelColor(295, 424).blue() - fill.blue()), 8);
    EXPECT_LT(std::abs(shown.pixelColor(295, 424).red() - fill.red()), 8);
}

// A one-line label keeps its shaped text between paints and draws it where QPainter::drawText
// would: every alignment, cut off with an ellipsis when too long.
TEST(Label, OneLineTextIsDrawnAsQPainterDrawsIt) {
    // This is the last case, where the reference drawing is elided to the 150-point width.
    const QString longText = QStringLiteral("Exported 12345 messages from 67 conversations");
    struct Case {
        TextAlignment alignment;
        Qt::Alignment flags;
        QString text;
    };
    // Each case pairs a label alignment with the Qt flag that the reference drawing uses.
    const Case cases[] = {
        {TextAlignment::Left, Qt::AlignLeft, QStringLiteral("Threads 180")},
        {TextAlignment::Center, Qt::AlignHCenter, QStringLiteral("Export")},
        {TextAlignment::Right, Qt::AlignRight, QStringLiteral("1000")},
        {TextAlignment::Left, Qt::AlignLeft, longText},
    };
    for (const Case& c : cases) {
        Label label(QRectF(0, 0, 150, 30));
        label.setText(c.text);
        label.setTextAlignment(c.alignment);
        const QRectF rect(5, 3, 150, 30);
        QImage drawn(170, 40, QImage::Format_ARGB32_Premultiplied);
        // expected is copied from drawn before either is filled, giving an image of the same size
        // and format.
        QImage expected = drawn;
        for (int pass = 0; pass < 2; ++pass) { // the second paint reuses the shaped text
            // Each pass refills the image before painting, so drawn holds only the second paint,
            // the one that reuses the shaped text.
            drawn.fill(Qt::white);
            QPainter painter(&drawn);
            label.drawText(painter, rect);
        }
        expected.fill(Qt::white);
        {
            QPainter painter(&expected);
            const QFont font = label.font().toQFont();
            painter.setFont(font);
            painter.setPen(label.textColor().toQColor());
            // The reference always centres vertically and elides on the right to the rect width.
            painter.drawText(rect, int(c.flags | Qt::AlignVCenter),
                             QFontMetricsF(font).elidedText(c.text, Qt::ElideRight, rect.width()));
        }
        // The comparison is pixel-exact, so any difference in shaping, position or colour fails
        // the case.
        EXPECT_EQ(drawn, expected) << c.text.toStdString();
    }
}

// Dismissing the presented screen must resign the field inside it and take the picker input view
// off the window.
TEST_F(UiFixture, ClosingAScreenEndsTheEditingInsideIt) {
    auto screen = std::make_shared<ViewController>();
    auto field = std::make_shared<TextField>(QRectF(120, 155, 155, 25));
    PickerFieldDelegate delegate;
    field->setDelegate(&delegate);
    screen->view()->addSubview(field);
    // Presenting without animation puts the field into the shown window before it becomes first
    // responder.
    root->presentModalViewController(screen, false);
    ASSERT_TRUE(field->becomeFirstResponder());
    ASSERT_NE(window->inputView(), nullptr);
    screen->dismissModalViewControllerAnimated(false);
    EXPECT_FALSE(field->isFirstResponder());
    EXPECT_EQ(window->inputView(), nullptr);
}
