#pragma once

// Horizontal alignment of drawn text; the values are the phone's text alignment codes.
enum class LineAlignment : int { Left = 0, Center = 1, Right = 2 };
