/*
 * Checks the bytes that PdfDictionary and PdfArray build for each kind of value, for nested
 * dictionaries and arrays, and for appending another dictionary's entries.
 */
#include "platform/pdf/PdfDictionary.h"

#include "platform/pdf/PdfArray.h"

#include <gtest/gtest.h>

// Files written before the builder are the reference: every kind of value sits after its key
// with a blank only where PDF needs one, so the bytes a page or font object gets stay the same.
TEST(PdfDictionary, WritesEachKindOfValueAsTheFilesHaveAlwaysHeldIt) {
    // Entries appear in the order they were added, and a name value follows its key with no blank.
    // Numbers round to three decimals, so 1.2345 gives 1.235, and whole values drop the point.
    // Strings escape parentheses, backslashes and carriage returns. spacedArray differs from array
    // only by the blank after its key, as /W shows.
    const struct {
        PdfDictionary dictionary;
        const char* written;
    } cases[] = {
        {PdfDictionary(), "<<>>"},
        {PdfDictionary().name("Type", "Page").reference("Parent", 2).integer("Count", -3),
         "<</Type/Page/Parent 2 0 R/Count -3>>"},
        {PdfDictionary().number("ca", 0.5).number("CA", 1).number("x", 1.2345),
         "<</ca 0.5/CA 1/x 1.235>>"},
        {PdfDictionary().boolean("I", true).boolean("J", false).name("CS", "DeviceRGB"),
         "<</I true/J false/CS/DeviceRGB>>"},
        {PdfDictionary().string("Registry", "Adobe").string("Odd", "a(b)c\\\r").integer("S", 0),
         "<</Registry(Adobe)/Odd(a\\(b\\)c\\\\\\r)/S 0>>"},
        {PdfDictionary()
             .array("MediaBox", PdfArray().integer(0).integer(0).number(612).number(792.5))
             .array("Kids", PdfArray().reference(3).reference(15))
             .array("Empty", PdfArray()),
         "<</MediaBox[0 0 612 792.5]/Kids[3 0 R 15 0 R]/Empty[]>>"},
        {PdfDictionary()
             .reference("FontDescriptor", 7)
             .spacedArray("W", PdfArray()
                                   .integer(3)
                                   .array(PdfArray().number(556).number(278.5))
                                   .integer(10)
                                   .array(PdfArray().number(500))),
         "<</FontDescriptor 7 0 R/W [3[556 278.5]10[500]]>>"},
        {PdfDictionary()
             .dictionary("Font", PdfDictionary().reference("F3", 3).reference("F9", 9))
             .dictionary("ExtGState",
                         PdfDictionary().dictionary("G1", PdfDictionary().number("ca", 0.25)))
             .dictionary("Empty", PdfDictionary()),
         "<</Font<</F3 3 0 R/F9 9 0 R>>/ExtGState<</G1<</ca 0.25>>>>/Empty<<>>>>"},
    };
    // An empty dictionary or array writes only its brackets, as the Empty entries show.
    for (const auto& c : cases) {
        EXPECT_EQ(c.dictionary.bytes(), QByteArray(c.written));
    }
}

TEST(PdfDictionary, TakesAnotherDictionarysEntriesAfterItsOwn) {
    PdfDictionary head;
    head.integer("Length", 12).name("Filter", "FlateDecode");
    // entriesOf returns the dictionary so the calls chain. Length1 lands after the two existing
    // entries, and an empty dictionary appends nothing.
    head.entriesOf(PdfDictionary().integer("Length1", 40)).entriesOf(PdfDictionary());
    EXPECT_EQ(head.bytes(), QByteArray("<</Length 12/Filter/FlateDecode/Length1 40>>"));
    // isEmpty looks at the entries only; head holds three after the appends.
    EXPECT_TRUE(PdfDictionary().isEmpty());
    EXPECT_FALSE(head.isEmpty());
}
