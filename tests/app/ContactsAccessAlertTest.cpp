/*
 * Drives the contacts-access question end to end. After ContactsAccessAlert::install, a request on
 * an address book shows an alert, and the button pressed becomes both the completion's argument
 * and the stored authorization status. The second test shows that Escape leaves the status
 * undetermined. It also shows that the "contactsAccess" platform setting is read back as the
 * status, so editing the setting changes the answer without a prompt. Each test clears the prompt
 * hook with setAccessPrompt({}) at its end.
 */
#include "app/ContactsAccessAlert.h"

#include "platform/contacts/ABAddressBook.h"
#include "platform/foundation/FileManager.h"
#include "platform/foundation/PlatformSettings.h"
#include "tests/app/AppTestSupport.h"
#include "tests/common/UiTestHelpers.h"

#include <atomic>
#include <gtest/gtest.h>

TEST(ContactsAccessAlert, AsksInsideTheWindowAndTheAnswerIsRemembered) {
    // Each pass launches anew and expects to be asked again, which needs every launch to start
    // from an undetermined status.
    for (const bool allow : {true, false}) {
        LaunchedApp launched(QStringLiteral("6.1"));
        ContactsAccessAlert::install();
        const ABAddressBookRef book = ABAddressBook::create();
        ASSERT_NE(book, nullptr);
        // -1 means the completion has not run yet; it writes 1 for granted and 0 for refused, so
        // waitUntil can tell a refusal from silence.
        std::atomic<int> answer{-1};
        book->requestAccessWithCompletion(
            [&answer](bool granted, std::optional<QString>) { answer = granted ? 1 : 0; });

        ASSERT_TRUE(pressAlertButton(ABAddressBook::accessQuestion(),
                                     allow ? QStringLiteral("OK") : QStringLiteral("Don't Allow")));
        // Pressing the button does not by itself mean the completion has run, so the test waits
        // for the answer before checking it.
        ASSERT_TRUE(waitUntil([&] { return answer != -1; }));
        EXPECT_EQ(answer, allow ? 1 : 0);
        EXPECT_EQ(ABAddressBook::authorizationStatus(),
                  allow ? ABAuthorizationStatus::Authorized : ABAuthorizationStatus::Denied);

        // Asked once: a later request is answered without an alert.
        std::atomic<int> again{-1};
        book->requestAccessWithCompletion(
            [&again](bool granted, std::optional<QString>) { again = granted ? 1 : 0; });
        ASSERT_TRUE(waitUntil([&] { return again != -1; }));
        EXPECT_EQ(again, answer);
        EXPECT_TRUE(UserInput::visibleAlertTitles().isEmpty());
        // Clears the prompt hook so the next pass and later tests start without it.
        ABAddressBook::setAccessPrompt({});
    }
}

TEST(ContactsAccessAlert, EscapePutsTheQuestionOffAndTheSettingChangesTheAnswer) {
    LaunchedApp launched(QStringLiteral("7.1"));
    ContactsAccessAlert::install();
    const ABAddressBookRef book = ABAddressBook::create();
    ASSERT_NE(book, nullptr);
    // Counts completions only. Escape must not call one, so the count is 1 after the refusal and 2
    // after the OK.
    std::atomic<int> answers{0};
    const auto request = [&] {
        book->requestAccessWithCompletion([&answers](bool, std::optional<QString>) { ++answers; });
    };

    // Escape: no refusal is kept and nobody hears an answer; the next request asks again.
    request();
    ASSERT_TRUE(alertAppears(ABAddressBook::accessQuestion()));
    ASSERT_TRUE(UserInput::pressKeyInWindow(Qt::Key_Escape));
    ASSERT_TRUE(waitUntil([] { return UserInput::visibleAlertTitles().isEmpty(); }));
    // An undetermined status here is what lets the next request() show the alert again.
    EXPECT_EQ(ABAddressBook::authorizationStatus(), ABAuthorizationStatus::NotDetermined);
    request();
    ASSERT_TRUE(pressAlertButton(ABAddressBook::accessQuestion(), QStringLiteral("Don't Allow")));
    // The refusal is stored in the setting as "denied", the value the next step overwrites.
    ASSERT_TRUE(waitUntil([&] { return answers == 1; }));
    EXPECT_EQ(PlatformSettings::value(QStringLiteral("contactsAccess")).toString(),
              QStringLiteral("denied"));

    // The user edits the setting: "granted" grants at once, "ask" brings the question back.
    PlatformSettings::setValue(QStringLiteral("contactsAccess"), QStringLiteral("granted"));
    EXPECT_EQ(ABAddressBook::authorizationStatus(), ABAuthorizationStatus::Authorized);
    // A count above zero shows that the "granted" setting opens the book at once, with no request
    // made.
    EXPECT_GT(book->personCount(), 0);
    PlatformSettings::setValue(QStringLiteral("contactsAccess"), QStringLiteral("ask"));
    EXPECT_EQ(ABAddressBook::authorizationStatus(), ABAuthorizationStatus::NotDetermined);
    request();
    ASSERT_TRUE(pressAlertButton(ABAddressBook::accessQuestion(), QStringLiteral("OK")));
    ASSERT_TRUE(waitUntil([&] { return answers == 2; }));
    EXPECT_EQ(ABAddressBook::authorizationStatus(), ABAuthorizationStatus::Authorized);
    // OK writes "granted" back to the setting, the counterpart of "denied" above.
    EXPECT_EQ(PlatformSettings::value(QStringLiteral("contactsAccess")).toString(),
              QStringLiteral("granted"));
    ABAddressBook::setAccessPrompt({});
}
