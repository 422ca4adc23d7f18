#pragma once
// The user display designer: the report designer drawn like the controller's
// screen, at twice its size, green, with each item in its display font and
// reverse video where the item asks for it.

#include "reports/reportview.h"

#include <QFont>

#include <array>

namespace corvane::app {

inline const QColor kDisplayScreenColor(64, 192, 64);
inline const QColor kDisplayTextColor(100, 100, 100);

// The font as it is drawn: the face the font matching settled on, named, so
// that what is measured is what is painted.
QFont FontInUse(const QFont& font);
// A character cell of a font: as wide as its widest printable ASCII
// character, as high as its lines, in whole pixels.
QSize CharacterCell(const QFont& font);

class CDisplayView : public CReportView {
    Q_OBJECT
public:
    CDisplayView(CReport& doc, Interaction& interaction, QWidget* parent = nullptr);

    int zoom() const override { return 2; }
    QRect itemRect(const ReportItem& item) const override;

    // The font a display item draws with, by the document's character set.
    const QFont& itemFont(const ReportItem& item) const;
    // The cell of an item's font (CharacterCell).
    QSize itemCell(const ReportItem& item) const;

protected:
    void makeFonts(bool charSetChanged) override;
    QColor pageColor() const override { return kDisplayScreenColor; }
    // The screen sits in the middle of a larger window.
    QPoint pageOrigin() const override;
    // Room around the screen to show what runs past its edge.
    QSize viewportSizeHint() const override;
    void paintItem(QPainter& painter, const ReportItem& item, const QRect& rect, bool focused) const override;

private:
    int fontIndex(const ReportItem& item) const;

    std::array<QFont, 5> fonts_;
    std::array<QSize, 5> cells_;
    std::array<int, 5> ascents_{};
};

} // namespace corvane::app
