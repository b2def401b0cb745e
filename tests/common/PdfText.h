#pragma once

#include <QImage>
#include <QProcess>
#include <QRegularExpression>
#include <QString>
#include <QStringList>
#include <QTemporaryDir>
#include <algorithm>
#include <vector>

// Reads generated PDF files back through poppler's command-line tools, so tests check what a
// reader of the file sees: the text in reading order, word positions, pages and pictures.
namespace PdfInspection {

inline QString run(const QString& program, const QStringList& arguments) {
    QProcess process;
    process.start(program, arguments);
    if (!process.waitForFinished(30000) || process.exitCode() != 0) {
        return QString();
    }
    return QString::fromUtf8(process.readAllStandardOutput());
}

// The text of one page (1-based), or of every page when page is 0; pages end with a form feed.
inline QString text(const QString& pdfPath, int page = 0) {
    QStringList arguments;
    if (page > 0) {
        arguments << QStringLiteral("-f") << QString::number(page) << QStringLiteral("-l")
                  << QString::number(page);
    }
    arguments << pdfPath << QStringLiteral("-");
    return run(QStringLiteral("pdftotext"), arguments);
}

// The text of every page as a second reader (mupdf) extracts it: in the order the file holds
// it, which for right-to-left text is reading order, where pdftotext guesses the order of
// right-to-left glyphs from their places.
inline QString textInFileOrder(const QString& pdfPath) {
    return run(QStringLiteral("mutool"),
               {QStringLiteral("draw"), QStringLiteral("-q"), QStringLiteral("-F"),
                QStringLiteral("txt"), QStringLiteral("-o"), QStringLiteral("-"), pdfPath});
}

// The text of every page as pdf.js, a browser's viewer, extracts it for search and copy; empty
// when node or the pdf.js the install step brings is missing.
inline QString textByPdfJs(const QString& pdfPath) {
    return run(QStringLiteral("node"),
               {QStringLiteral(PAPYRANT_SOURCE_DIR "/tests/readers/pdfjs-text.mjs"), pdfPath});
}

// Lines of text() without empty ones and form feeds.
inline QStringList lines(const QString& pdfPath, int page = 0) {
    QStringList result;
    for (QString line : text(pdfPath, page).split(u'\n')) {
        line.remove(u'\f');
        if (!line.trimmed().isEmpty()) {
            result << line.trimmed();
        }
    }
    return result;
}

inline int pageCount(const QString& pdfPath) {
    const QString info = run(QStringLiteral("pdfinfo"), {pdfPath});
    const auto match = QRegularExpression(QStringLiteral("Pages:\\s+(\\d+)")).match(info);
    return match.hasMatch() ? match.captured(1).toInt() : -1;
}

inline QString pageSize(const QString& pdfPath) {
    const QString info = run(QStringLiteral("pdfinfo"), {pdfPath});
    const auto match =
        QRegularExpression(QStringLiteral("Page size:\\s+([^\\n]*) pts")).match(info);
    return match.hasMatch() ? match.captured(1).trimmed() : QString();
}

struct Word {
    QString text;
    double xMin = 0, yMin = 0, xMax = 0, yMax = 0;
    int page = 0;
};

// Every word with its box in points (origin top left), pages counted from 1.
inline std::vector<Word> words(const QString& pdfPath) {
    const QString html =
        run(QStringLiteral("pdftotext"), {QStringLiteral("-bbox"), pdfPath, QStringLiteral("-")});
    std::vector<Word> result;
    int page = 0;
    static const QRegularExpression token(
        QStringLiteral("<page |<word xMin=\"([0-9.]+)\" yMin=\"([0-9.]+)\" xMax=\"([0-9.]+)\" "
                       "yMax=\"([0-9.]+)\">([^<]*)</word>"));
    auto it = token.globalMatch(html);
    while (it.hasNext()) {
        const auto match = it.next();
        if (match.captured(0).startsWith(QLatin1String("<page"))) {
            ++page;
            continue;
        }
        QString word = match.captured(5);
        word.replace(QLatin1String("&amp;"), QLatin1String("&"));
        word.replace(QLatin1String("&lt;"), QLatin1String("<"));
        word.replace(QLatin1String("&gt;"), QLatin1String(">"));
        word.replace(QLatin1String("&quot;"), QLatin1String("\""));
        result.push_back(Word{word, match.captured(1).toDouble(), match.captured(2).toDouble(),
                              match.captured(3).toDouble(), match.captured(4).toDouble(), page});
    }
    return result;
}

// Number of pictures placed in the file (pdfimages -list rows).
inline int imageCount(const QString& pdfPath) {
    const QStringList rows =
        run(QStringLiteral("pdfimages"), {QStringLiteral("-list"), pdfPath}).split(u'\n');
    int count = 0;
    for (const QString& row : rows) {
        if (QRegularExpression(QStringLiteral("^\\s*\\d+\\s+\\d+\\s+image"))
                .match(row)
                .hasMatch()) {
            ++count;
        }
    }
    return count;
}

// The fonts the file uses, as pdffonts lists them: one row each, name first, then type.
inline QStringList fonts(const QString& pdfPath) {
    QStringList rows = run(QStringLiteral("pdffonts"), {pdfPath}).split(u'\n');
    QStringList result;
    for (qsizetype i = 2; i < rows.size(); ++i) {
        if (!rows[i].trimmed().isEmpty()) {
            result << rows[i].simplified();
        }
    }
    return result;
}

// One page rendered in grey at one pixel per point; null when it cannot be rendered.
inline QImage renderedPage(const QString& pdfPath, int page) {
    QTemporaryDir dir;
    const QString stem = dir.path() + QStringLiteral("/page");
    run(QStringLiteral("pdftoppm"),
        {QStringLiteral("-gray"), QStringLiteral("-r"), QStringLiteral("72"), QStringLiteral("-f"),
         QString::number(page), QStringLiteral("-l"), QString::number(page),
         QStringLiteral("-singlefile"), pdfPath, stem});
    return QImage(stem + QStringLiteral(".pgm"));
}

// Pixels darker than mid grey inside a rectangle of a rendered page (points, origin top left).
inline int inkIn(const QImage& page, double x, double y, double width, double height) {
    int ink = 0;
    for (int py = std::max(0, int(y)); py < std::min(page.height(), int(y + height)); ++py) {
        for (int px = std::max(0, int(x)); px < std::min(page.width(), int(x + width)); ++px) {
            ink += qGray(page.pixel(px, py)) < 128 ? 1 : 0;
        }
    }
    return ink;
}

// Text as a reader copies it, for comparing with what was drawn: the direction marks a
// right-to-left line comes back with removed, every run of blanks and line breaks one blank,
// and compatibility forms (a joined lam-alef read as its presentation form) as what they stand for.
inline QString comparable(QString text) {
    text = text.normalized(QString::NormalizationForm_KC);
    static const QRegularExpression marks(
        QStringLiteral("[\\x{200E}\\x{200F}\\x{202A}-\\x{202E}\\x{2066}-\\x{2069}\\f]"));
    text.remove(marks);
    return text.simplified();
}

} // namespace PdfInspection
