#include "platform/contacts/ContactAddressMatcher.h"

#include <gtest/gtest.h>

TEST(ContactAddressMatcher, TellsOneNumberFromAnotherInAnyForm) {
    const struct {
        const char* stored;
        const char* address;
        const char* region; // as the phone recorded it for the address
        bool matches;
    } cases[] = {
        // National and international forms of one number, trunk prefix or not.
        {"033 41 402 86", "+261334140286", "mg", true},
        {"033 41 402 86", "+261334140286", "", true},
        {"334140286", "+261334140286", "", true},
        {"+261 33 41 402 86", "033 41 402 86", "", true},
        {"333 1234567", "+39 333-1234567", "", true},
        {"06 5551234", "+39065551234", "it", true},
        {"8 (912) 345-67-89", "+79123456789", "ru", true},
        {"(919) 579-0479", "+19195790479", "us", true},
        {"(555) 123-4567", "5551234567", "", true},
        {"0612345678", "612345678", "", true},
        {"0612345678", "612345678", "fr", true},
        {"+44\u00a020\u00a07946\u00a00958", "+442079460958", "gb", true},
        // The same digits in other countries.
        {"+33612345678", "+44612345678", "", false},
        {"0612345678", "+44612345678", "fr", false},
        {"3331234567", "+393331234567", "us", false},
        // Short codes name only themselves.
        {"112", "112", "", true},
        {"112", "+39 112", "it", true},
        {"112", "+49 30 112 555", "", false},
        {"4411", "14411", "us", false},
        // Numbers that only share their last digits.
        {"1234567", "+393331234567", "", false},
        {"234567", "+393331234567", "it", false},
        {"333 1234567", "+39 334 1234567", "", false},
        {"+1 650 253 0000", "+1 651 253 0000", "", false},
        // E-mail addresses whole, ignoring case; never against a number.
        {"a@b.example", "A@B.EXAMPLE", "", true},
        {"bob-jones+sms@example.com", "bob-jones+sms@example.com", "", true},
        {"a@b.example", "a@b.examplex", "", false},
        {"3331234567", "a3331234567@x.example", "", false},
        {"a3331234567@x.example", "3331234567", "", false},
        // Senders that are no number.
        {"bngrc", "BNGRC", "", true},
        {"bngrc", "bngr", "", false},
        {"", "", "", false},
    };
    for (const auto& c : cases) {
        const QString stored = QString::fromUtf8(c.stored);
        const QString address = QString::fromUtf8(c.address);
        const QString region = QString::fromUtf8(c.region);
        EXPECT_EQ(ContactAddressMatcher::sameAddress(stored, address, region), c.matches)
            << c.stored << " / " << c.address << " in '" << c.region << "'";
        const ContactAddressMatcher matcher({QStringLiteral("+1 202 555 0100"), stored});
        EXPECT_EQ(matcher.matches(address, region),
                  c.matches ? QList<qsizetype>{1} : QList<qsizetype>{})
            << c.stored << " / " << c.address << " in the list";
    }
}

// Every stored address that names the number comes back, in stored order.
TEST(ContactAddressMatcher, AnswersEveryMatchInStoredOrder) {
    const ContactAddressMatcher matcher({QStringLiteral("+261 33 41 402 86"),
                                         QStringLiteral("andrea@example.mg"),
                                         QStringLiteral("034 00 000 00"),
                                         QStringLiteral("0334140286"),
                                         QStringLiteral("33 41 402 86")});
    EXPECT_EQ(matcher.matches(QStringLiteral("+261334140286")), (QList<qsizetype>{0, 3, 4}));
    EXPECT_EQ(matcher.matches(QStringLiteral("0334140286"), QStringLiteral("MG")),
              (QList<qsizetype>{0, 3, 4}));
    // Without a recorded region a national number is read in the other number's country.
    EXPECT_EQ(matcher.matches(QStringLiteral("+33334140286")), (QList<qsizetype>{3, 4}));
    EXPECT_TRUE(matcher.matches(QStringLiteral("+33334140286"), QStringLiteral("mg")).isEmpty());
    EXPECT_FALSE(matcher.mayMatch(QStringLiteral("+261 34 99 999 99")));
}
