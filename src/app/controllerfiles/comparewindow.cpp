/*
 * Shows the differences between a document side (CompareSubject) and the controller's snapshot as
 * a checkable table, and applies the ticked rows in either direction. CompareWithController asks
 * for an access code when needed; the dialog runs only if its first compare(true) succeeds.
 * compare() fills comparison_ from document_ and controller_. fill() turns each Difference into a
 * row that carries the difference's index and identity, and remember() keeps the person's ticks by
 * identity across refills. writeSelected plans the ticked rows, writes them and reads the
 * controller back. takeSelected hands the ticked rows to the subject and compares again against
 * the kept controller snapshot.
 */
#include "controllerfiles/comparewindow.h"

#include "common/cformat.h"
#include "common/columnfit.h"
#include "common/documenttitles.h"
#include "common/help.h"
#include "common/helptopics.h"
#include "common/interaction.h"
#include "common/shownlist.h"
#include "common/windowgeometry.h"
#include "configdoc/corvanedoc.h"
#include "controllerfiles/registry.h"
#include "device/commcommands.h"
#include "device/connection.h"
#include "device/controllerlock.h"
#include "device/progresswnd.h"
#include "dictionary/directories.h"
#include "transfer/controllerfile.h"
#include "transfer/transfersettings.h"

#include <QApplication>
#include <QHBoxLayout>
#include <QHeaderView>
#include <QLabel>
#include <QPushButton>
#include <QTreeWidget>
#include <QVBoxLayout>

