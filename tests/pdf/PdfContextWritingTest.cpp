#include "platform/pdf/PdfContext.h"
#include "platform/text/FontCatalog.h"
#include "platform/text/TextLayout.h"
#include "tests/common/FileSizeLimit.h"
#include "tests/common/PdfText.h"
#include "tests/common/TestSandbox.h"

#include <QBuffer>
#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QImageWriter>
#include <QRegularExpression>
#include <gtest/gtest.h>
#include <mutex>
#include <set>
#include <thread>
#include <zlib.h>

// The file the context writes, read back as a viewer and a text extractor see it.
namespace {
QFont body() {
    return FontCatalog::systemFontOfSize(14);
}

// Every deflated stream of the file, inflated and joined.
QByteArray inflatedStreams(const QString& path) {
    QFile file(path);
    if (!file.open(QIODevice::ReadOnly)) {
        return QByteArray();
    }
    const QByteArray data = file.readAll();
    QByteArray all;
    static const QRegularExpression stream(QStringLiteral("/Length (\\d+)/Filter/FlateDecode"));
    const QString latin = QString::fromLatin1(data);
    for (auto it = stream.globalMatch(latin); it.hasNext();) {
        const auto match = it.next();
        const qsizetype start = data.indexOf("stream\n", match.capturedEnd()) + 7;
        const auto length = match.captured(1).toLongLong();
        QByteArray out(1 << 22, Qt::Uninitialized);
        uLongf size = static_cast<uLongf>(out.size());
        if (uncompress(reinterpret_cast<Bytef*>(out.data()), &size,
                       reinterpret_cast<const Bytef*>(data.constData() + start),
                       static_cast<uLong>(length)) == Z_OK) {
            all += out.left(static_cast<qsizetype>(size));
        }
    }
    return all;
}

// What poppler complains about while rendering the file; empty for a sound file.
QString rendererComplaints(const QString& path) {
    QProcess process;
    process.start(QStringLiteral("pdftoppm"),
                  {QStringLiteral("-r"), QStringLiteral("10"), path, QStringLiteral("/dev/null")});
    process.waitForFinished(30000);
    return QString::fromUtf8(process.readAllStandardError());
}

// The colour at a point (in page points) of page 1 rendered at one pixel per point.
QColor colourAt(const QString& path, QPointF at) {
    QTemporaryDir dir;
    const QString stem = dir.path() + QStringLiteral("/page");
    PdfInspection::run(QStringLiteral("pdftoppm"), {QStringLiteral("-r"), QStringLiteral("72"),
                                                    QStringLiteral("-singlefile"), path, stem});
    return QImage(stem + QStringLiteral(".ppm")).pixelColor(at.toPoint());
}

void expectColour(const QColor& actual, const QColor& expected, const char* what,
                  int tolerance = 6) {
    EXPECT_NEAR(actual.red(), expected.red(), tolerance) << what;
    EXPECT_NEAR(actual.green(), expected.green(), tolerance) << what;
    EXPECT_NEAR(actual.blue(), expected.blue(), tolerance) << what;
}

QByteArray jpeg(const QImage& image) {
    QByteArray data;
    QBuffer buffer(&data);
    buffer.open(QIODevice::WriteOnly);
    QImageWriter(&buffer, "jpeg").write(image);
    return data;
}

class PdfContextWriting : public ::testing::Test {
protected:
    QString path(const char* name) const {
        return sandbox.home() + u'/' + QString::fromLatin1(name);
    }

    TestSandbox sandbox;
    PdfContext context;
};
} // namespace

