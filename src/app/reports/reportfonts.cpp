#include "reports/reportfonts.h"

#include "common/fixedfont.h"

#include <QFontDatabase>
#include <QFontInfo>

namespace corvane::app {

namespace {

bool Installed(const QString& face)
{
    // The match ignores case, so a family registered with other capitalisation still counts as
    // installed.
    return QFontDatabase::families().contains(face, Qt::CaseInsensitive);
}

QString Quoted(const QString& text)
{
    return QLatin1Char('"') + text + QLatin1Char('"');
}

} // namespace

DesignerFont ControllerFont(const QString& face, int pointSize, bool bold)
{
    if (Installed(face)) {
        QFont font(face, pointSize, bold ? QFont::Bold : QFont::Normal);
        return {font, face, false};
    }
    QFont font = FixedPitchFont(pointSize);
    font.setBold(bold);
    return {font, face, true};
}

DesignerFont ReportViewFont(int charSet, bool charSetChanged)
{
    switch (charSet) {
    case 1: return ControllerFont(QStringLiteral("HVD 866 Bold (DOS Cyrillic)"), 10, true);
    case 2: return ControllerFont(QStringLiteral("HVD 1251 Bold (Cyrillic)"), 10, true);
    case 3: return ControllerFont(QStringLiteral("HVD 1250 Bold (Central Europe)"), 10, true);
    case 4: return ControllerFont(QStringLiteral("HVD 1253 Bold (Greek)"), 10, true);
    default: break;
    }
    // Character set 0 and any set outside 1 to 4 come here.
    return charSetChanged ? ControllerFont(QStringLiteral("HVD Bold"), 10, true)
                          : ControllerFont(QStringLiteral("HVD Small"), 10, false);
}

DesignerFont ItemValueFont(int charSet)
{
    return ReportViewFont(charSet, true);
}

DesignerFont DisplayFontByIndex(int index)
{
    switch (index) {
    case 0: return ControllerFont(QStringLiteral("Impact"), 18, false);
    case 2: return ControllerFont(QStringLiteral("HVD Bold"), 10, true);
    case 3: return ControllerFont(QStringLiteral("HVD 866 (DOS Cyrillic)"), 8, false);
    case 4: return ControllerFont(QStringLiteral("HVD 866 Bold"), 10, true);
    default: return ControllerFont(QStringLiteral("HVD Small"), 8, false);
    }
}

int DisplayFontIndex(int font, int charSet)
{
    // A font outside 0 to 2 draws as font 1. Example: font 2 with set 1 gives index 4, font 0
    // gives 0 whatever the set, and font 5 with set 0 gives 1.
    if (font < 0 || font > 2)
        font = 1;
    return font != 0 && charSet != 0 ? font + 2 : font;
}

QString SubstitutionNote(const QList<DesignerFont>& fonts)
{
    QStringList notes;
    for (const DesignerFont& f : fonts) {
        if (!f.substituted)
            continue;
        const QString note = QStringLiteral("%1 not installed, using %2.")
                                 .arg(Quoted(f.face), Quoted(QFontInfo(f.font).family()));
        if (!notes.contains(note))
            notes << note;
    }
    return notes.join(QLatin1Char(' '));
}

} // namespace corvane::app
