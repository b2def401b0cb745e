#pragma once

#include "platform/ui/TableViewDataSource.h"
#include "platform/ui/TableViewDelegate.h"
#include "platform/ui/ViewController.h"

#include <QMap>
#include <QString>
#include <QStringList>
#include <memory>

class Label;
class Slider;
class TableView;

// Chooses the body colour stored under one preference: four named colours or Custom with red,
// green and blue sliders, with a preview. Pushed onto an options screen's navigation container;
// writes the choice every time it disappears.
class ColorChoiceViewController : public ViewController,
                                  public TableViewDataSource,
                                  public TableViewDelegate {
public:
    ColorChoiceViewController();
    ~ColorChoiceViewController() override;

    void loadView() override;
    void viewDidLoad() override;
    void viewWillDisappear(bool animated) override;
    void viewDidUnload() override;
    bool shouldAutorotateToInterfaceOrientation(InterfaceOrientation orientation) override;

    // Writes the selected preset, or for Custom the slider values as "%f %f %f".
    void savePreferences();

    int numberOfRowsInSection(TableView* tableView, int section) override;
    std::shared_ptr<TableViewCell> cellForRowAtIndexPath(TableView* tableView,
                                                         const IndexPath& indexPath) override;
    void didSelectRowAtIndexPath(TableView* tableView, const IndexPath& indexPath) override;

    void showSliders();
    void hideSliders();
    // The preview takes the sliders' colour.
    void updateColor();

    QString preferenceKey() const { return preferenceKey_; }
    void setPreferenceKey(const QString& key) { preferenceKey_ = key; }

    TableView* colorTable() const { return colorTableView.get(); }
    Slider* redSlider() const { return red.get(); }
    Slider* greenSlider() const { return green.get(); }
    Slider* blueSlider() const { return blue.get(); }
    View* colorPreviewView() const { return colorPreview.get(); }
    bool isShowingSlider() const { return showingSlider; }

private:
    QMap<QString, QString> defaultColors;
    QStringList defaultKeys;
    std::shared_ptr<TableView> colorTableView;
    std::shared_ptr<Slider> red;
    std::shared_ptr<Slider> green;
    std::shared_ptr<Slider> blue;
    std::shared_ptr<Label> colorsLabel;
    std::shared_ptr<Label> previewLabel;
    std::shared_ptr<View> colorPreview;
    bool showingSlider = false;
    QString preferenceKey_;
};
