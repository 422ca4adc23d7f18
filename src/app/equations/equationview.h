#pragma once
// The list of an equation set's lines in execution order, one row per line
// showing its display text, and the commands that change the lines.

#include <QListWidget>

#include <functional>
#include <optional>

class QDialog;

namespace corvane {
class CEquation;
class CEquationDoc;
class Interaction;
} // namespace corvane

namespace corvane::app {

inline constexpr const char* kEquationClipboardFormat = "CorvaneEquationItem";

// A line as the clipboard carries it, and back; none for other data.
QByteArray EncodeEquationItem(const CEquation& line);
std::optional<CEquation> DecodeEquationItem(const QByteArray& bytes);

class CEquationView : public QListWidget {
    Q_OBJECT
public:
    CEquationView(CEquationDoc& doc, Interaction& interaction, QWidget* parent = nullptr);

    // Rebuilds every row: each line validated again, "?" for one that is not valid.
    void refresh();
    // The selected row; -1 with none.
    int selectedRow() const;
    void selectRow(int row);

    void insertNew();
    void editLine();
    void deleteLine();
    void cut();
    void copy();
    void paste();
    void moveUp();
    void moveDown();

    bool hasSelection() const { return selectedRow() >= 0; }
    bool canPaste() const;

    // Called after every change of the lines or the selection.
    std::function<void()> changed;
    // Called with the equation dialog before it opens (its remembered size).
    std::function<void(QDialog&)> preparingDialog;

protected:
    void keyPressEvent(QKeyEvent* event) override;

private:
    bool full();
    // Puts a line after the selected row (first with none) and selects it.
    void insertLine(CEquation line);
    void showRows();
    void notify();

    CEquationDoc& doc_;
    Interaction& interaction_;
};

} // namespace corvane::app
