/*
 * Drives the options and date-range screens with simulated taps, generates a PDF, and checks what
 * reached it. It checks which extra SMS rows fall inside the chosen day range. It also renders the
 * first page to an image to check the ink colour of the sent and received bodies. The fixture
 * opens the export screen with fresh-install preferences. Each test closes the screen it presented
 * and waits for it to be dismissed before generate() runs. The second test repeats the range check
 * with the process time zone moved ten hours east.
 */
#include "platform/foundation/LocalTime.h"
#include "platform/ui/DatePicker.h"
#include "platform/ui/Switch.h"
#include "platform/ui/TextField.h"
#include "platform/ui/Toolbar.h"
#include "tests/export/OptionsScreenFixture.h"

#include <QImage>
#include <QTemporaryDir>

namespace {
// Shorthand for a QString built from a UTF-8 literal, used for every expected text below.
QString s(const char* text) {
    return QString::fromUtf8(text);
}

// SMS of the first conversation around the range 2013-09-03 to 2013-09-05 (the fixture's own
// are on 2013-09-04): minutes inside and outside its first and last midnight, and days away.
const char* const kOtherDays =
    "INSERT INTO message (ROWID, guid, text, handle_id, service, date, is_from_me, is_read, "
    "is_sent) VALUES "
    "(901, 'E-901', 'Early received', 1, 'SMS', 399740800, 0, 1, 0), "
    "(902, 'E-902', 'Early sent', 1, 'SMS', 399740900, 1, 1, 1), "
    "(903, 'E-903', 'Late received', 1, 'SMS', 400259200, 0, 1, 0), "
    "(904, 'E-904', 'Late sent', 1, 'SMS', 400259300, 1, 1, 1), "
    "(905, 'E-905', 'Before the first day', 1, 'SMS', 399858600, 0, 1, 0), "
    "(906, 'E-906', 'First day just begun', 1, 'SMS', 399861000, 0, 1, 0), "
    "(907, 'E-907', 'Last day nearly over', 1, 'SMS', 400117800, 0, 1, 0), "
    "(908, 'E-908', 'After the last day', 1, 'SMS', 400119000, 0, 1, 0); "
    "INSERT INTO chat_message_join VALUES (1, 901), (1, 902), (1, 903), (1, 904), (1, 905), "
    "(1, 906), (1, 907), (1, 908);";

// The colour of the darkest pixel inside a word's box on a page rendered at 72 dpi: the ink of
// the word's letters.
QColor inkOf(const QImage& page, const PdfInspection::Word& word) {
    // Starts from white, so any darker pixel replaces it; a box that lies wholly off the page
    // returns white.
    QColor ink(Qt::white);
    for (int y = int(word.yMin); y <= int(word.yMax) && y < page.height(); ++y) {
        for (int x = int(word.xMin); x <= int(word.xMax) && x < page.width(); ++x) {
            const QColor c = page.pixelColor(x, y);
            // Keeping only the lowest lightness picks the fully inked core of a glyph rather than
            // an anti-aliased edge blended with the white paper.
            if (c.lightness() < ink.lightness()) {
                ink = c;
            }
        }
    }
    return ink;
}
} // namespace

