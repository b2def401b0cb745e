/* The floor an export's CPU is weighed against: a plain C program that reads the rows a
 * streaming export reads from a generation-6 message database (each conversation's count, its
 * address, its messages with their date text and, per message, its attachment listing) and
 * writes them as raw PDF text, a header line and a body line per message, each page's content
 * deflated with zlib. No layout (a body is one line however long), no font embedding (the
 * standard Helvetica), no pictures.
 *
 * plain_pdf_floor DATABASE OUTPUT.pdf
 *
 * Prints the messages written, the output's size and the process's CPU seconds. */
#include <sqlite3.h>
#include <stdarg.h>
#include <stdio.h>
#include <stdlib.h>
#include <string.h>
#include <time.h>
#include <zlib.h>

enum { kLinesPerPage = 64 };

typedef struct {
    char* data;
    size_t size;
    size_t capacity;
} Buffer;

static void reserve(Buffer* b, size_t more) {
    if (b->size + more <= b->capacity) {
        return;
    }
    size_t capacity = b->capacity ? b->capacity : 4096;
    while (capacity < b->size + more) {
        capacity *= 2;
    }
    char* grown = realloc(b->data, capacity);
    if (!grown) {
        fprintf(stderr, "out of memory\n");
        exit(1);
    }
    b->data = grown;
    b->capacity = capacity;
}

static void append(Buffer* b, const char* text, size_t length) {
    reserve(b, length);
    memcpy(b->data + b->size, text, length);
    b->size += length;
}

static void appendText(Buffer* b, const char* text) {
    append(b, text, strlen(text));
}

/* A PDF string of the bytes as they are; brackets and backslashes escaped, controls blanked. */
static void appendString(Buffer* b, const unsigned char* text, int length) {
    reserve(b, (size_t)length * 2 + 2);
    b->data[b->size++] = '(';
    for (int i = 0; i < length; ++i) {
        unsigned char c = text[i];
        if (c == '(' || c == ')' || c == '\\') {
            b->data[b->size++] = '\\';
        } else if (c < 32) {
            c = ' ';
        }
        b->data[b->size++] = (char)c;
    }
    b->data[b->size++] = ')';
}

typedef struct {
    FILE* out;
    long offset;
    long* objects; /* file offset of each object, by number */
    int objectCount;
    int objectCapacity;
    int* pages; /* object numbers of the pages */
    int pageCount;
    int pageCapacity;
    Buffer content;
    Buffer packed;
    z_stream deflater;
    int lines;
} Pdf;

static void emit(Pdf* pdf, const char* data, size_t length) {
    fwrite(data, 1, length, pdf->out);
    pdf->offset += (long)length;
}

static int beginObject(Pdf* pdf) {
    if (pdf->objectCount + 1 >= pdf->objectCapacity) {
        pdf->objectCapacity = pdf->objectCapacity ? pdf->objectCapacity * 2 : 1024;
        pdf->objects = realloc(pdf->objects, sizeof(long) * (size_t)pdf->objectCapacity);
    }
    const int number = ++pdf->objectCount;
    pdf->objects[number] = pdf->offset;
    return number;
}

__attribute__((format(printf, 2, 3))) static void emitf(Pdf* pdf, const char* format, ...) {
    char text[200];
    va_list values;
    va_start(values, format);
    const int length = vsnprintf(text, sizeof text, format, values);
    va_end(values);
    emit(pdf, text, (size_t)length);
}

static void beginPage(Pdf* pdf) {
    pdf->content.size = 0;
    pdf->lines = 0;
    appendText(&pdf->content, "BT /F1 9 Tf 11 TL 6 786 Td\n");
}

static void endPage(Pdf* pdf) {
    appendText(&pdf->content, "ET\n");
    /* One deflate state for every page: setting up a new one per page costs more than the
     * page's text. */
    pdf->packed.size = 0;
    reserve(&pdf->packed, deflateBound(&pdf->deflater, (uLong)pdf->content.size));
    deflateReset(&pdf->deflater);
    pdf->deflater.next_in = (Bytef*)pdf->content.data;
    pdf->deflater.avail_in = (uInt)pdf->content.size;
    pdf->deflater.next_out = (Bytef*)pdf->packed.data;
    pdf->deflater.avail_out = (uInt)pdf->packed.capacity;
    deflate(&pdf->deflater, Z_FINISH);
    const uLongf packedSize = pdf->deflater.total_out;
    const int stream = beginObject(pdf);
    emitf(pdf, "%d 0 obj\n<< /Length %d /Filter /FlateDecode >>\nstream\n", stream,
          (int)packedSize);
    emit(pdf, pdf->packed.data, packedSize);
    emit(pdf, "\nendstream\nendobj\n", 18);
    const int page = beginObject(pdf);
    emitf(pdf, "%d 0 obj\n<< /Type /Page /Parent 2 0 R /Contents %d 0 R >>\nendobj\n", page,
          stream);
    if (pdf->pageCount == pdf->pageCapacity) {
        pdf->pageCapacity = pdf->pageCapacity ? pdf->pageCapacity * 2 : 256;
        pdf->pages = realloc(pdf->pages, sizeof(int) * (size_t)pdf->pageCapacity);
    }
    pdf->pages[pdf->pageCount++] = page;
}