TEST_F(PdfContextWriting, GlyphsStandingForDifferentTextsReadBackAsDrawnInEveryPlace) {
    // The man's glyph stands for the man alone and, with its joiner, for the first part of a
    // family; the flag is two letter glyphs; the last line is a right-to-left word and digits.
    const QStringList texts{
        QStringLiteral("\U0001F468 and \U0001F468\u200D\U0001F469\u200D\U0001F467 then "
                       "\U0001F468"),
        QStringLiteral("\U0001F1EE\U0001F1F9 \U00020BB7\u91CE\u5BB6 caf\u00E9"),
        QStringLiteral("\u05E9\u05DC\u05D5\u05DD 42"),
    };
    const QString file = path("readback.pdf");
    ASSERT_TRUE(context.begin(file));
    context.beginPage();
    qreal y = 40;
    for (const QString& text : texts) {
        context.drawText(text, QRectF(6, y, 600, 20), body());
        y += 20;
    }
    context.end();

    const QStringList lines = PdfInspection::lines(file);
    ASSERT_EQ(lines.size(), 3);
    EXPECT_EQ(lines[0], texts[0]);
    EXPECT_EQ(lines[1], texts[1]);
    EXPECT_TRUE(PdfInspection::textInFileOrder(file).split(u'\n').contains(texts[2]));
    EXPECT_EQ(rendererComplaints(file), QString());
}

TEST_F(PdfContextWriting, ALineOfOneFontIsOneShowOperatorAndASecondFileStartsAfresh) {
    const QString first = path("first.pdf");
    ASSERT_TRUE(context.begin(first));
    context.beginPage();
    context.drawText(QStringLiteral("One line of plain text, written as a single run"),
                     QRectF(6, 40, 600, 20), body());
    const QString second = path("second.pdf");
    // Beginning another file ends the first; fonts and pictures of the first are not carried.
    ASSERT_TRUE(context.begin(second));
    context.beginPage();
    context.drawText(QStringLiteral("Second file"), QRectF(6, 40, 600, 20), body());
    context.beginPage(QRectF(0, 0, 300, 400));
    context.drawText(QStringLiteral("Small page"), QRectF(6, 40, 290, 20), body());
    context.end();

    EXPECT_EQ(inflatedStreams(first).count("TJ"), 1);
    EXPECT_EQ(PdfInspection::lines(first),
              QStringList{QStringLiteral("One line of plain text, written as a single run")});
    EXPECT_EQ(PdfInspection::lines(second, 1), QStringList{QStringLiteral("Second file")});
    EXPECT_EQ(PdfInspection::lines(second, 2), QStringList{QStringLiteral("Small page")});
    EXPECT_EQ(PdfInspection::fonts(second).size(), 1);
    EXPECT_EQ(rendererComplaints(first), QString());
    EXPECT_EQ(rendererComplaints(second), QString());
}

