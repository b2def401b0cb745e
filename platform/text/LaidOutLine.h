#pragma once

#include "platform/text/GlyphRun.h"

#include <QtGlobal>
#include <vector>

// One line of a laid-out window of text, before alignment: where it starts in the window's UTF-8
// text, its runs in reading order and the edges of its drawn content (trailing blanks left out)
// from the line's left edge.
struct LaidOutLine {
    int startIndex = 0;
    std::vector<GlyphRun> runs;
    qreal left = 0;
    qreal right = 0;
};
