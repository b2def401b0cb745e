/*
 * Checks that each of the four Helvetica names resolves to a family beginning "Nimbus Sans", with
 * bold and italic following the name and the size given.
 */
#include "platform/text/FontCatalog.h"

#include <QFontInfo>
#include <gtest/gtest.h>

TEST(FontCatalog, HelveticaNamesResolveToTheMetricCloneWithTheirStyles) {
    struct Case {
        const char* name;
        bool bold;
        bool italic;
    };
    for (const Case& c :
         {Case{"Helvetica", false, false}, Case{"Helvetica-Bold", true, false},
          Case{"Helvetica-Oblique", false, true}, Case{"Helvetica-BoldOblique", true, true}}) {
        const QFont font = FontCatalog::fontWithName(QString::fromLatin1(c.name), 10);
        // QFontInfo reports the font actually matched, not the one requested.
        const QFontInfo info(font);
        EXPECT_TRUE(info.family().startsWith(QLatin1String("Nimbus Sans"))) << c.name;
        EXPECT_EQ(info.bold(), c.bold) << c.name;
        EXPECT_EQ(info.italic(), c.italic) << c.name;
        EXPECT_DOUBLE_EQ(font.pointSizeF(), 10.0);
    }
}