TEST_F(PdfContextWriting, TranslucentColoursAndPicturesAreBlendedOverThePage) {
    QImage translucent(20, 20, QImage::Format_ARGB32);
    translucent.fill(QColor(255, 0, 0, 128));
    QImage colour(30, 30, QImage::Format_RGB32);
    colour.fill(QColor(20, 160, 40));
    QImage grey(30, 30, QImage::Format_Grayscale8);
    grey.fill(100);
    const QByteArray colourJpeg = jpeg(colour);

    const QString file = path("colours.pdf");
    ASSERT_TRUE(context.begin(file));
    context.beginPage();
    context.setFillColor(QColor(0, 0, 255, 128));
    context.fillRect(QRectF(10, 10, 40, 40));
    context.setFillColor(Qt::black);
    context.drawImage(translucent, QRectF(60, 10, 40, 40));
    context.drawJpeg(colourJpeg, QRectF(110, 10, 40, 40));
    context.drawJpeg(jpeg(grey), QRectF(160, 10, 40, 40));
    // Data that cannot be placed as it is falls back to the decoded picture.
    context.drawJpeg(QByteArray("not a picture"), colour, QRectF(210, 10, 40, 40));
    context.fillRect(QRectF(260, 10, 40, 40));
    // A CMYK JPEG as photo editors write it (an Adobe marker, values stored inverted).
    QFile cmyk(TestSandbox::fixture(QStringLiteral("cmyk.jpg")));
    ASSERT_TRUE(cmyk.open(QIODevice::ReadOnly));
    context.drawJpeg(cmyk.readAll(), QRectF(310, 10, 40, 40));
    context.end();

    expectColour(colourAt(file, {30, 30}), QColor(127, 127, 255), "half-transparent blue");
    expectColour(colourAt(file, {80, 30}), QColor(255, 127, 127), "half-transparent picture");
    expectColour(colourAt(file, {130, 30}), QColor(20, 160, 40), "colour JPEG");
    expectColour(colourAt(file, {180, 30}), QColor(100, 100, 100), "grey JPEG");
    expectColour(colourAt(file, {230, 30}), QColor(20, 160, 40), "decoded fallback");
    expectColour(colourAt(file, {280, 30}), Qt::black, "opaque again after translucent ones");
    expectColour(colourAt(file, {55, 30}), Qt::white, "between the pictures");
    // Viewers turn CMYK into RGB each their own way; the fixture's colour is rgb(200, 30, 40).
    expectColour(colourAt(file, {330, 30}), QColor(200, 30, 40), "CMYK JPEG", 20);

    QFile written(file);
    ASSERT_TRUE(written.open(QIODevice::ReadOnly));
    EXPECT_TRUE(written.readAll().contains(colourJpeg)); // passed through, not re-encoded
    EXPECT_EQ(PdfInspection::imageCount(file), 5);       // the transparency mask is listed apart
    EXPECT_EQ(rendererComplaints(file), QString());
}

namespace {
// Twelve pages of text in three scripts with translucent and JPEG pictures on some of them.
void drawSample(PdfContext& context) {
    QImage picture(40, 30, QImage::Format_ARGB32);
    picture.fill(QColor(10, 200, 90, 200));
    for (int page = 0; page < 12; ++page) {
        context.beginPage();
        context.drawText(QStringLiteral("Page %1 \u00E9\u4F60 \U0001F600").arg(page),
                         QRectF(6, 40, 600, 20), body());
        if (page % 3 == 1) {
            context.drawImage(picture, QRectF(6, 80, 40, 30));
            context.drawJpeg(jpeg(picture), QRectF(60, 80, 40, 30));
        }
    }
}

QByteArray contents(const QString& path) {
    QFile file(path);
    return file.open(QIODevice::ReadOnly) ? file.readAll() : QByteArray();
}
} // namespace

TEST_F(PdfContextWriting, TheSameDrawingGivesTheSameFileByteForByte) {
    // Pages are compressed beside the drawing; what reaches the file must not depend on timing.
    auto draw = [&](const QString& file) {
        EXPECT_TRUE(context.begin(file));
        drawSample(context);
        EXPECT_TRUE(context.end());
        return contents(file);
    };
    const QByteArray first = draw(path("once.pdf"));
    EXPECT_EQ(draw(path("again.pdf")), first);
    EXPECT_EQ(PdfInspection::pageCount(path("once.pdf")), 12);
    EXPECT_EQ(rendererComplaints(path("once.pdf")), QString());
}

TEST_F(PdfContextWriting, FilesEndedInTheBackgroundAreWholeWhenToldAndTheSameBytes) {
    ASSERT_TRUE(context.begin(path("once.pdf")));
    drawSample(context);
    ASSERT_TRUE(context.end());
    const QByteArray expected = contents(path("once.pdf"));

    // Each file is told once, in the order ended, and is complete by then; the next one is
    // drawn meanwhile.
    std::mutex lock;
    QStringList told;
    QList<QByteArray> seen;
    for (const char* name : {"a.pdf", "b.pdf", "c.pdf"}) {
        ASSERT_TRUE(context.begin(path(name)));
        drawSample(context);
        context.endInBackground([&](const QString& file, const QString& error) {
            const QByteArray bytes = contents(file);
            std::lock_guard guard(lock);
            told << QFileInfo(file).fileName() + (error.isEmpty() ? QString() : u' ' + error);
            seen << bytes;
        });
        EXPECT_FALSE(context.isOpen());
    }
    context.waitForFiles();
    EXPECT_EQ(told, (QStringList{QStringLiteral("a.pdf"), QStringLiteral("b.pdf"),
                                 QStringLiteral("c.pdf")}));
    ASSERT_EQ(seen.size(), 3);
    for (const QByteArray& bytes : seen) {
        EXPECT_TRUE(bytes == expected);
    }
}

