/*
 * Lets the user pick the body colour stored under one preference key, from preset rows or a Custom
 * row with red, green and blue sliders and a live preview. loadView builds the preset keys and
 * their triples. viewDidLoad lays out the table, preview and sliders, then selects the row for the
 * stored value. Row taps show or hide the sliders (tracked by showingSlider) and recolour the
 * preview. Every disappearance writes the selection back through savePreferences.
 */
#include "export/ColorChoiceViewController.h"

#include "export/OptionsScreenStyle.h"
#include "platform/ui/Label.h"
#include "platform/ui/Screen.h"
#include "platform/ui/Slider.h"
#include "platform/ui/TableView.h"
#include "platform/ui/TableViewCell.h"
#include "support/VelmoraLocalization.h"
#include "support/VelmoraLogger.h"
#include "support/VelmoraPreferences.h"

#include <array>

namespace {
const QString kCell = QStringLiteral("ColorChoiceCell");
// Marks the Custom row; never stored.
const QString kCustom = QStringLiteral("-1 -1 -1");

// Keys are looked up in the shared localization table; the preset keys double as row titles.
QString translation(const QString& key) {
    return VelmoraLocalization::sharedInstance()->translationFor(key);
}

// The one preference store that every colour choice reads and writes.
VelmoraPreferences* preferences() {
    return VelmoraPreferences::sharedPreferences(QStringLiteral("Papyrant"));
}

// The three blank-separated components of a colour triple; missing ones read as 0.
std::array<double, 3> components(const QString& value) {
    // Parts past the third are ignored, and unparsable parts read as 0, so "0.5 1" gives {0.5, 1,
    // 0}.
    const QStringList parts = value.split(u' ');
    std::array<double, 3> rgb{0, 0, 0};
    for (int i = 0; i < 3 && i < parts.size(); ++i) {
        rgb[std::size_t(i)] = parts[i].toDouble();
    }
    return rgb;
}
} // namespace

ColorChoiceViewController::ColorChoiceViewController() = default;

ColorChoiceViewController::~ColorChoiceViewController() {
    // The table may be kept alive by the view hierarchy, so its callbacks into this controller are
    // cut before it is destroyed.
    if (colorTableView) {
        colorTableView->setDelegate(nullptr);
        colorTableView->setDataSource(nullptr);
    }
}

void ColorChoiceViewController::loadView() {
    setTitle(translation(QStringLiteral("CTITLE")));
    auto root = std::make_shared<View>(Screen::mainScreen().applicationFrame());
    setView(root);
    // Row order follows defaultKeys, and values is matched to it by index. Custom must stay last,
    // since viewDidLoad falls back to the last row.
    defaultKeys = {QStringLiteral("Red"), QStringLiteral("Green"), QStringLiteral("Blue"),
                   QStringLiteral("Black"), QStringLiteral("Custom")};
    const QStringList values = {QStringLiteral("1 0 0"), QStringLiteral("0 1 0"),
                                QStringLiteral("0 0 1"), QStringLiteral("0 0 0"), kCustom};
    for (int i = 0; i < defaultKeys.size(); ++i) {
        defaultColors.insert(defaultKeys[i], values[i]);
    }
    root->setBackgroundColor(OptionsScreenStyle::rootBackground());
}

void ColorChoiceViewController::viewDidLoad() {
    ViewController::viewDidLoad();
    auto root = view();
    const double w = root->bounds().width();
    const double h = root->bounds().height();

    // With a bounds height of 480, the table ends at 240, the caption sits at 260, the preview
    // spans 300–320, and the sliders start at 360, 385 and 410.
    colorTableView =
        std::make_shared<TableView>(QRectF(5, 0, w - 10, h / 2), TableViewStyle::Grouped);
    colorTableView->setBackgroundColor(Color::clearColor());
    colorTableView->setScrollEnabled(false);
    colorTableView->setDataSource(this);
    colorTableView->setDelegate(this);
    root->addSubview(colorTableView);

    const QRectF table = colorTableView->frame();
    previewLabel = std::make_shared<Label>(QRectF(20, table.bottom() + 20, w - 40, 20));
    previewLabel->setBackgroundColor(Color::clearColor());
    previewLabel->setText(translation(QStringLiteral("Preview")));
    root->addSubview(previewLabel);

    colorPreview = std::make_shared<View>(QRectF(20, previewLabel->frame().y() + 40, w - 40, 20));
    colorPreview->setCornerRadius(8);
    colorPreview->setBackgroundColor(Color::whiteColor());
    root->addSubview(colorPreview);

    // Below the preview: at the fixed heights of a 3.5-inch phone layout the caption and the
    // sliders ran across the preview and its caption.
    const double top = colorPreview->frame().bottom() + 20;
    colorsLabel = std::make_shared<Label>(QRectF(20, top, w - 40, 20));
    colorsLabel->setBackgroundColor(Color::clearColor());
    colorsLabel->setText(QStringLiteral("%1 - %2 - %3")
                             .arg(translation(QStringLiteral("Red")),
                                  translation(QStringLiteral("Green")),
                                  translation(QStringLiteral("Blue"))));

    // The sliders and their caption are created here but added to the view only by showSliders.
    red = std::make_shared<Slider>(QRectF(20, top + 20, w - 40, 10));
    green = std::make_shared<Slider>(QRectF(20, top + 45, w - 40, 10));
    blue = std::make_shared<Slider>(QRectF(20, top + 70, w - 40, 10));
    for (const auto& slider : {red, green, blue}) {
        slider->addTarget(this, &ColorChoiceViewController::updateColor,
                          ControlEvent::ValueChanged);
    }

    // Only an exact match selects a named colour: a Custom triple of pure red stays Custom.
    const QString stored = preferences()->valueForKey(preferenceKey_);
    for (int row = 0; row < defaultKeys.size(); ++row) {
        if (defaultColors.value(defaultKeys[row]) == stored) {
            const IndexPath path(0, row);
            colorTableView->selectRowAtIndexPath(path, false, TableViewScrollPosition::None);
            // Called directly so that the preview and sliders are updated just as a tap would
            // update them.
            didSelectRowAtIndexPath(colorTableView.get(), path);
            return;
        }
    }
    // Any stored value matching no preset, including a slider triple written with "%f", selects
    // Custom and seeds the sliders from its components.
    const IndexPath custom(0, int(defaultKeys.size()) - 1);
    colorTableView->selectRowAtIndexPath(custom, false, TableViewScrollPosition::None);
    didSelectRowAtIndexPath(colorTableView.get(), custom);
    const auto rgb = components(stored);
    red->setValue(float(rgb[0]));
    green->setValue(float(rgb[1]));
    blue->setValue(float(rgb[2]));
    updateColor();
}

