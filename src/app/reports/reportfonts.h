#pragma once
// The fonts of the layout designers. The controller faces come with the
// controller font file; where a face is not installed its stand-in is the
// system's fixed-pitch font at the same size (bold for the bold faces), so
// that the character cells still line up, and the stand-in is named.

#include <QFont>
#include <QString>
#include <QStringList>

namespace corvane::app {

struct DesignerFont {
    QFont font;
    QString face;     // the face asked for
    bool substituted; // the face is not installed: `font` is its stand-in
};

// A face at a point size; the stand-in when it is not installed.
DesignerFont ControllerFont(const QString& face, int pointSize, bool bold);

// The report designer's font by character set: 1 "HVD 866 Bold (DOS
// Cyrillic)", 2 "HVD 1251 Bold (Cyrillic)", 3 "HVD 1250 Bold (Central
// Europe)", 4 "HVD 1253 Bold (Greek)", otherwise "HVD Small" as the view
// opens and "HVD Bold" once the character set was changed.
DesignerFont ReportViewFont(int charSet, bool charSetChanged);
// The bold face of the list above for "Item Value:" ("HVD Bold" for set 0).
DesignerFont ItemValueFont(int charSet);

// The display fonts by index: 0 "Impact" 18 pt, 1 "HVD Small" 8, 2 "HVD Bold"
// 10, 3 "HVD 866 (DOS Cyrillic)" 8, 4 "HVD 866 Bold" 10.
inline constexpr int kDisplayFontFaces = 5;
DesignerFont DisplayFontByIndex(int index);
// The index a display item draws with: its font, plus 2 when the font is not
// 0 and the character set is not 0.
int DisplayFontIndex(int font, int charSet);

// ""HVD Small" not installed, using "DejaVu Sans Mono"." for each
// stand-in, joined; empty when every face was found.
QString SubstitutionNote(const QList<DesignerFont>& fonts);

} // namespace corvane::app
