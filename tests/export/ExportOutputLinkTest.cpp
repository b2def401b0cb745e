#include "tests/common/OutsideLinks.h"
#include "tests/export/ExportScreenFixture.h"

namespace {
QString s(const char* text) {
    return QString::fromUtf8(text);
}

// Enough SMS in the group conversation of the generation-6 fixture (handle 4) for a few pages.
const char* const kPagesOfSms =
    "WITH RECURSIVE n(i) AS (SELECT 1 UNION ALL SELECT i + 1 FROM n WHERE i < 80) "
    "INSERT INTO message (guid, text, handle_id, service, date, is_read) "
    "SELECT 'page-' || i, 'Message number ' || i, 4, 'SMS', 400005000 + i, 1 FROM n;";
} // namespace

// Links placed where the export writes its files (to a file, a folder and nowhere, all outside
// the data folder) are replaced by real files; nothing outside is written, emptied or created.
TEST_F(ExportScreenFixture, LinksWhereTheOutputGoesAreReplacedAndTheirTargetsLeftAlone) {
    for (const bool mixed : {false, true}) {
        SCOPED_TRACE(mixed ? "mixed" : "streaming");
        // A page per file, so the run writes more than one numbered file.
        useDevice(s("6.1"), s("sms6.sql"), {{s("zipCompress"), s("1")}, {s("maxPages"), s("0")}});
        execute(kPagesOfSms);
        present({{{s("1")}, {s("4")}}}, {{{s("2")}}});
        if (mixed) {
            ASSERT_TRUE(UserInput::toggle(*screen->mixChronologicallySwitch()));
        }
        // Opening the screen clears earlier exports; the links come after, as a hostile peer's
        // would.
        OutsideLinks links(
            sandbox->root() + s("/outside"), docs,
            {s("message-0.pdf"), s("message-1.pdf"), s("message-2.pdf"), s("message.zip")});
        ASSERT_TRUE(links.placed());
        ASSERT_TRUE(generate());

        EXPECT_TRUE(links.targetsUntouched());
        ASSERT_GE(screen->generatedPDFs(), 2);
        for (qint64 n = 0; n < screen->generatedPDFs(); ++n) {
            EXPECT_TRUE(OutsideLinks::isRegularFile(pdf(int(n)))) << n;
        }
        EXPECT_TRUE(OutsideLinks::isRegularFile(zip()));
        EXPECT_FALSE(PdfInspection::text(pdf(0)).isEmpty());
        QFile archive(zip());
        ASSERT_TRUE(archive.open(QIODevice::ReadOnly));
        EXPECT_TRUE(archive.readAll().contains("message-1.pdf"));
        TearDown();
    }
}
