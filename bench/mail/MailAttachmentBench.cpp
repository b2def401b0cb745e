// Streams a 50 MB attachment through the MIME producer, once from a file and once from bytes in
// memory, and prints the time and how much the peak resident size grew.
#include "platform/mail/MailMessageReader.h"

#include <QElapsedTimer>
#include <QFile>
#include <QTemporaryDir>
#include <cstdio>
#include <sys/resource.h>

namespace {
// 50 MiB, written below as fifty 1 MiB blocks of 'z', so the write loop runs exactly 50 times and
// the file holds exactly this many bytes.
constexpr qsizetype kAttachmentBytes = 50 * 1024 * 1024;

// ru_maxrss is the process's high-water mark and never falls, so report's difference shows only
// growth above the highest peak reached before; on Linux it is counted in kilobytes.
long peakResidentKiB() {
    rusage usage{};
    getrusage(RUSAGE_SELF, &usage);
    return usage.ru_maxrss;
}

// Pulls 16 KiB at a time until read returns zero or less; the total counts every byte the reader
// produces for the whole message.
qint64 drain(const MailMessage& message) {
    MailMessageReader reader(message);
    char buffer[16384]; // what libcurl asks for per read
    qint64 total = 0;
    qint64 n = 0;
    while ((n = reader.read(buffer, sizeof buffer)) > 0) {
        total += n;
    }
    return total;
}

void report(const char* label, long before, qint64 bytes, qint64 ms) {
    std::printf("%-28s %6lld ms  %9lld bytes out  peak RSS +%ld KiB\n", label,
                static_cast<long long>(ms), static_cast<long long>(bytes),
                peakResidentKiB() - before);
}
} // namespace

int main() {
    QTemporaryDir dir;
    const QString path = dir.path() + QStringLiteral("/message.zip");
    {
        QFile file(path);
        if (!file.open(QIODevice::WriteOnly)) {
            return 1;
        }
        QByteArray block(1024 * 1024, 'z');
        for (int i = 0; i < kAttachmentBytes / block.size(); ++i) {
            file.write(block);
        }
    }

    QElapsedTimer timer;
    // The first run streams the attachment from disk; the second loads all 50 MB with readAll
    // before its timer starts, so only its peak-RSS figure shows that in-memory copy.
    long before = peakResidentKiB();
    {
        MailMessage message;
        message.setSubject(QStringLiteral("Papyrant"));
        message.addAttachmentFile(path, QStringLiteral("application/zip"),
                                  QStringLiteral("message.zip"));
        // Started after the message is built, so only draining is timed.
        timer.start();
        const qint64 bytes = drain(message);
        report("50 MB attachment from file", before, bytes, timer.elapsed());
    }

    before = peakResidentKiB();
    {
        QFile file(path);
        if (!file.open(QIODevice::ReadOnly)) {
            return 1;
        }
        MailMessage message;
        message.setSubject(QStringLiteral("Papyrant"));
        message.addAttachmentData(file.readAll(), QStringLiteral("application/zip"),
                                  QStringLiteral("message.zip"));
        timer.start();
        const qint64 bytes = drain(message);
        report("50 MB attachment in memory", before, bytes, timer.elapsed());
    }
    return 0;
}