// A disk that fills up may only show when the last bytes leave the buffer at the end: the end
// must say so, whichever way the file is ended.
TEST_F(PdfContextWriting, AFileThatCannotBeWrittenWholeIsReportedAtItsEnd) {
    const FileSizeLimit full(4096);
    ASSERT_TRUE(context.begin(path("full.pdf")));
    drawSample(context);
    EXPECT_FALSE(context.end());

    ASSERT_TRUE(context.begin(path("full-too.pdf")));
    drawSample(context);
    QString error;
    context.endInBackground([&](const QString&, const QString& why) { error = why; });
    context.waitForFiles();
    EXPECT_FALSE(error.isEmpty());
}

// A reader (a delivery, a viewer, the next export) never finds half a file under its name:
// the file shows up there whole or not at all, and nothing of it is left beside it otherwise.
TEST_F(PdfContextWriting, AFileAppearsUnderItsNameOnlyOnceWrittenWhole) {
    const auto entries = [&] {
        return QDir(sandbox.home())
            .entryList(QDir::Files | QDir::Hidden | QDir::NoDotAndDotDot, QDir::Name);
    };
    ASSERT_TRUE(context.begin(path("whole.pdf")));
    drawSample(context);
    context.beginPage();
    EXPECT_EQ(entries(), QStringList{QStringLiteral(".whole.pdf.part")});
    ASSERT_TRUE(context.end());
    EXPECT_EQ(entries(), QStringList{QStringLiteral("whole.pdf")});
    EXPECT_TRUE(rendererComplaints(path("whole.pdf")).isEmpty());

    ASSERT_TRUE(context.begin(path("dropped.pdf")));
    drawSample(context);
    context.discard();
    context.waitForFiles();
    EXPECT_EQ(entries(), QStringList{QStringLiteral("whole.pdf")});

    {
        const FileSizeLimit full(4096);
        ASSERT_TRUE(context.begin(path("full.pdf")));
        drawSample(context);
        EXPECT_FALSE(context.end());
    }
    EXPECT_EQ(entries(), QStringList{QStringLiteral("whole.pdf")});
}

TEST_F(PdfContextWriting, TextLaidOutOnAnotherThreadSharesTheFontFileWithThisThreads) {
    // Each thread lays text out with fonts of its own; the file embeds each font file once.
    std::unique_ptr<TextLayout> elsewhere;
    std::thread([&] {
        elsewhere = std::make_unique<TextLayout>(QStringLiteral("laid out elsewhere"), body(), 600);
    }).join();
    const TextLayout here(QStringLiteral("laid out here"), body(), 600);
    const QString file = path("threads.pdf");
    ASSERT_TRUE(context.begin(file));
    context.beginPage();
    context.drawTextLayout(*elsewhere, QPointF(6, 40), 0, 1);
    context.drawTextLayout(here, QPointF(6, 60), 0, 1);
    context.end();
    EXPECT_EQ(PdfInspection::lines(file),
              (QStringList{QStringLiteral("laid out elsewhere"), QStringLiteral("laid out here")}));
    EXPECT_EQ(PdfInspection::fonts(file).size(), 1);
}

