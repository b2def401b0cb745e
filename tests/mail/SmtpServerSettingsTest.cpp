/*
 * Writes INI text to the platform settings file inside a test sandbox and checks which [smtp]
 * sections SmtpServerSettings::fromPlatformSettings accepts, with the port and TLS mode it
 * derives.
 */
#include "platform/mail/SmtpServerSettings.h"

#include "platform/foundation/PlatformSettings.h"
#include "tests/common/TestSandbox.h"

#include <QFile>
#include <gtest/gtest.h>

namespace {
// Truncates and rewrites the file for each case, so keys never carry over between cases.
void writeSettings(const QByteArray& ini) {
    QFile file(PlatformSettings::filePath());
    ASSERT_TRUE(file.open(QIODevice::WriteOnly | QIODevice::Truncate));
    file.write(ini);
}
} // namespace

TEST(SmtpServerSettings, IsConfiguredOnlyWithAUsableHostAndSender) {
    TestSandbox sandbox;
    // Without a port, StartTls defaults to 587 and tls=tls to 465, and an explicit port overrides
    // both. An unknown tls word, port 99999, a host containing "/" or "?", or a sender with a
    // display name leaves the settings unconfigured.
    const struct {
        const char* ini;
        bool configured;
        int port;
        SmtpServerSettings::Tls tls;
    } cases[] = {
        {"", false, 0, {}},
        {"[smtp]\nhost=mail.example.com\n", false, 0, {}},
        {"[smtp]\nsender=me@example.com\n", false, 0, {}},
        {"[smtp]\nhost=mail.example.com\nsender=me@example.com\n", true, 587,
         SmtpServerSettings::Tls::StartTls},
        {"[smtp]\nhost=mail.example.com\nsender=me@example.com\ntls=tls\n", true, 465,
         SmtpServerSettings::Tls::Tls},
        {"[smtp]\nhost=127.0.0.1\nsender=me@example.com\ntls=none\nport=2525\n", true, 2525,
         SmtpServerSettings::Tls::None},
        {"[smtp]\nhost=mail.example.com\nsender=me@example.com\ntls=maybe\n", false, 0, {}},
        {"[smtp]\nhost=mail.example.com\nsender=me@example.com\nport=99999\n", false, 0, {}},
        {"[smtp]\nhost=\"evil.com/x?\"\nsender=me@example.com\n", false, 0, {}},
        {"[smtp]\nhost=mail.example.com\nsender=\"Me <me@example.com>\"\n", false, 0, {}},
    };
    for (const auto& c : cases) {
        // SCOPED_TRACE prints the INI text with any failure, and ASSERT_EQ stops the loop at the
        // first wrong verdict.
        SCOPED_TRACE(c.ini);
        writeSettings(c.ini);
        const std::optional<SmtpServerSettings> settings =
            SmtpServerSettings::fromPlatformSettings();
        ASSERT_EQ(settings.has_value(), c.configured);
        if (settings) {
            EXPECT_EQ(settings->port, c.port);
            EXPECT_EQ(settings->tls, c.tls);
        }
    }
}
