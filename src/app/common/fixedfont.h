#pragma once
// A fixed-pitch font for the views that lay out columns: the terminal, the
// listings, the controller's screen and reports when its own face is missing.

#include <QFont>

namespace corvane::app {

// The system's fixed-pitch font when it really is one; else the first
// installed family the font database calls fixed-pitch, the common
// monospaced families first. Checked with QFontInfo, as fontconfig may map
// the system's choice onto a proportional face. pointSize -1 keeps the
// system's size.
QFont FixedPitchFont(int pointSize = -1);

} // namespace corvane::app
