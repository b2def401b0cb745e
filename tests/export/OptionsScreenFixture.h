#pragma once

#include "export/AdvancedOptionsViewController.h"
#include "export/ColorChoiceViewController.h"
#include "export/TimeIntervalViewController.h"
#include "platform/ui/BarButton.h"
#include "platform/ui/BarButtonItem.h"
#include "platform/ui/NavigationBar.h"
#include "platform/ui/NavigationController.h"
#include "platform/ui/NavigationItem.h"
#include "platform/ui/TableView.h"
#include "tests/common/PythonArchiveReader.h"
#include "tests/export/ExportScreenFixture.h"

#include <QJsonObject>

// An export screen with the stored options of a fresh install, from which the tests open the
// options, colour and date-range screens the way a user does.
class OptionsScreenFixture : public ExportScreenFixture {
protected:
    void TearDown() override {
        container.reset();
        ExportScreenFixture::TearDown();
    }

    static VelmoraPreferences::Dictionary installDefaults() {
        return {{QStringLiteral("sequencePrefix"), QStringLiteral("message")},
                {QStringLiteral("maxPages"), QStringLiteral("200")},
                {QStringLiteral("smsreccolor"), QStringLiteral("0 0 0")},
                {QStringLiteral("smssentcolor"), QStringLiteral("0 0 0")},
                {QStringLiteral("imsgreccolor"), QStringLiteral("0 0 0")},
                {QStringLiteral("imsgsentcolor"), QStringLiteral("0 0 0")},
                {QStringLiteral("exportImages"), QStringLiteral("0")},
                {QStringLiteral("zipCompress"), QStringLiteral("0")},
                {QStringLiteral("RTL"), QStringLiteral("0")},
                {QStringLiteral("version"), QStringLiteral("1.2")}};
    }

    void openExportScreen(VelmoraPreferences::Dictionary changes = {}) {
        auto preferences = installDefaults();
        for (auto it = changes.cbegin(); it != changes.cend(); ++it) {
            if (it.value().isNull()) {
                preferences.remove(it.key()); // no value at all
            } else {
                preferences.insert(it.key(), it.value());
            }
        }
        useDevice(QStringLiteral("6.1"), QStringLiteral("sms6.sql"), preferences);
        present({{{QStringLiteral("1")}}}, {{{QStringLiteral("2")}}});
    }

    // Row 4 of the export screen: the options screen in its navigation container.
    AdvancedOptionsViewController* openOptions() {
        if (!UserInput::selectRow(*screen->optionsTable(), IndexPath(0, 4))) {
            return nullptr;
        }
        container =
            std::dynamic_pointer_cast<NavigationController>(screen->presentedViewController());
        if (!container || container->viewControllers().empty()) {
            return nullptr;
        }
        return dynamic_cast<AdvancedOptionsViewController*>(
            container->viewControllers().front().get());
    }

    // A row of the options screen; the colour chooser it pushed, if any.
    ColorChoiceViewController* openRow(AdvancedOptionsViewController& options, int row) {
        const std::size_t before = container->viewControllers().size();
        if (!UserInput::selectRow(*options.optionsTableView(), IndexPath(0, row)) ||
            container->viewControllers().size() == before) {
            return nullptr;
        }
        return dynamic_cast<ColorChoiceViewController*>(container->topViewController().get());
    }

    // The container's back button, as a user leaves the colour chooser.
    bool goBack() {
        BarButton* back = container->navigationBar()->backButton();
        return back != nullptr && UserInput::tap(*back);
    }

    bool pressDone(AdvancedOptionsViewController& options) {
        auto done = options.navigationItem()->rightBarButtonItem();
        return done && UserInput::tapBarButton(*done) &&
               waitUntil([&] { return screen->presentedViewController() == nullptr; });
    }

    // Row 1 of the export screen: the date-range screen.
    TimeIntervalViewController* openDateRange() {
        if (!UserInput::selectRow(*screen->optionsTable(), IndexPath(0, 1))) {
            return nullptr;
        }
        return dynamic_cast<TimeIntervalViewController*>(screen->presentedViewController().get());
    }

    QString stored(const char* key) const {
        return VelmoraPreferences::sharedPreferences(QStringLiteral("Papyrant"))
            ->valueForKey(QString::fromLatin1(key));
    }
    // The preferences file as an independent reader decodes it.
    QJsonObject storedFile() const {
        return decodeArchiveWithPython(docs + QStringLiteral("/preferences.plist"));
    }

    std::shared_ptr<NavigationController> container;
};
