#pragma once

#include <QByteArray>
#include <QSizeF>
#include <QString>
#include <future>
#include <map>
#include <memory>
#include <vector>

class QFile;
class QImage;
class PdfEmbeddedFont;
class PdfObjectWriter;
using hb_face_t = struct hb_face_t;

// The file part of a PDF being written: its numbered objects, the pages as they are finished,
// the pictures, fonts and graphics states the pages share, and at the end the fonts' subsets,
// the page tree, the catalogue, the cross-reference table and the trailer. The drawing thread
// adds to it; once its last page is added, finish() may run on any one thread.
class PdfDocument {
public:
    // Creates (or replaces) the file at path, under a temporary name beside it until it is
    // written whole, and writes the header. Null when the file cannot be created.
    static std::unique_ptr<PdfDocument> create(const QString& path);
    ~PdfDocument();
    PdfDocument(const PdfDocument&) = delete;
    PdfDocument& operator=(const PdfDocument&) = delete;

    const QString& path() const { return path_; }

    // Takes a finished page: its operators (deflated by whoever made the future) and the
    // resources dictionary it names. Its objects are written once the next object is, so a file
    // is the same as if every page had been written at once.
    void addPage(const QSizeF& size, bool translucent, const QByteArray& resources,
                 std::future<QByteArray> deflatedContents);
    // Writes the picture's object and gives its number; translucent tells whether any of its
    // pixels is.
    int addImage(const QImage& image, bool* translucent);
    // Writes a JPEG picture as its own data; 0 when its data cannot be placed as it is.
    int addJpeg(const QByteArray& jpeg);
    // The file's font for a face, known by key (its file and index): one per face, whichever
    // thread's font map the face came from.
    PdfEmbeddedFont& font(hb_face_t* face, const QByteArray& key);
    // The file's graphics state for fill and stroke alpha (in thousandths), numbered from 1.
    int alphaState(int fill, int stroke);

    // Writes the rest of the file, closes it and puts it in place under its name; gives why it
    // could not be written whole, or nothing.
    QString finish();
    // Closes the file unfinished and removes it; gives the reason it was not written.
    QString drop();

private:
    struct PendingPage {
        std::future<QByteArray> deflated; // the page's operators
        int contents = 0;
        int page = 0;
        int resources = 0;
        QByteArray newResources; // written with the page when no page before used the same
        QSizeF size;
        bool translucent = false;
    };

    PdfDocument(const QString& path, std::unique_ptr<QFile> file,
                std::unique_ptr<PdfObjectWriter> writer);
    void writePendingPage();

    QString path_;
    std::unique_ptr<QFile> file_;
    std::unique_ptr<PdfObjectWriter> writer_;
    int catalog_ = 0;
    int pageTree_ = 0;
    PendingPage pending_;
    std::vector<int> pages_;
    // Resource dictionaries written so far, shared by pages that name the same things.
    std::map<QByteArray, int> resourceObjects_;
    std::vector<std::unique_ptr<PdfEmbeddedFont>> fonts_;
    std::map<QByteArray, PdfEmbeddedFont*> fontsByFile_;
    std::map<std::pair<int, int>, int> alphaStates_; // (fill, stroke) in thousandths -> index
};
