/*
 * Checks AttachmentListDecoder::decode against archives given as hex text. Each result holds an
 * optional list of identifiers and an error text. The tests pin three outcomes: a list with a null
 * error; no list with a null error, for an empty blob or an archive holding some other object; and
 * no list with a non-empty error, for damaged input.
 */
#include "engine/AttachmentListDecoder.h"

#include <gtest/gtest.h>

namespace {

// Archives written by scripts/typedstream-array.py (the same bytes as the sms5 fixture) and a
// lone NSString archive.
const char* const kTwoGuids =
    "040B73747265616D747970656481E803840140848484074E534172726179008484084E534F626A656374008584"
    "01690292848484084E53537472696E67019484012B2441314232433344342D303030302D343030302D38303030"
    "2D30303030303030303030304186928496972441314232433344342D303030302D343030302D383030302D3030"
    "303030303030303030428686";
const char* const kMutableOne =
    "040B73747265616D747970656481E8038401408484840E4E534D757461626C654172726179008484074E534172"
    "726179008484084E534F626A656374008584016901928484840F4E534D757461626C65537472696E6701848408"
    "4E53537472696E67019584012B2441314232433344342D303030302D343030302D383030302D30303030303030"
    "30303030438686";
const char* const kLoneString = "040B73747265616D747970656481E803840140848484084E53537472696E6701"
                                "8484084E534F626A656374008584012B0361626386";

// Turns a hex literal into the raw archive bytes the decoder reads.
QByteArray hex(const char* text) {
    return QByteArray::fromHex(QByteArray(text));
}

} // namespace

TEST(AttachmentListDecoder, ReadsArraysOfStringsInOrder) {
    const auto two = AttachmentListDecoder::decode(hex(kTwoGuids));
    ASSERT_TRUE(two.guids.has_value());
    EXPECT_TRUE(two.error.isNull());
    // Comparing whole QStringLists checks the element order as well as the content.
    EXPECT_EQ(*two.guids, (QStringList{QStringLiteral("A1B2C3D4-0000-4000-8000-00000000000A"),
                                       QStringLiteral("A1B2C3D4-0000-4000-8000-00000000000B")}));

    const auto mutableOne = AttachmentListDecoder::decode(hex(kMutableOne));
    ASSERT_TRUE(mutableOne.guids.has_value());
    EXPECT_EQ(*mutableOne.guids,
              QStringList{QStringLiteral("A1B2C3D4-0000-4000-8000-00000000000C")});
}

// The error must be null here, not merely empty, so that this case stays apart from the damaged
// ones below.
TEST(AttachmentListDecoder, NoListWithoutErrorForEmptyBlobOrOtherObject) {
    for (const QByteArray& blob : {QByteArray(), hex(kLoneString)}) {
        const auto result = AttachmentListDecoder::decode(blob);
        EXPECT_FALSE(result.guids.has_value());
        EXPECT_TRUE(result.error.isNull());
    }
}

TEST(AttachmentListDecoder, DamagedArchivesReportAnError) {
    const QByteArray whole = hex(kTwoGuids);
    const QList<QByteArray> damaged{
        whole.left(30),                                  // cut inside the class chain
        whole.left(whole.size() - 1),                    // missing the array's end
        QByteArray("not an archive at all"),             // foreign data
        QByteArray::fromHex("040B73747265616D74797065"), // header only, cut
    };
    for (const QByteArray& blob : damaged) {
        const auto result = AttachmentListDecoder::decode(blob);
        EXPECT_FALSE(result.guids.has_value());
        // isEmpty requires real message text; a null or empty error would fail here.
        EXPECT_FALSE(result.error.isEmpty());
    }
    // Every truncation of a valid archive fails cleanly.
    for (qsizetype n = 1; n < whole.size(); ++n) {
        // Each prefix length from 1 to size - 1 is tried, and only the absent list is required for
        // it. The streamed n names the failing length.
        EXPECT_FALSE(AttachmentListDecoder::decode(whole.left(n)).guids.has_value()) << n;
    }
}
