/*
 * A list view of an equation document, one row per line text, plus a clipboard format for a single
 * line. Each edit command reads the selected row and changes the document through its own methods.
 * It then rebuilds the rows with showRows, selects the affected row again and calls notify, so the
 * owner's changed callback runs. New and edited lines go through CEquationDlg. Copy puts both the
 * encoded line and its plain text on the clipboard; paste decodes the line, validates it again and
 * inserts it after the selection. Selection and clipboard changes also run the changed callback.
 */
#include "equations/equationview.h"

#include "common/interaction.h"
#include "equations/equationdlg.h"
#include "equations/equationdoc.h"
#include "equations/equationparser.h"

#include <QApplication>
#include <QClipboard>
#include <QDataStream>
#include <QKeyEvent>
#include <QMimeData>

namespace corvane::app {

namespace {

// Written at the front of each encoded line; decoding refuses data without it.
constexpr quint32 kItemMagic = 0x45514C31; // "EQL1"

} // namespace

QByteArray EncodeEquationItem(const CEquation& line)
{
    QByteArray bytes;
    QDataStream out(&bytes, QIODevice::WriteOnly);
    // Field order: tag, target, index, disabled flag, each operand's value and kind, each
    // operator, then the text. DecodeEquationItem reads the same order, so both must change
    // together.
    out << kItemMagic << qint32(line.target) << qint16(line.index) << qint32(line.disabled);
    for (int i = 0; i < kOperandSlots; ++i)
        out << line.values[static_cast<std::size_t>(i)] << qint32(line.kinds[static_cast<std::size_t>(i)]);
    for (int i = 0; i < kOperatorSlots; ++i)
        out << qint32(line.operators[static_cast<std::size_t>(i)]);
    out << QByteArray::fromStdString(line.text);
    return bytes;
}

std::optional<CEquation> DecodeEquationItem(const QByteArray& bytes)
{
    QDataStream in(bytes);
    quint32 magic = 0;
    qint32 target = 0, disabled = 0;
    qint16 index = 0;
    in >> magic >> target >> index >> disabled;
    // A wrong tag is refused before the rest is read.
    if (magic != kItemMagic)
        return std::nullopt;
    CEquation line;
    line.target = target;
    line.index = index;
    line.disabled = disabled;
    for (int i = 0; i < kOperandSlots; ++i) {
        qint32 kind = 0;
        in >> line.values[static_cast<std::size_t>(i)] >> kind;
        line.kinds[static_cast<std::size_t>(i)] = kind;
    }
    for (int i = 0; i < kOperatorSlots; ++i) {
        qint32 op = 0;
        in >> op;
        line.operators[static_cast<std::size_t>(i)] = op;
    }
    QByteArray text;
    in >> text;
    // Short or damaged data leaves the stream status not Ok, and an invalid target is refused too;
    // the text is taken only after both checks.
    if (in.status() != QDataStream::Ok || !equations::IsValidTarget(line.target))
        return std::nullopt;
    line.text = text.toStdString();
    return line;
}

CEquationView::CEquationView(CEquationDoc& doc, Interaction& interaction, QWidget* parent)
    : QListWidget(parent), doc_(doc), interaction_(interaction)
{
    setObjectName(QStringLiteral("equationView"));
    setSelectionMode(QAbstractItemView::SingleSelection);
    setSelectionBehavior(QAbstractItemView::SelectRows);
    setUniformItemSizes(true);
    QFont font(QStringLiteral("System"));
    font.setPixelSize(14);
    font.setWeight(QFont::Normal);
    setFont(font);
    // The selection stays visible without the focus.
    QPalette shown = palette();
    // The inactive highlight colours copy the active ones.
    shown.setColor(QPalette::Inactive, QPalette::Highlight, shown.color(QPalette::Active, QPalette::Highlight));
    shown.setColor(QPalette::Inactive, QPalette::HighlightedText,
                   shown.color(QPalette::Active, QPalette::HighlightedText));
    setPalette(shown);
    connect(this, &QListWidget::itemDoubleClicked, this, [this] { editLine(); });
    connect(this, &QListWidget::itemSelectionChanged, this, [this] {
        if (changed)
            changed();
    });
    // A clipboard change runs the callback so that Paste's enabled state can follow it.
    connect(QApplication::clipboard(), &QClipboard::dataChanged, this, [this] {
        if (changed)
            changed();
    });
}

void CEquationView::refresh()
{
    // Line texts are rebuilt before the rows show them.
    doc_.refreshTexts();
    showRows();
}

void CEquationView::showRows()
{
    // The selected index is kept across the rebuild; if that row no longer exists, nothing stays
    // selected.
    const int selected = selectedRow();
    clear();
    for (const CEquation& line : doc_.lines())
        addItem(QString::fromStdString(line.text));
    if (selected >= 0 && selected < count())
        selectRow(selected);
}

int CEquationView::selectedRow() const
{
    const QList<QListWidgetItem*> items = selectedItems();
    return items.isEmpty() ? -1 : row(items.front());
}

void CEquationView::selectRow(int index)
{
    if (index < 0 || index >= count()) {
        clearSelection();
        return;
    }
    // ClearAndSelect keeps exactly one row selected.
    setCurrentRow(index, QItemSelectionModel::ClearAndSelect);
    scrollToItem(item(index));
}

bool CEquationView::full()
{
    // Shows the warning and returns true once the document holds kMaxEquationLines lines.
    if (doc_.lineCount() < kMaxEquationLines)
        return false;
    interaction_.showMessage(kEquationSetFullMessage, "Corvane", MessageIcon::Warning);
    return true;
}

void CEquationView::notify()
{
    if (changed)
        changed();
}

void CEquationView::insertLine(CEquation line)
{
    // With no selection, after is -1, and row 0 is selected afterwards.
    const int after = selectedRow();
    if (!doc_.insertAfter(after, std::move(line)))
        return;
    showRows();
    selectRow(after + 1);
    setFocus();
    notify();
}

void CEquationView::insertNew()
{
    if (full())
        return;
    // A temporary no line defines yet, so the new line is not read in place of another.
    CEquationDlg dialog(NewEquationLine(doc_.lines()), doc_.lines(), -1, interaction_, this);
    if (preparingDialog)
        preparingDialog(dialog);
    if (dialog.exec() != QDialog::Accepted)
        return;
    insertLine(dialog.line());
}

void CEquationView::editLine()
{
    const int index = selectedRow();
    if (index < 0)
        return;
    // The dialog gets a copy of the line, the whole set and the row index, so the warning check
    // knows which row is edited.
    CEquationDlg dialog(doc_.lines()[static_cast<std::size_t>(index)], doc_.lines(), index, interaction_, this);
    if (preparingDialog)
        preparingDialog(dialog);
    if (dialog.exec() != QDialog::Accepted)
        return;
    // Only the edited row's text changes, so the list is not rebuilt.
    doc_.replace(index, dialog.line());
    item(index)->setText(QString::fromStdString(dialog.line().text));
    notify();
}

void CEquationView::deleteLine()
{
    const int index = selectedRow();
    if (index < 0 || !doc_.remove(index))
        return;
    showRows();
    notify();
}

void CEquationView::copy()
{
    const int index = selectedRow();
    if (index < 0)
        return;
    auto* mime = new QMimeData;
    // The custom format carries the whole line; the plain text serves other programs.
    mime->setData(QLatin1String(kEquationClipboardFormat), EncodeEquationItem(doc_.lines()[static_cast<std::size_t>(index)]));
    mime->setText(QString::fromStdString(doc_.lines()[static_cast<std::size_t>(index)].text));
    QApplication::clipboard()->setMimeData(mime);
}

void CEquationView::cut()
{
    if (selectedRow() < 0)
        return;
    // Copy runs first because deleteLine clears the row both read.
    copy();
    deleteLine();
}

bool CEquationView::canPaste() const
{
    const QMimeData* mime = QApplication::clipboard()->mimeData();
    return mime && mime->hasFormat(QLatin1String(kEquationClipboardFormat));
}

void CEquationView::paste()
{
    if (full())
        return;
    const QMimeData* mime = QApplication::clipboard()->mimeData();
    if (!mime || !mime->hasFormat(QLatin1String(kEquationClipboardFormat)))
        return;
    std::optional<CEquation> line = DecodeEquationItem(mime->data(QLatin1String(kEquationClipboardFormat)));
    if (!line)
        return;
    // A valid line takes its label; an invalid one keeps the text it came with.
    CEquation check = *line;
    // Comments are checked with their stored text; other lines with expression text rebuilt from
    // their fields.
    const std::string text = line->isComment() ? line->text : ExpressionText(*line);
    const Validation result = Validate(check, text, doc_.lines());
    if (result.ok())
        line->text = result.value;
    insertLine(std::move(*line));
    // As the line dialog does, a pasted line that defines a temporary another
    // line defines is warned about; it stays.
    const int at = selectedRow();
    if (at < 0)
        return;
    const std::string warning = RedefinitionWarning(doc_.lines()[static_cast<std::size_t>(at)], doc_.lines(), at);
    if (!warning.empty())
        interaction_.showMessage(warning, "Corvane", MessageIcon::Warning);
}

void CEquationView::moveUp()
{
    const int index = selectedRow();
    if (index <= 0 || !doc_.moveUp(index))
        return;
    showRows();
    selectRow(index - 1);
    notify();
}

void CEquationView::moveDown()
{
    const int index = selectedRow();
    // The last row cannot move down.
    if (index < 0 || index + 1 >= count() || !doc_.moveDown(index))
        return;
    showRows();
    selectRow(index + 1);
    notify();
}

void CEquationView::keyPressEvent(QKeyEvent* event)
{
    // "." and "-" keys are swallowed and never reach the list's own key handling.
    if (event->text() == QLatin1String(".") || event->text() == QLatin1String("-")) {
        event->accept();
        return;
    }
    // Enter edits the selected row as a double-click does; with no selection the key goes to the
    // list.
    if ((event->key() == Qt::Key_Return || event->key() == Qt::Key_Enter) && selectedRow() >= 0) {
        editLine();
        event->accept();
        return;
    }
    QListWidget::keyPressEvent(event);
}

} // namespace corvane::app