TEST_F(OptionsScreenFixture, BlueSentSmsAndADateRangeReachThePdf) {
    openExportScreen();
    // Rows are inserted after the export screen is open but before Generate, so the run reads them
    // with the fixture's rows.
    execute(kOtherDays);

    // Other options -> sent SMS colour -> Blue -> back -> Done.
    AdvancedOptionsViewController* options = openOptions();
    ASSERT_NE(options, nullptr);
    // Row 3 of the options screen pushes the chooser whose choice is stored under smssentcolor,
    // the key checked after Done.
    ColorChoiceViewController* chooser = openRow(*options, 3);
    ASSERT_NE(chooser, nullptr);
    // Row 2 of the colour table is the choice that stores "0 0 1", as the check below confirms.
    ASSERT_TRUE(UserInput::selectRow(*chooser->colorTable(), IndexPath(0, 2)));
    ASSERT_TRUE(goBack());
    // Pressing Done is only valid once the chooser is popped and the options screen is alone in
    // the container again.
    ASSERT_TRUE(waitUntil([&] { return container->viewControllers().size() == 1; }));
    ASSERT_TRUE(pressDone(*options));
    EXPECT_EQ(stored("smssentcolor"), s("0 0 1"));

    // Date range 2013-09-03 to 2013-09-05, chosen in the picker.
    TimeIntervalViewController* range = openDateRange();
    ASSERT_NE(range, nullptr);
    // The switch must be on for the dates to restrict the export; the first pick goes to the from
    // date, and tapping the to field moves the picker there.
    ASSERT_TRUE(UserInput::toggle(*range->dateSelectorSwitch()));
    ASSERT_TRUE(UserInput::pickDate(*range->datePickerView(), QDate(2013, 9, 3)));
    ASSERT_TRUE(UserInput::tap(*range->toTextField()));
    ASSERT_TRUE(UserInput::pickDate(*range->datePickerView(), QDate(2013, 9, 5)));
    // Its first item ends editing of the to date; the second test ends it with Return instead.
    auto* toolbar = static_cast<Toolbar*>(window->inputAccessoryView());
    ASSERT_NE(toolbar, nullptr);
    ASSERT_TRUE(UserInput::tapBarButton(*toolbar->items().front()));
    // The left bar button closes the date-range screen, and the wait makes sure it is gone before
    // the screen's date state is read.
    ASSERT_TRUE(UserInput::tapBarButton(*range->titleBarView()->topItem()->leftBarButtonItem()));
    ASSERT_TRUE(waitUntil([&] { return screen->presentedViewController() == nullptr; }));
    ASSERT_TRUE(screen->dateSelectorIsOn());

    ASSERT_TRUE(generate());
    // Containment is tested per whole extracted line, so each body must come out as a line of its
    // own.
    const QStringList lines = PdfInspection::lines(pdf(0));
    // Whole days, whatever the time of day the picker carried.
    for (const char* inside :
         {"SMS received", "SMS sent", "First day just begun", "Last day nearly over"}) {
        // Streaming the literal names the failing body in the test output.
        EXPECT_TRUE(lines.contains(s(inside))) << inside;
    }
    for (const char* outside : {"Early received", "Early sent", "Late received", "Late sent",
                                "Before the first day", "After the last day"}) {
        EXPECT_FALSE(lines.contains(s(outside))) << outside;
    }

    // The sent bodies are drawn in blue, the received ones in black.
    QTemporaryDir dir;
    ASSERT_TRUE(dir.isValid());
    const QString prefix = dir.filePath(s("page"));
    // Only page 1 is rendered (-f 1 -l 1) at 72 dpi, the scale of the word boxes, so box
    // coordinates index pixels directly; -singlefile writes prefix.png with no page suffix.
    PdfInspection::run(s("pdftoppm"), {s("-r"), s("72"), s("-f"), s("1"), s("-l"), s("1"),
                                       s("-png"), s("-singlefile"), pdf(0), prefix});
    const QImage page(prefix + s(".png"));
    ASSERT_FALSE(page.isNull());
    const auto words = PdfInspection::words(pdf(0));
    int checked = 0;
    // i + 1 < size keeps the look-ahead at the following word inside the list.
    for (std::size_t i = 0; i + 1 < words.size(); ++i) {
        // Only page-1 words match the rendered image; the "SMS" word of each body is the one
        // sampled.
        if (words[i].page != 1 || words[i].text != s("SMS")) {
            continue;
        }
        const QString next = words[i + 1].text;
        if (next != s("sent") && next != s("received")) {
            continue;
        }
        const QColor ink = inkOf(page, words[i]);
        // Sent ink must be clearly blue with little red; received ink must have little blue,
        // matching the default "0 0 0".
        if (next == s("sent")) {
            EXPECT_GT(ink.blue(), 150) << ink.name().toStdString();
            EXPECT_LT(ink.red(), 90) << ink.name().toStdString();
        } else {
            EXPECT_LT(ink.blue(), 90) << ink.name().toStdString();
        }
        ++checked;
    }
    // Two sampled bodies are required, so finding none cannot let the colour checks pass without
    // running.
    EXPECT_EQ(checked, 2);
}

