#pragma once

#include <QColor>
#include <QtGlobal>
#include <cstdint>

// The export screen's members that the drawing uses and a run leaves behind. The worker's
// renderer draws with a copy of its own; the screen keeps the copy a run hands back to it.
struct ExportMembers {
    qint64 alreadyWritten = 0;
    qint64 tAlreadyWritten = 0;
    qint64 totalMessages = 0;
    qint64 extractionCounter = 0;
    qint64 generatedPDFs = 0;
    qint64 currentPage = 0;
    float size = 14.0f;
    std::int32_t textAlignment = 0;
    // An invalid colour is a cleared member.
    QColor smsRecColor;
    QColor smsSentColor;
    QColor iMsgRecColor;
    QColor iMsgSentColor;
};