void ColorChoiceViewController::viewWillDisappear(bool animated) {
    VelmoraLogger::log(QStringLiteral("ColorChoice viewWillDisappear"), Severity::Dev);
    // Saves on every disappearance, so there is no separate confirm step.
    savePreferences();
    ViewController::viewWillDisappear(animated);
}

void ColorChoiceViewController::viewDidUnload() {
    ViewController::viewDidUnload();
    if (colorTableView) {
        colorTableView->setDelegate(nullptr);
        colorTableView->setDataSource(nullptr);
    }
    colorTableView.reset();
    colorPreview.reset();
    red.reset();
    green.reset();
    blue.reset();
    previewLabel.reset();
    colorsLabel.reset();
    // The sliders have gone with the view, so the flag is cleared to let showSliders add the
    // rebuilt sliders after the next viewDidLoad.
    showingSlider = false;
}

bool ColorChoiceViewController::shouldAutorotateToInterfaceOrientation(
    InterfaceOrientation orientation) {
    return orientation == InterfaceOrientation::Portrait;
}

void ColorChoiceViewController::savePreferences() {
    VelmoraLogger::log(QStringLiteral("ColorChoice savePreferences"), Severity::Dev);
    // If the view was never loaded or was unloaded, or no valid row is selected, nothing is
    // written.
    if (!colorTableView) {
        return;
    }
    const auto selected = colorTableView->indexPathForSelectedRow();
    if (!selected || selected->row() < 0 || selected->row() >= defaultKeys.size()) {
        return;
    }
    QString value = defaultColors.value(defaultKeys[selected->row()]);
    if (value == kCustom) {
        // For example, sliders at 0.5, 0.25 and 1 store "0.500000 0.250000 1.000000".
        value = QString::asprintf("%f %f %f", double(red->value()), double(green->value()),
                                  double(blue->value()));
    }
    preferences()->writeValue(value, preferenceKey_);
}

int ColorChoiceViewController::numberOfRowsInSection(TableView*, int) {
    return int(defaultKeys.size());
}

std::shared_ptr<TableViewCell>
ColorChoiceViewController::cellForRowAtIndexPath(TableView* tableView, const IndexPath& indexPath) {
    auto cell = tableView->dequeueReusableCellWithIdentifier(kCell);
    if (!cell) {
        cell = std::make_shared<TableViewCell>(TableViewCellStyle::Default, kCell);
    }
    // An out-of-range row gets an empty key from value() rather than an out-of-bounds read.
    cell->textLabel()->setText(translation(defaultKeys.value(indexPath.row())));
    cell->setBackgroundColor(Color::colorWithWhite(0.5, 1));
    for (Label* label : {cell->textLabel(), cell->detailTextLabel()}) {
        if (label != nullptr) {
            label->setBackgroundColor(Color::clearColor());
            label->setTextColor(Color::whiteColor());
        }
    }
    cell->textLabel()->setFont(Font::systemFontOfSize(14));
    if (cell->detailTextLabel() != nullptr) {
        cell->detailTextLabel()->setFont(Font::systemFontOfSize(10));
    }
    return cell;
}

void ColorChoiceViewController::didSelectRowAtIndexPath(TableView*, const IndexPath& indexPath) {
    const QString value = defaultColors.value(defaultKeys.value(indexPath.row()));
    if (value == kCustom) {
        // Choosing Custom keeps the current preview until a slider moves, and the guard stops the
        // sliders being added twice.
        if (!showingSlider) {
            showSliders();
        }
        return;
    }
    if (showingSlider) {
        hideSliders();
    }
    const auto rgb = components(value);
    colorPreview->setBackgroundColor(Color(rgb[0], rgb[1], rgb[2], 1.0));
}

void ColorChoiceViewController::showSliders() {
    auto root = view();
    for (const auto& v :
         std::initializer_list<std::shared_ptr<View>>{red, green, blue, colorsLabel}) {
        root->addSubview(v);
    }
    showingSlider = true;
}

void ColorChoiceViewController::hideSliders() {
    for (const auto& v :
         std::initializer_list<std::shared_ptr<View>>{colorsLabel, red, blue, green}) {
        v->removeFromSuperview();
    }
    showingSlider = false;
}

void ColorChoiceViewController::updateColor() {
    // The slider values are used directly as the colour components, with full opacity.
    colorPreview->setBackgroundColor(
        Color(double(red->value()), double(green->value()), double(blue->value()), 1.0));
}