TEST_F(OptionsScreenFixture, DateRangeCountsWholeLocalDaysEastOfUtc) {
    openExportScreen();
    // Ten hours ahead of UTC (POSIX writes the offset the other way round), for this test only.
    struct ZoneGuard {
        // TZ is saved before the constructor changes it, and the destructor puts it back even when
        // an ASSERT leaves the test early.
        QByteArray saved = qgetenv("TZ");
        ZoneGuard() { set("UTC-10"); }
        ~ZoneGuard() { set(saved); }
        static void set(const QByteArray& zone) {
            qputenv("TZ", zone);
            // tzset makes the C library reread TZ; LocalTime is then reset with a
            // default-constructed zone.
            tzset();
            LocalTime::setTimeZone(QTimeZone());
        }
    } zone;
    // Minutes around the local midnights of 2013-09-03 and 2013-09-06, stored in UTC.
    const qint64 ahead = 36000;
    // Each stamp is the first test's value moved 36000 s (10 h) earlier, so the same local minute
    // falls in this zone; e.g. %1 becomes 399858600 - 36000 = 399822600.
    const QString sql =
        QStringLiteral(
            "INSERT INTO message (ROWID, guid, text, handle_id, service, date, is_from_me, "
            "is_read, is_sent) VALUES "
            "(905, 'E-905', 'Before the first day', 1, 'SMS', %1, 0, 1, 0), "
            "(906, 'E-906', 'First day just begun', 1, 'SMS', %2, 0, 1, 0), "
            "(907, 'E-907', 'Last day nearly over', 1, 'SMS', %3, 0, 1, 0), "
            "(908, 'E-908', 'After the last day', 1, 'SMS', %4, 0, 1, 0); "
            "INSERT INTO chat_message_join VALUES (1, 905), (1, 906), (1, 907), (1, 908);")
            .arg(399858600 - ahead)
            .arg(399861000 - ahead)
            .arg(400117800 - ahead)
            .arg(400119000 - ahead);
    execute(sql.toUtf8().constData());

    TimeIntervalViewController* range = openDateRange();
    ASSERT_NE(range, nullptr);
    ASSERT_TRUE(UserInput::toggle(*range->dateSelectorSwitch()));
    ASSERT_TRUE(UserInput::pickDate(*range->datePickerView(), QDate(2013, 9, 3)));
    ASSERT_TRUE(UserInput::tap(*range->toTextField()));
    ASSERT_TRUE(UserInput::pickDate(*range->datePickerView(), QDate(2013, 9, 5)));
    // Return on the to field ends editing, in place of the toolbar button the first test taps.
    ASSERT_TRUE(UserInput::pressKey(*range->toTextField(), Qt::Key_Return));
    ASSERT_TRUE(UserInput::tapBarButton(*range->titleBarView()->topItem()->leftBarButtonItem()));
    ASSERT_TRUE(waitUntil([&] { return screen->presentedViewController() == nullptr; }));

    ASSERT_TRUE(generate());
    const QStringList lines = PdfInspection::lines(pdf(0));
    for (const char* inside : {"SMS sent", "First day just begun", "Last day nearly over"}) {
        EXPECT_TRUE(lines.contains(s(inside))) << inside;
    }
    for (const char* outside : {"Before the first day", "After the last day"}) {
        EXPECT_FALSE(lines.contains(s(outside))) << outside;
    }
}