static void line(Pdf* pdf, const unsigned char* text, int length) {
    if (pdf->lines == kLinesPerPage) {
        endPage(pdf);
        beginPage(pdf);
    }
    appendString(&pdf->content, text, length);
    appendText(&pdf->content, "'\n");
    ++pdf->lines;
}

static int openPdf(Pdf* pdf, const char* path) {
    memset(pdf, 0, sizeof *pdf);
    pdf->out = fopen(path, "wb");
    if (!pdf->out) {
        return 0;
    }
    if (deflateInit(&pdf->deflater, Z_DEFAULT_COMPRESSION) != Z_OK) {
        return 0;
    }
    emit(pdf, "%PDF-1.4\n", 9);
    /* 1 the catalogue, 2 the page tree (written last), 3 the font. */
    beginObject(pdf);
    emit(pdf, "1 0 obj\n<< /Type /Catalog /Pages 2 0 R >>\nendobj\n", 49);
    ++pdf->objectCount;
    const int font = beginObject(pdf);
    emitf(pdf, "%d 0 obj\n<< /Type /Font /Subtype /Type1 /BaseFont /Helvetica >>\nendobj\n", font);
    beginPage(pdf);
    return 1;
}

static void closePdf(Pdf* pdf) {
    endPage(pdf);
    pdf->objects[2] = pdf->offset;
    emitf(pdf, "2 0 obj\n<< /Type /Pages /Count %d /MediaBox [0 0 612 792] "
               "/Resources << /Font << /F1 3 0 R >> >> /Kids [",
          pdf->pageCount);
    for (int i = 0; i < pdf->pageCount; ++i) {
        emitf(pdf, "%d 0 R ", pdf->pages[i]);
    }
    emit(pdf, "] >>\nendobj\n", 12);
    const long xref = pdf->offset;
    emitf(pdf, "xref\n0 %d\n0000000000 65535 f \n", pdf->objectCount + 1);
    for (int i = 1; i <= pdf->objectCount; ++i) {
        char entry[24];
        snprintf(entry, sizeof entry, "%010ld 00000 n \n", pdf->objects[i]);
        emit(pdf, entry, 20);
    }
    emitf(pdf, "trailer\n<< /Size %d /Root 1 0 R >>\nstartxref\n", pdf->objectCount + 1);
    fprintf(pdf->out, "%ld\n%%%%EOF\n", xref);
    fclose(pdf->out);
    deflateEnd(&pdf->deflater);
}

static sqlite3_stmt* prepare(sqlite3* db, const char* sql) {
    sqlite3_stmt* statement = NULL;
    if (sqlite3_prepare_v2(db, sql, -1, &statement, NULL) != SQLITE_OK) {
        fprintf(stderr, "%s: %s\n", sql, sqlite3_errmsg(db));
        exit(1);
    }
    return statement;
}

static double cpuSeconds(void) {
    struct timespec now;
    clock_gettime(CLOCK_PROCESS_CPUTIME_ID, &now);
    return (double)now.tv_sec + (double)now.tv_nsec / 1e9;
}