namespace corvane::app {
namespace {

constexpr const char* kCaption = "Compare with Controller";
// Column 0 of each row holds the row's index into comparison_.differences under this role;
// ticked() uses it to map a row back to its Difference.
constexpr int kDifferenceRole = Qt::UserRole;
constexpr int kIdentityRole = Qt::UserRole + 1; // RowIdentity, for the person's ticks
// The width cap in pixels given to FitColumnsToContents, so one long cell cannot claim the whole
// window.
constexpr int kWidestColumn = 420;

QString Q(const std::string& text) { return QString::fromStdString(text); }

// "text" and a line per item, as many as a message box shows.
std::string Listed(const std::string& text, const std::vector<std::string>& lines)
{
    std::string out = text;
    for (const std::string& line : ShownList(lines.size(), [&](std::size_t i) { return lines[i]; }))
        out += "\n" + line;
    return out;
}

// Configuration compares have six columns and controller files four. Cells must return the same
// number of cells in the same order, and fill() treats the last two as the file and controller
// sides.
QStringList Columns(SnapshotPart part)
{
    if (part == SnapshotPart::Config)
        return {QStringLiteral("Directory"), QStringLiteral("Code"), QStringLiteral("Description"),
                QStringLiteral("Differs In"), QStringLiteral("File"), QStringLiteral("Controller")};
    return {QStringLiteral("Key"), QStringLiteral("Change"), QStringLiteral("File"), QStringLiteral("Controller")};
}

// A content line's key; a changed line that moved shows both.
QString KeyText(const Difference& d)
{
    // Both keys must be set and differ; e.g. keyA "12" and keyB "15" show "12 -> 15". Otherwise
    // the plain key is shown.
    if (!d.keyA.empty() && !d.keyB.empty() && d.keyA != d.keyB)
        return Q(d.keyA + " -> " + d.keyB);
    return Q(d.key);
}

QString ChangeTip(const Difference& d)
{
    // The field "file" marks a whole-file difference; any other field is spoken of as a line. A
    // change that is neither "added" nor "removed" reads as "differs".
    const char* what = d.field == "file" ? "file" : "line";
    if (d.change == "added")
        return QStringLiteral("Only the controller has this %1.").arg(QLatin1String(what));
    if (d.change == "removed")
        return QStringLiteral("Only the file has this %1.").arg(QLatin1String(what));
    return QStringLiteral("The %1 differs.").arg(QLatin1String(what));
}

// A row as a list of what cannot be written names it.
std::string RowName(const Difference& d)
{
    if (d.document != SnapshotPart::Config)
        return KeyText(d).toStdString();
    // A level difference in directory 3 reads "3 <directory name> | <description> | security
    // level"; any other field reads "value".
    return CFormat("%d %s | %s | %s", d.directory, std::string(DirectoryName(d.directory)).c_str(),
                   d.description.c_str(), d.field == "level" ? "security level" : "value");
}

QStringList Cells(const Difference& d)
{
    if (d.document != SnapshotPart::Config)
        return {KeyText(d), Q(d.change), Q(d.a), Q(d.b)};
    // The description starts with the code's number, which has its own column.
    QString description = Q(d.description);
    // E.g. code 120 with description "120 Max speed" shows "Max speed". A description that does
    // not start with "120 " is kept whole.
    const QString number = QString::number(d.code) + QLatin1Char(' ');
    if (description.startsWith(number))
        description.remove(0, number.size());
    if (d.identity)
        description += QStringLiteral(" (identity)");
    return {Q(CFormat("%d %s", d.directory, std::string(DirectoryName(d.directory)).c_str())),
            QString::number(d.code), description,
            d.field == "level" ? QStringLiteral("Security level") : QStringLiteral("Value"), Q(d.a), Q(d.b)};
}

} // namespace

CCompareWindow::CCompareWindow(CCorvaneDoc& target, CompareSubject& subject, Settings& settings, Interaction& ui,
                               std::optional<std::string> accessCode, QWidget* parent)
    : QDialog(parent), target_(target), subject_(subject), settings_(settings), ui_(ui),
      accessCode_(std::move(accessCode))
{
    setObjectName(QStringLiteral("compareWindow"));
    const SnapshotPart part = subject_.part();
    // The controller's name comes from the link's port and address, so a serial and a network link
    // title the window differently.
    const std::string controller = ControllerSourceName(target_.commPort, target_.controllerAddress);
    setWindowTitle(part == SnapshotPart::Config
                       ? Q(CFormat("%s - %s compared with Pellion.net %s", kCaption, target_.title().c_str(),
                                   controller.c_str()))
                       : Q(CFormat("%s - %s compared with Pellion.net %s", kCaption,
                                   ControllerFileOf(*PartInfo(part).fileId).kind.remoteName, controller.c_str())));
    SetHelpTopic(this, helptopic::CompareWithController);

    auto* layout = new QVBoxLayout(this);
    auto* note = new QLabel(this);
    note->setWordWrap(true);
    if (part == SnapshotPart::Config) {
        note->setText(QStringLiteral("Each row is a program code whose value or security level differs. The "
                                     "ticked rows are written to the controller, or taken into the file. Codes "
                                     "marked (identity) identify this controller and start unticked; grey rows "
                                     "cannot be written to the controller (their tip says why) but can be taken "
                                     "into the file."));
    } else {
        const char* name = ControllerFileOf(*PartInfo(part).fileId).kind.remoteName;
        note->setText(Q(CFormat("A controller file is written whole: with any row ticked, \"Write Selected to "
                                "Controller\" sends the whole document to %s, and \"Take Selected into File\" "
                                "replaces the whole document with the controller's. A line \"added\" is only "
                                "in the controller's file, a line \"removed\" only in the document.",
                                name)));
    }
    layout->addWidget(note);

    rows_ = new QTreeWidget(this);
    rows_->setObjectName(QStringLiteral("differences"));
    rows_->setRootIsDecorated(false);
    rows_->setItemsExpandable(false);
    rows_->setUniformRowHeights(true);
    rows_->setAlternatingRowColors(true);
    rows_->setSelectionMode(QAbstractItemView::ExtendedSelection);
    rows_->setHeaderLabels(Columns(part));
    // itemChanged also fires for fill()'s own setCheckState calls; remember() ignores those
    // through filling_.
    connect(rows_, &QTreeWidget::itemChanged, this, &CCompareWindow::remember);
    layout->addWidget(rows_, 1);

    count_ = new QLabel(this);
    count_->setObjectName(QStringLiteral("count"));
    layout->addWidget(count_);
    status_ = new QLabel(this);
    status_->setObjectName(QStringLiteral("status"));
    status_->setWordWrap(true);
    status_->hide();
    layout->addWidget(status_);

    auto* buttons = new QHBoxLayout;
    write_ = new QPushButton(QStringLiteral("&Write Selected to Controller"), this);
    take_ = new QPushButton(QStringLiteral("&Take Selected into File"), this);
    auto* close = new QPushButton(QStringLiteral("Close"), this);
    // No button is auto-default and Close is the default, so Enter closes the window rather than
    // writing or taking.
    for (QPushButton* b : {write_, take_, close})
        b->setAutoDefault(false);
    close->setDefault(true);
    buttons->addWidget(write_);
    buttons->addWidget(take_);
    buttons->addStretch(1);
    buttons->addWidget(close);
    layout->addLayout(buttons);
    connect(write_, &QPushButton::clicked, this, &CCompareWindow::writeSelected);
    connect(take_, &QPushButton::clicked, this, &CCompareWindow::takeSelected);
    connect(close, &QPushButton::clicked, this, &QDialog::accept);

    const QRect workspace = Workspace(parent);
    // The starting size is bounded by the workspace. The configuration and file windows use
    // separate geometry keys, so each kind keeps its own geometry.
    resize(QSize(part == SnapshotPart::Config ? 1040 : 860, 600).boundedTo(workspace.size()));
    RememberDialogGeometry(*this, settings_, part == SnapshotPart::Config ? "CompareWindow" : "CompareFileWindow");
}

CCompareWindow::~CCompareWindow() = default;

QString CCompareWindow::countText() const { return count_->text(); }

QString CCompareWindow::statusText() const { return status_->text(); }

void CCompareWindow::say(const std::string& text, bool warning)
{
    ui_.showMessage(text, kCaption, warning ? MessageIcon::Warning : MessageIcon::Information);
}

void CCompareWindow::showStatus(const std::string& text)
{
    // An empty text hides the label, so no blank gap is left under the count.
    status_->setText(Q(text));
    status_->setVisible(!text.empty());
}

bool CCompareWindow::compare(bool readController)
{
    // The controller is read when asked to or when no snapshot is kept yet; the document side is
    // always reloaded and compared again. A failed read returns false with the table unchanged,
    // and a plain cancel shows nothing.
    if (readController || !controller_) {
        SnapshotParts parts;
        parts.add(subject_.part());
        TakenSnapshot taken = ReadControllerSnapshot(this, target_, parts, accessCode_, settings_, ui_,
                                                     "Reading Pellion.net...");
        if (!taken.completed()) {
            if (!taken.outcome.cancelled())
                say("The controller could not be read, so nothing was compared." +
                        (taken.outcome.message.empty() ? std::string() : "\n" + taken.outcome.message),
                    true);
            return false;
        }
        // These are the codes the completed read did not give; showCount reports how many there
        // were.
        notRead_ = std::move(taken.exceptions);
        controller_ = std::move(taken.value);
    }
    OutcomeWith<Snapshot> side = subject_.documentSide(ui_);
    if (!side.completed()) {
        say(side.outcome.message, true);
        return false;
    }
    document_ = std::move(side.value);
    comparison_ = CompareSnapshots(*document_, *controller_, {}, ui_);
    fill();
    return true;
}

void CCompareWindow::fill()
{
    // filling_ makes remember() skip the itemChanged signals raised while the rows are built.
    filling_ = true;
    rows_->clear();
    const QColor grey = rows_->palette().color(QPalette::Disabled, QPalette::Text);
    std::map<std::string, bool> kept;
    QList<QTreeWidgetItem*> items;
    for (std::size_t i = 0; i < comparison_.differences.size(); ++i) {
        const Difference& d = comparison_.differences[i];
        auto* item = new QTreeWidgetItem(Cells(d));
        item->setFlags(item->flags() | Qt::ItemIsUserCheckable);
        const std::string identity = RowIdentity(d);
        // A row's tick comes from choices_ when the person set it before, else from
        // TickedByDefault. Only the identities still present are copied into kept.
        bool on = TickedByDefault(d);
        if (const auto chosen = choices_.find(identity); chosen != choices_.end()) {
            on = chosen->second;
            kept.insert(*chosen);
        }
        item->setCheckState(0, on ? Qt::Checked : Qt::Unchecked);
        // This index stays valid until comparison_ is rebuilt; every rebuild is followed by this
        // refill.
        item->setData(0, kDifferenceRole, static_cast<qulonglong>(i));
        item->setData(0, kIdentityRole, QByteArray::fromStdString(identity));
        const int columns = item->columnCount();
        // The last two columns hold the file and controller values; their tips repeat the text so
        // a long value can be read in full.
        for (int c : {columns - 2, columns - 1})
            item->setToolTip(c, item->text(c));
        if (d.document != SnapshotPart::Config)
            item->setToolTip(1, ChangeTip(d));
        if (d.identity) {
            item->setToolTip(2, QStringLiteral("This code identifies the controller."));
            QFont font = item->font(2);
            font.setItalic(true);
            item->setFont(2, font);
        }
        // An unwritable row is greyed in every column. Each column except the two value columns
        // gets the reason added to its tip, on a new line after any existing tip.
        if (!d.writable()) {
            const QString why = Q("Not written to the controller: " + d.notWritable + ".");
            for (int c = 0; c < columns; ++c) {
                item->setForeground(c, grey);
                if (c < columns - 2)
                    item->setToolTip(c, item->toolTip(c).isEmpty() ? why : item->toolTip(c) + QLatin1Char('\n') + why);
            }
        }
        items << item;
    }
    rows_->addTopLevelItems(items);
    // Rows no longer there take the default when they come back.
    choices_ = std::move(kept);
    filling_ = false;
    // The leading columns fit what they hold; the two sides share the rest.
    QHeaderView& header = *rows_->header();
    const int last = header.count() - 1;
    for (int c = 0; c < last - 1; ++c)
        header.setSectionResizeMode(c, QHeaderView::Interactive);
    // Each fitted width is capped at kWidestColumn; the two side columns are then set to stretch
    // over what is left.
    FitColumnsToContents(*rows_, header, nullptr, kWidestColumn);
    header.setSectionResizeMode(last - 1, QHeaderView::Stretch);
    header.setSectionResizeMode(last, QHeaderView::Stretch);

    showCount();
    // Both action buttons stay disabled when nothing differs.
    const bool any = !comparison_.differences.empty();
    write_->setEnabled(any);
    take_->setEnabled(any);
}

void CCompareWindow::showCount()
{
    const SnapshotPart part = subject_.part();
    const UnitCount n = CountUnits(comparison_, part);
    const char* unit = part == SnapshotPart::Config ? "code" : "line";
    std::string count;
    // wholeFile replaces the counts entirely. Otherwise, e.g. 0 differing and 57 equal with no
    // problems gives "No differences: 57 code(s) equal."; with a problem it gives "0 code(s)
    // differ, 57 equal." plus the problem.
    if (n.wholeFile)
        count = CFormat("%s is on one side only; its lines were not compared.",
                        ControllerFileOf(*PartInfo(part).fileId).kind.remoteName);
    else if (n.differ == 0 && comparison_.problems.empty())
        count = CFormat("No differences: %d %s(s) equal.", n.equal, unit);
    else
        count = CFormat("%d %s(s) differ, %d equal.", n.differ, unit, n.equal);
    for (const std::string& problem : comparison_.problems)
        count += " Not compared: " + problem + ".";
    if (!notRead_.empty())
        count += CFormat(" The controller did not give %zu code(s).", notRead_.size());
    count_->setText(Q(count));
}

void CCompareWindow::remember(QTreeWidgetItem* item, int column)
{
    // Only the person's changes to the column-0 tick are recorded. They are keyed by row identity,
    // so a choice survives the refill after a write or take.
    if (filling_ || column != 0)
        return;
    choices_[item->data(0, kIdentityRole).toByteArray().toStdString()] = item->checkState(0) == Qt::Checked;
}

std::vector<Difference> CCompareWindow::ticked() const
{
    std::vector<Difference> out;
    // Collects the ticked rows in table order, copying each Difference through the index stored in
    // column 0.
    for (int r = 0; r < rows_->topLevelItemCount(); ++r) {
        const QTreeWidgetItem* item = rows_->topLevelItem(r);
        if (item->checkState(0) == Qt::Checked)
            out.push_back(comparison_.differences[item->data(0, kDifferenceRole).toULongLong()]);
    }
    return out;
}

void CCompareWindow::writeSelected()
{
    const std::vector<Difference> rows = ticked();
    // Both snapshots are needed to build a plan; before a successful compare there is nothing to
    // write.
    if (rows.empty() || !document_ || !controller_) {
        say("Tick the rows to write first.", false);
        return;
    }
    // The plan is built over the whole comparison with identity codes included. SelectedWrites is
    // then given the ticked rows to pick from it.
    auto planned = PlanApply(*document_, *controller_, {.includeIdentity = true}, ui_);
    if (!planned.completed()) {
        say(planned.outcome.message, true);
        return;
    }
    const ApplyPlan plan = SelectedWrites(std::move(planned.value), rows);
    std::vector<std::string> unwritable;
    // Unwritable ticked rows are collected by name; if the plan turns out empty, this list is the
    // whole message.
    for (const Difference& d : rows)
        if (!d.writable())
            unwritable.push_back(RowName(d) + ": " + d.notWritable);
    if (plan.empty()) {
        say(Listed("None of the ticked rows can be written to the controller:", unwritable), false);
        return;
    }
    // A code's value and its level are a write each.
    int values = 0;
    for (const CodeWrite& w : plan.codes)
        values += (w.value ? 1 : 0) + (w.level ? 1 : 0);
    std::string question = CFormat("Write %d value(s) and %zu file(s) to Pellion.net %s?", values, plan.files.size(),
                                   ControllerSourceName(target_.commPort, target_.controllerAddress).c_str());
    if (!unwritable.empty())
        question += CFormat("\n%zu ticked row(s) cannot be written and are left out.", unwritable.size());
    // Any answer but Yes ends here with nothing written.
    if (ui_.ask(question, kCaption, Buttons::YesNo, MessageIcon::Question) != Answer::Yes)
        return;
    // The link, the controller lock and each revision-checked file are checked in turn before
    // anything is sent. Any failure returns with nothing written.
    ControllerLink* link = LinkOf(target_);
    if (!link) {
        say("Pellion.net not responding", true);
        return;
    }
    ControllerLock lock;
    if (!HoldController(lock, target_, settings_, "Write Selected to Controller", ui_, kCaption))
        return;
    for (const FileWrite& f : plan.files)
        if (const ControllerFileKind& kind = ControllerFileOf(f.id).kind; kind.checksRevision)
            if (!CheckControllerRevision(kind, target_, ui_).completed())
                return; // its message was shown
    // Writes go through a copy of the link settings. Contact is made only when the plan has codes.
    const auto scratch = LinkSettingsCopy(target_);
    if (!plan.codes.empty())
        if (const Outcome contacted = link->Contact(*scratch, true); !contacted.completed()) {
            say(contacted.message.empty() ? "Pellion.net not responding" : contacted.message, true);
            return;
        }
    AppliedWrites written;
    {
        // The scope closes the progress window before any message or the read-back compare runs.
        CProgressWnd progress(this);
        written = WritePlan(*document_, plan, *scratch, *link,
                            {ControllerFtpPort(settings_), accessCode_.value_or(std::string())}, ui_, progress);
    }
    // A cancel shows its message: whether the controller left program mode.
    if (!written.completed() && (!written.cancelled() || !written.message.empty()))
        say(written.message.empty() ? "The write stopped before its end." : written.message, true);
    // Writes the controller refused or read back differently are listed as a warning even when the
    // write completed.
    if (!written.exceptions.empty())
        say(Listed(CFormat("%zu write(s) did not take as written (refused, or read back otherwise):",
                           written.exceptions.size()),
                   written.exceptions),
            true);
    lock.unlock(); // the read-back compare is a read
    (void)compare(true);
    showStatus(CFormat(written.completed() ? "Wrote %d code(s) and %d file(s) to the controller."
                                           : "Wrote %d code(s) and %d file(s) to the controller before the write "
                                             "stopped.",
                       written.codesWritten, written.filesWritten));
}

void CCompareWindow::takeSelected()
{
    const std::vector<Difference> rows = ticked();
    // Only the controller snapshot is needed, because the subject applies the rows to its own
    // document. A failure with no message stays silent.
    if (rows.empty() || !controller_) {
        say("Tick the rows to take first.", false);
        return;
    }
    if (const Outcome taken = subject_.take(*controller_, rows, ui_); !taken.completed()) {
        if (!taken.message.empty())
            say(taken.message, true);
        return;
    }
    (void)compare(false);
    // The compare above reused the kept controller snapshot and reloaded only the document side,
    // so the table now shows what is left.
    showStatus(CFormat("Took %zu row(s) into the file; it is not saved yet.", rows.size()));
}

void CompareWithController(QWidget* parent, CCorvaneDoc& target, CompareSubject& subject, Settings& settings,
                           Interaction& ui)
{
    std::optional<std::string> accessCode;
    // An access code is asked for only when a controller file is compared over a non-serial link
    // (commPort 0); declining opens nothing. The modal window opens only if the first read and
    // compare succeed.
    if (subject.part() != SnapshotPart::Config && target.commPort == 0) {
        accessCode = ui.askAccessCode();
        if (!accessCode)
            return;
    }
    CCompareWindow window(target, subject, settings, ui, std::move(accessCode), parent);
    if (window.compare(true))
        window.exec();
}

} // namespace corvane::app