namespace {
// Names of fonts, pictures and graphics states (F7, I12, G1) in a piece of a PDF file.
std::set<QString> resourceNames(const QByteArray& text) {
    static const QRegularExpression name(QStringLiteral("/([FIG]\\d+)\\b"));
    std::set<QString> names;
    for (auto it = name.globalMatch(QString::fromLatin1(text)); it.hasNext();) {
        names.insert(it.next().captured(1));
    }
    return names;
}

QByteArray inflated(const QByteArray& data) {
    QByteArray out(1 << 22, Qt::Uninitialized);
    uLongf size = static_cast<uLongf>(out.size());
    if (uncompress(reinterpret_cast<Bytef*>(out.data()), &size,
                   reinterpret_cast<const Bytef*>(data.constData()),
                   static_cast<uLong>(data.size())) != Z_OK) {
        return QByteArray();
    }
    return out.left(static_cast<qsizetype>(size));
}
} // namespace

TEST_F(PdfContextWriting, EachPageNamesOnlyTheFontsPicturesAndStatesItDraws) {
    // Two hundred pictures over thirty pages (every third page has none), text in one of two
    // scripts, a translucent fill on every fifth page.
    QImage picture(8, 8, QImage::Format_RGB32);
    const QString file = path("pictures.pdf");
    ASSERT_TRUE(context.begin(file));
    for (int page = 0; page < 30; ++page) {
        context.beginPage();
        context.drawText(page % 2 ? QStringLiteral("Page %1").arg(page) : QStringLiteral("\u4F60"),
                         QRectF(6, 40, 600, 20), body());
        for (int i = 0; i < (page % 3 == 2 ? 0 : 10); ++i) {
            picture.fill(QColor(page * 8, i * 20, 100));
            context.drawImage(picture, QRectF(6 + i * 20, 80, 8, 8));
        }
        if (page % 5 == 0) {
            context.setFillColor(QColor(0, 0, 255, 100));
            context.fillRect(QRectF(10, 200, 40, 40));
            context.setFillColor(Qt::black);
        }
    }
    ASSERT_TRUE(context.end());

    const QByteArray data = contents(file);
    std::map<int, QByteArray> objects;
    int written = 0;
    static const QRegularExpression object(QStringLiteral("(?:^|\\n)(\\d+) 0 obj\\n"));
    const QString latin = QString::fromLatin1(data);
    for (auto it = object.globalMatch(latin); it.hasNext();) {
        const auto match = it.next();
        const qsizetype end = data.indexOf("endobj", match.capturedEnd());
        ++written;
        objects[match.captured(1).toInt()] =
            data.mid(match.capturedEnd(), end - match.capturedEnd());
    }
    EXPECT_EQ(written, static_cast<int>(objects.size())); // each object once
    static const QRegularExpression page(
        QStringLiteral("/Type/Page/.*/Resources (\\d+) 0 R/Contents (\\d+) 0 R"));
    int pages = 0;
    for (const auto& [number, body] : objects) {
        const auto match = page.match(QString::fromLatin1(body));
        if (!match.hasMatch()) {
            continue;
        }
        SCOPED_TRACE(number);
        ++pages;
        const QByteArray& stream = objects[match.captured(2).toInt()];
        const qsizetype start = stream.indexOf("stream\n") + 7;
        const QByteArray drawing =
            inflated(stream.mid(start, stream.lastIndexOf("\nendstream") - start));
        ASSERT_FALSE(drawing.isEmpty());
        const std::set<QString> used = resourceNames(drawing);
        EXPECT_EQ(resourceNames(objects[match.captured(1).toInt()]), used);
        EXPECT_EQ(std::count_if(used.begin(), used.end(),
                                [](const QString& name) { return name.startsWith(u'I'); }),
                  drawing.contains(" Do") ? 10 : 0);
    }
    EXPECT_EQ(pages, 30);
    EXPECT_EQ(PdfInspection::imageCount(file), 200);
    EXPECT_EQ(rendererComplaints(file), QString());
}
