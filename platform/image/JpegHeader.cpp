#include "platform/image/JpegHeader.h"

JpegHeader JpegHeader::read(const QByteArray& data) {
    JpegHeader header;
    const auto* bytes = reinterpret_cast<const unsigned char*>(data.constData());
    const qsizetype length = data.size();
    if (length < 4 || bytes[0] != 0xFF || bytes[1] != 0xD8) {
        return header;
    }
    qsizetype at = 2;
    while (at + 4 <= length) {
        if (bytes[at] != 0xFF) {
            return JpegHeader();
        }
        const unsigned char marker = bytes[at + 1];
        if (marker == 0xFF) {
            ++at; // fill byte
            continue;
        }
        if (marker == 0xD8 || marker == 0x01 || (marker >= 0xD0 && marker <= 0xD7)) {
            at += 2; // markers without a segment
            continue;
        }
        const int segment = (bytes[at + 2] << 8) | bytes[at + 3];
        if (segment < 2 || at + 2 + segment > length) {
            return JpegHeader();
        }
        const unsigned char* body = bytes + at + 4;
        if (marker == 0xEE && segment >= 7 &&
            QByteArray(reinterpret_cast<const char*>(body), 5) == QByteArrayLiteral("Adobe")) {
            header.adobe = true;
        }
        // Frame headers: every start-of-frame marker but the ones for tables and arithmetic
        // conditioning (C4, C8, CC).
        if (marker >= 0xC0 && marker <= 0xCF && marker != 0xC4 && marker != 0xC8 &&
            marker != 0xCC) {
            if (segment < 8 || body[0] != 8) {
                return JpegHeader(); // only 8-bit samples are drawn as they are
            }
            header.size = QSize((body[3] << 8) | body[4], (body[1] << 8) | body[2]);
            header.components = body[5];
            return header;
        }
        if (marker == 0xD9 || marker == 0xDA) {
            return JpegHeader(); // the picture data begins before any frame header
        }
        at += 2 + segment;
    }
    return JpegHeader();
}
