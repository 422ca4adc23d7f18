/*
 * Picks one fixed-pitch font per process and hands out copies of it, resized on request.
 */
#include "common/fixedfont.h"

#include <QFontDatabase>
#include <QFontInfo>
#include <QStringList>

namespace corvane::app {
namespace {

// Tried before the rest of the installed families, in this order.
constexpr const char* kPreferred[] = {"DejaVu Sans Mono", "Liberation Mono", "Noto Sans Mono", "Noto Mono",
                                      "Nimbus Mono PS", "Courier New", "FreeMono"};

// Asks the font that would actually be matched, not the one requested, whether it is fixed-pitch.
bool Fixed(const QFont& font) { return QFontInfo(font).fixedPitch(); }

QFont Chosen()
{
    QFont font = QFontDatabase::systemFont(QFontDatabase::FixedFont);
    font.setStyleHint(QFont::TypeWriter);
    font.setFixedPitch(true);
    if (Fixed(font))
        return font;
    QStringList families;
    for (const char* name : kPreferred)
        families << QString::fromLatin1(name);
    families << QFontDatabase::families();
    // The preferred families come first; if one also appears in the installed list, it is only
    // checked again.
    for (const QString& family : families) {
        if (!QFontDatabase::isFixedPitch(family))
            continue;
        QFont candidate = font;
        candidate.setFamily(family);
        if (Fixed(candidate))
            return candidate;
    }
    // If no family resolves to a fixed face, the system's choice is returned anyway.
    return font;
}

} // namespace

QFont FixedPitchFont(int pointSize)
{
    // Computed on the first call only; later calls copy it and change nothing but the size.
    static const QFont chosen = Chosen();
    QFont font = chosen;
    if (pointSize > 0)
        font.setPointSize(pointSize);
    return font;
}

} // namespace corvane::app