int main(int argc, char** argv) {
    if (argc != 3) {
        fprintf(stderr, "usage: %s DATABASE OUTPUT.pdf\n", argv[0]);
        return 2;
    }
    const double start = cpuSeconds();
    sqlite3* db = NULL;
    if (sqlite3_open_v2(argv[1], &db, SQLITE_OPEN_READONLY, NULL) != SQLITE_OK) {
        fprintf(stderr, "cannot open %s\n", argv[1]);
        return 1;
    }
    Pdf pdf;
    if (!openPdf(&pdf, argv[2])) {
        fprintf(stderr, "cannot write %s\n", argv[2]);
        return 1;
    }
    /* SMS conversations first, then iMessage ones, as an export of every conversation. */
    sqlite3_stmt* handles = prepare(db, "SELECT ROWID FROM handle ORDER BY service LIKE "
                                        "'iMessage', ROWID");
    sqlite3_stmt* count = prepare(db, "SELECT count(*) FROM message WHERE handle_id=?");
    sqlite3_stmt* address = prepare(db, "SELECT id FROM handle WHERE ROWID=?");
    sqlite3_stmt* messages = prepare(
        db, "SELECT text,datetime(date+978307200,'unixepoch','localtime'),is_read,is_sent,rowid "
            "FROM message WHERE handle_id=? ORDER BY date ASC");
    sqlite3_stmt* attachments = prepare(
        db, "SELECT filename,mime_type FROM message_attachment_join JOIN attachment ON "
            "attachment.ROWID=message_attachment_join.attachment_id WHERE "
            "message_attachment_join.message_id=?");
    long long total = 0;
    long long written = 0;
    int* ids = NULL;
    int idCount = 0;
    int idCapacity = 0;
    while (sqlite3_step(handles) == SQLITE_ROW) {
        if (idCount == idCapacity) {
            idCapacity = idCapacity ? idCapacity * 2 : 256;
            ids = realloc(ids, sizeof(int) * (size_t)idCapacity);
        }
        ids[idCount++] = sqlite3_column_int(handles, 0);
    }
    for (int i = 0; i < idCount; ++i) {
        sqlite3_bind_int(count, 1, ids[i]);
        if (sqlite3_step(count) == SQLITE_ROW) {
            total += sqlite3_column_int64(count, 0);
        }
        sqlite3_reset(count);
    }
    Buffer header = {0};
    for (int i = 0; i < idCount; ++i) {
        char name[256] = "";
        sqlite3_bind_int(address, 1, ids[i]);
        if (sqlite3_step(address) == SQLITE_ROW && sqlite3_column_text(address, 0)) {
            snprintf(name, sizeof name, "%s", (const char*)sqlite3_column_text(address, 0));
        }
        sqlite3_reset(address);
        sqlite3_bind_int(messages, 1, ids[i]);
        int first = 1;
        while (sqlite3_step(messages) == SQLITE_ROW) {
            if (first) {
                header.size = 0;
                appendText(&header, "=== CONVERSATION WITH ");
                appendText(&header, name);
                appendText(&header, " ===");
                line(&pdf, (const unsigned char*)header.data, (int)header.size);
                first = 0;
            }
            const unsigned char* text = sqlite3_column_text(messages, 0);
            const int textLength = sqlite3_column_bytes(messages, 0);
            const unsigned char* date = sqlite3_column_text(messages, 1);
            header.size = 0;
            appendText(&header, sqlite3_column_int(messages, 3) ? "SENT " : "RECEIVED ");
            appendText(&header, date ? (const char*)date : "");
            appendText(&header, sqlite3_column_int(messages, 3) ? " TO:" : " FROM:");
            appendText(&header, name);
            line(&pdf, (const unsigned char*)header.data, (int)header.size);
            line(&pdf, text ? text : (const unsigned char*)" ", text ? textLength : 1);
            sqlite3_bind_int64(attachments, 1, sqlite3_column_int64(messages, 4));
            while (sqlite3_step(attachments) == SQLITE_ROW) {
                const unsigned char* file = sqlite3_column_text(attachments, 0);
                if (file) {
                    line(&pdf, file, sqlite3_column_bytes(attachments, 0));
                }
            }
            sqlite3_reset(attachments);
            ++written;
        }
        sqlite3_reset(messages);
    }
    closePdf(&pdf);
    sqlite3_stmt* statements[] = {handles, count, address, messages, attachments};
    for (size_t i = 0; i < sizeof statements / sizeof statements[0]; ++i) {
        sqlite3_finalize(statements[i]);
    }
    sqlite3_close(db);
    const double cpu = cpuSeconds() - start;
    FILE* check = fopen(argv[2], "rb");
    long bytes = 0;
    if (check) {
        fseek(check, 0, SEEK_END);
        bytes = ftell(check);
        fclose(check);
    }
    printf("messages counted            %lld\n", total);
    printf("messages written            %lld (%d pages, %ld bytes)\n", written, pdf.pageCount,
           bytes);
    printf("floor CPU time              %.3f s\n", cpu);
    free(ids);
    free(header.data);
    free(pdf.content.data);
    free(pdf.packed.data);
    free(pdf.objects);
    free(pdf.pages);
    return 0;
}
