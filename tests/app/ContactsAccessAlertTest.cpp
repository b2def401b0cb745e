#include "app/ContactsAccessAlert.h"

#include "platform/contacts/ABAddressBook.h"
#include "platform/foundation/FileManager.h"
#include "tests/app/AppTestSupport.h"
#include "tests/common/UiTestHelpers.h"

#include <atomic>
#include <gtest/gtest.h>

TEST(ContactsAccessAlert, AsksInsideTheWindowAndTheAnswerIsRemembered) {
    for (const bool allow : {true, false}) {
        LaunchedApp launched(QStringLiteral("6.1"));
        ContactsAccessAlert::install();
        const ABAddressBookRef book = ABAddressBook::create();
        ASSERT_NE(book, nullptr);
        std::atomic<int> answer{-1};
        book->requestAccessWithCompletion(
            [&answer](bool granted, std::optional<QString>) { answer = granted ? 1 : 0; });

        ASSERT_TRUE(pressAlertButton(ABAddressBook::accessQuestion(),
                                     allow ? QStringLiteral("OK") : QStringLiteral("Don't Allow")));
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
        ABAddressBook::setAccessPrompt({});
    }
}
