// The communications dialogs and the progress window, driven offscreen.

#include "app/appfixture.h"
#include "carddb/carddatabase.h"
#include "carddb/cardtransfer.h"
#include "carddb/databasepart.h"
#include "common/guiinteraction.h"
#include "common/settings.h"
#include "device/readdump.h"
#include "device/commsetupdialog.h"
#include "device/passworddialog.h"
#include "device/portsettingsdialog.h"
#include "device/progresswnd.h"
#include "device/titlewidth.h"
#include "transfer/progressdlg.h"

#include <QAbstractButton>
#include <QApplication>
#include <QCheckBox>
#include <QComboBox>
#include <QDir>
#include <QFontDatabase>
#include <QLabel>
#include <QLineEdit>
#include <QMessageBox>
#include <QPointer>
#include <QProgressBar>
#include <QPushButton>
#include <QRadioButton>
#include <QSettings>
#include <QSpinBox>
#include <QStyle>
#include <QTemporaryDir>
#include <QTest>
#include <QTimer>

#include <gtest/gtest.h>

#include <algorithm>
#include <functional>
#include <memory>
#include <optional>
#include <set>
#include <vector>

namespace corvane::app {
namespace {

// Gives each test its own empty settings store: the ini file sits in a temporary directory that is
// removed with the object. The directory is declared first, so by member order it exists before
// Settings is built from its path.
struct TempSettings {
    QTemporaryDir dir;
    Settings settings{(dir.path() + QStringLiteral("/corvane.ini")).toStdString()};
};

// Runs `action` on the first modal window of type T once it is up (polled).
template <typename T>
void WhenModal(std::function<void(T&)> action)
{
    // The timer has no parent and frees itself with deleteLater once the window is found. It must
    // be armed before the call that opens the modal window, because that call blocks in the
    // window's own event loop and only timers running inside that loop can reach it.
    auto* timer = new QTimer;
    timer->setInterval(5);
    // Stopping before the action runs keeps the polling from firing again while the action accepts
    // the window or starts further nested loops. Using the timer as the context object ties the
    // connection to the timer's life.
    QObject::connect(timer, &QTimer::timeout, timer, [timer, action] {
        if (auto* w = qobject_cast<T*>(QApplication::activeModalWidget())) {
            timer->stop();
            timer->deleteLater();
            action(*w);
        }
    });
    timer->start();
}

// Images go under the build directory's screenshots folder, named after `name`. adjustSize gives
// the widget its layout's preferred size before the grab, so the picture is not taken at an unlaid
// default size. A failed ASSERT here returns only from this helper.
void SaveScreenshot(QWidget& widget, const char* name)
{
    const QString folder = QStringLiteral(CORVANE_BUILD_DIR "/screenshots");
    QDir().mkpath(folder);
    widget.adjustSize();
    const QPixmap shot = widget.grab();
    ASSERT_FALSE(shot.isNull());
    ASSERT_TRUE(shot.save(folder + QLatin1Char('/') + QLatin1String(name) + QStringLiteral(".png")));
}

TEST(CommSetupDialog, ShowsTheDocumentsLinkAndGivesBackItsStoredValues)
{
    // The serial column shows that commPort 0 stands for a TCP/IP link and any other value for
    // that COM number. The address is read most significant byte first: 0xC0A80107 splits into
    // 0xC0, 0xA8, 0x01 and 0x07, which are the octets 192, 168, 1 and 7.
    struct Case {
        int commPort;
        std::uint32_t address;
        bool serial;
        const char* portText;
        std::array<int, 4> octets;
    };
    const Case cases[] = {
        {0, 0xC0A80107u, false, "Com 1", {192, 168, 1, 7}},
        {3, 5u, true, "Com 3", {0, 0, 0, 5}},
        {99, 0x7F000001u, true, "Com 99", {127, 0, 0, 1}},
    };
    TempSettings s;
    for (const Case& c : cases) {
        SCOPED_TRACE(c.commPort);
        // Each case builds its own dialog on the same settings. Nothing is stored here, so every
        // case sees the default TCP port.
        CCommSetupDialog dialog(c.commPort, c.address, s.settings);
        EXPECT_EQ(dialog.windowTitle(), QStringLiteral("Pellion.net Communications Setup"));
        EXPECT_EQ(dialog.serialChoice()->isChecked(), c.serial);
        EXPECT_EQ(dialog.tcpChoice()->isChecked(), !c.serial);
        // The list holds 99 entries and index 0 reads "Com 1", so index i is COM i+1. commPort 99
        // selects the last entry, and a TCP/IP dialog still shows "Com 1" as its current text.
        EXPECT_EQ(dialog.portList()->count(), 99);
        EXPECT_EQ(dialog.portList()->itemText(0), QStringLiteral("Com 1"));
        EXPECT_EQ(dialog.portList()->currentText(), QLatin1String(c.portText));
        for (int i = 0; i < 4; ++i)
            EXPECT_EQ(dialog.addressField()->octet(i)->value(), c.octets[static_cast<std::size_t>(i)]);
        // Serial: the COM list, its settings and the note; TCP/IP: the TCP port.
        EXPECT_EQ(dialog.portList()->isVisibleTo(&dialog), c.serial);
        EXPECT_EQ(dialog.portSettingsButton()->isVisibleTo(&dialog), c.serial);
        EXPECT_EQ(dialog.portSettingsButton()->isEnabled(), c.serial);
        EXPECT_EQ(dialog.serialAddressNote()->isVisibleTo(&dialog), c.serial);
        EXPECT_EQ(dialog.tcpPortField()->isVisibleTo(&dialog), !c.serial);
        // The field shows 7734 whatever the link kind, because no TCP port has been stored in
        // these settings.
        EXPECT_EQ(dialog.tcpPortField()->value(), 7734);
        EXPECT_EQ(dialog.commPort(), c.commPort);
        EXPECT_EQ(dialog.controllerAddress(), c.address);
    }
    // A serial dialog (commPort 1) built just to check the note's wording.
    EXPECT_EQ(CCommSetupDialog(1, 1, s.settings).serialAddressNote()->text(),
              QStringLiteral("(For a serial connection, only the last octet in the IP address is used)"));
}

TEST(CommSetupDialog, SwitchingTheKindOfLinkKeepsTheChosenPortAndAddress)
{
    TempSettings s;
    // The dialog starts on COM 5. Choosing TCP/IP makes commPort() report 0 while the address
    // stays. Choosing serial again gives back 5, so the list's selection survives the switch.
    // Index 98 then selects COM 99.
    CCommSetupDialog dialog(5, 0x0A000007u, s.settings);
    dialog.tcpChoice()->setChecked(true);
    EXPECT_EQ(dialog.commPort(), 0);
    EXPECT_EQ(dialog.controllerAddress(), 0x0A000007u);
    EXPECT_FALSE(dialog.portSettingsButton()->isEnabled());
    dialog.serialChoice()->setChecked(true);
    EXPECT_EQ(dialog.commPort(), 5);
    EXPECT_TRUE(dialog.portSettingsButton()->isEnabled());
    dialog.portList()->setCurrentIndex(98);
    EXPECT_EQ(dialog.commPort(), 99);
}

TEST(CommSetupDialog, TheTcpPortIsTheUsersSettingKeptOnlyForATcpIpLink)
{
    struct Case {
        bool tcp;
        int stored;
    };
    // Each case gets its own settings, so one case's store cannot answer for the other. With
    // TCP/IP chosen, storeTcpPort keeps the typed 7800. With serial chosen, the setting stays at
    // the default 7734, and a new dialog shows whatever was kept.
    for (const Case c : {Case{true, 7800}, Case{false, 7734}}) {
        SCOPED_TRACE(c.tcp);
        TempSettings s;
        CCommSetupDialog dialog(1, 1, s.settings);
        (c.tcp ? dialog.tcpChoice() : dialog.serialChoice())->setChecked(true);
        dialog.tcpPortField()->setValue(7800);
        dialog.storeTcpPort();
        EXPECT_EQ(s.settings.value(settings::ControllerTcpPort), c.stored);
        EXPECT_EQ(CCommSetupDialog(0, 1, s.settings).tcpPortField()->value(), c.stored);
    }
}

TEST(CommSetupDialog, TypedAddressMovesOnAtEachDot)
{
    TempSettings s;
    // Typing needs a shown, active window so that key clicks reach the focused field.
    CCommSetupDialog dialog(0, 0, s.settings);
    dialog.show();
    QApplication::setActiveWindow(&dialog);
    ASSERT_TRUE(QTest::qWaitForWindowActive(&dialog));
    dialog.addressField()->octet(0)->setFocus();
    dialog.addressField()->octet(0)->selectAll();
    // Each key goes to whichever widget has focus at that moment, so the test passes only if a dot
    // moves focus on to the next octet. The octets 10, 20, 30 and 40 are 0x0A, 0x14, 0x1E and
    // 0x28, which gives 0x0A141E28.
    for (QChar ch : QStringLiteral("10.20.30.40"))
        QTest::keyClick(QApplication::focusWidget(), ch.toLatin1());
    EXPECT_EQ(dialog.controllerAddress(), 0x0A141E28u);
}

TEST(CommSetupDialog, PortSettingsOpensForTheSelectedComPort)
{
    TempSettings s;
    CCommSetupDialog dialog(0, 0, s.settings);
    dialog.serialChoice()->setChecked(true);
    // Index 3 is COM 4, so the port window is titled for Com4 and its choice is stored under
    // number 4.
    dialog.portList()->setCurrentIndex(3);
    QString title;
    // Armed before the click, because the click opens the port window modally and does not return
    // until it is accepted.
    WhenModal<CPortSettings>([&](CPortSettings& port) {
        title = port.windowTitle();
        port.dataParityList()->setCurrentIndex(1); // 7/Odd
        port.accept();
    });
    dialog.portSettingsButton()->click();
    EXPECT_EQ(title, QStringLiteral("Port Settings - Com4"));
    // Only data and parity were changed, so the speed stays at 38400. The stored line reads speed,
    // parity, data bits, stop bits.
    EXPECT_EQ(s.settings.lineSettings(4), "38400,O,7,1");
}

// The marked letters of a dialog's labels and buttons, visible or not.
std::vector<QChar> Mnemonics(const QWidget& dialog)
{
    // Only QLabel and QAbstractButton texts are read, hidden ones included. A letter marked on a
    // widget shown for one link kind therefore still clashes with the other kind's letters.
    std::vector<QChar> letters;
    auto take = [&](const QString& text) {
        // After each '&' the search resumes two characters on, which steps past both a marked
        // letter and a doubled "&&". In "Save && &Close" the '&' at 5 is followed by '&' and is
        // skipped. The search then restarts at 7, finds the '&' at 8 and takes 'c'. A '&' at the
        // very end is ignored. Letters are lowered, so "&S" and "&s" count as the same mnemonic.
        for (qsizetype i = text.indexOf(QLatin1Char('&')); i >= 0 && i + 1 < text.size();
             i = text.indexOf(QLatin1Char('&'), i + 2))
            if (text[i + 1] != QLatin1Char('&'))
                letters.push_back(text[i + 1].toLower());
    };
    for (const QLabel* label : dialog.findChildren<QLabel*>())
        take(label->text());
    for (const QAbstractButton* button : dialog.findChildren<QAbstractButton*>())
        take(button->text());
    return letters;
}

TEST(CommDialogs, TitlesShowWholeAndMarkedLettersDoNotRepeat)
{
    TempSettings s;
    std::vector<std::unique_ptr<QDialog>> dialogs;
    // Two comm setup dialogs cover the TCP/IP and the serial layouts, whose visible widgets
    // differ.
    dialogs.push_back(std::make_unique<CCommSetupDialog>(0, 0x7F000001u, s.settings));
    dialogs.push_back(std::make_unique<CCommSetupDialog>(1, 1, s.settings));
    dialogs.push_back(std::make_unique<CPasswordDialog>());
    dialogs.push_back(std::make_unique<CPortSettings>(2, s.settings));
    QFont titleFont = QFontDatabase::systemFont(QFontDatabase::TitleFont);
    titleFont.setBold(true);
    const QFontMetrics title(titleFont);
    for (const auto& dialog : dialogs) {
        SCOPED_TRACE(dialog->windowTitle().toStdString());
        // Shown so the layout settles and width() reports the real size rather than an unshown
        // default.
        dialog->show();
        // The title, and beside it at least the icon and the three buttons of the bar.
        const int bar = dialog->style()->pixelMetric(QStyle::PM_TitleBarHeight, nullptr, dialog.get());
        // The room asked for is the bold title text's width plus four title-bar heights: one for
        // the icon and one for each of the bar's three buttons.
        EXPECT_GE(dialog->width(), title.horizontalAdvance(dialog->windowTitle()) + 4 * bar);
        EXPECT_GE(dialog->minimumWidth(), TitleBarWidth(*dialog)); // and it cannot be made narrower
        std::vector<QChar> letters = Mnemonics(*dialog);
        // After sorting, any repeated mnemonic sits next to its twin, so adjacent_find reaching
        // the end means no letter repeats. On failure the whole sorted list is printed.
        std::sort(letters.begin(), letters.end());
        EXPECT_EQ(std::adjacent_find(letters.begin(), letters.end()), letters.end())
            << QString(letters.data(), static_cast<qsizetype>(letters.size())).toStdString();
        dialog->hide();
    }
}

TEST(PortSettings, PreselectsStoredSettingsAndStoresTheChoice)
{
    struct Case {
        const char* stored; // null: nothing stored
        int storedProtocol; // -1: nothing stored
        const char* speed;
        const char* dataParity;
        const char* protocol;
        int chooseDataParity; // -1: keep
        const char* written;
    };
    // Stored lines are speed, parity, data bits, stop bits. A speed the list lacks ("600") falls
    // back to 38400 while its parity is kept, and unreadable text falls back to every default.
    // Index 6 of the data/parity list writes "N,8,2" and index 2 writes "E,7,1". Protocol 0 shows
    // as Terminal and 1 as Minicomputer.
    const Case cases[] = {
        {"19200,O,7,1", 0, "19200", "7/Odd", "Terminal", 6, "19200,N,8,2"},
        {nullptr, -1, "38400", "8/None", "Minicomputer", -1, "38400,N,8,1"},
        {"600,E,8,1", 1, "38400", "8/Even", "Minicomputer", -1, "38400,E,8,1"},
        {"9600,N,8,2", 1, "9600", "8/None/2 Stop", "Minicomputer", 2, "9600,E,7,1"},
        {"garbage", 1, "38400", "8/None", "Minicomputer", -1, "38400,N,8,1"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.stored ? c.stored : "(nothing)");
        // Each case gets fresh settings, and every case works on COM 3.
        TempSettings s;
        if (c.stored)
            s.settings.setLineSettings(3, c.stored);
        if (c.storedProtocol >= 0)
            s.settings.setProtocol(3, c.storedProtocol);
        CPortSettings dialog(3, s.settings);
        EXPECT_EQ(dialog.speedList()->currentText(), QLatin1String(c.speed));
        EXPECT_EQ(dialog.dataParityList()->currentText(), QLatin1String(c.dataParity));
        EXPECT_EQ(dialog.protocolList()->currentText(), QLatin1String(c.protocol));
        if (c.chooseDataParity >= 0)
            dialog.dataParityList()->setCurrentIndex(c.chooseDataParity);
        dialog.accept();
        EXPECT_EQ(s.settings.lineSettings(3), c.written);
        EXPECT_EQ(s.settings.protocol(3), std::string(c.protocol) == "Terminal" ? 0 : 1);
    }
}

TEST(PortSettings, EveryChoiceIsStoredDistinctlyAndShownAgain)
{
    TempSettings s;
    // The list sizes come from a first dialog, which ends at the close of its block before any
    // choice is stored.
    int speeds = 0, dataParities = 0, protocols = 0;
    {
        CPortSettings dialog(1, s.settings);
        speeds = dialog.speedList()->count();
        dataParities = dialog.dataParityList()->count();
        protocols = dialog.protocolList()->count();
    }
    ASSERT_GT(speeds, 1);
    ASSERT_GT(dataParities, 1);
    ASSERT_GT(protocols, 1);
    std::set<std::string> written;
    for (int speed = 0; speed < speeds; ++speed) {
        for (int dataParity = 0; dataParity < dataParities; ++dataParity) {
            // Cycling the protocol by the sum of the other two indices visits every protocol
            // without nesting a third loop. With 3 protocols, speed 1 and data/parity 4 pick
            // protocol 2.
            const int protocol = (speed + dataParity) % protocols;
            SCOPED_TRACE(::testing::Message() << speed << " " << dataParity << " " << protocol);
            {
                CPortSettings dialog(1, s.settings);
                dialog.speedList()->setCurrentIndex(speed);
                dialog.dataParityList()->setCurrentIndex(dataParity);
                dialog.protocolList()->setCurrentIndex(protocol);
                dialog.accept();
            }
            // A line written twice would mean two different choices are stored alike and could not
            // be told apart when shown again.
            EXPECT_TRUE(written.insert(s.settings.lineSettings(1)).second) << s.settings.lineSettings(1);
            CPortSettings again(1, s.settings);
            EXPECT_EQ(again.speedList()->currentIndex(), speed);
            EXPECT_EQ(again.dataParityList()->currentIndex(), dataParity);
            EXPECT_EQ(again.protocolList()->currentIndex(), protocol);
        }
    }
}

TEST(PortSettings, CancelStoresNothing)
{
    TempSettings s;
    {
        CPortSettings dialog(2, s.settings);
        dialog.speedList()->setCurrentIndex(0);
        // Both a listed choice and the typed device path are changed before the rejection.
        dialog.deviceList()->setEditText(QStringLiteral("/dev/ttyUSB7"));
        dialog.reject();
    }
    // sync writes the store through to the file. An empty key list then proves that neither
    // opening nor rejecting the dialog stored anything.
    s.settings.sync();
    EXPECT_TRUE(s.settings.store().allKeys().isEmpty()) << s.settings.store().allKeys().join(QLatin1Char(',')).toStdString();
}

TEST(PortSettings, DeviceIsKeptPerComNumber)
{
    TempSettings s;
    {
        CPortSettings dialog(2, s.settings);
        // With nothing stored, COM n offers /dev/ttyS(n-1): COM 2 gets /dev/ttyS1 and COM 3 gets
        // /dev/ttyS2.
        EXPECT_EQ(dialog.devicePath(), QStringLiteral("/dev/ttyS1")); // the default shows first
        dialog.deviceList()->setEditText(QStringLiteral("/dev/pts/17"));
        dialog.accept();
    }
    // Only COM 2 takes the typed path; COM 3 still reports its default.
    EXPECT_EQ(s.settings.devicePath(2), "/dev/pts/17");
    EXPECT_EQ(s.settings.devicePath(3), "/dev/ttyS2");
    CPortSettings again(2, s.settings);
    EXPECT_EQ(again.devicePath(), QStringLiteral("/dev/pts/17"));
    // Every detected port is offered by its path.
    for (const auto& [path, description] : DetectedSerialPorts())
        EXPECT_GE(again.deviceList()->findData(path), 0) << path.toStdString();
}

TEST(ProgressWnd, CaptionCarriesThePercentageOnceTheBarMoves)
{
    CProgressWnd progress;
    // setTitle alone shows the window. The checks that follow rely on it being up and application
    // modal.
    progress.setTitle("Reading Pellion.net...");
    EXPECT_TRUE(progress.isVisible());
    EXPECT_TRUE(progress.isModal());
    EXPECT_EQ(progress.windowModality(), Qt::ApplicationModal);
    EXPECT_EQ(progress.windowTitle(), QStringLiteral("Reading Pellion.net..."));
    progress.setRange(0, 200);
    progress.setStep(1);
    progress.setPosition(0);
    // At position 0 the caption stays as it was set.
    EXPECT_EQ(progress.windowTitle(), QStringLiteral("Reading Pellion.net..."));
    struct Step {
        int steps;
        const char* caption;
    };
    // With range 0 to 200 and step 1, one step is half a percent, which still leaves the caption
    // bare. Two steps make 1%, a hundred make 50% and two hundred make 100%. The step counts add
    // up across the table.
    for (const Step& s : {Step{1, "Reading Pellion.net..."}, Step{1, "Reading Pellion.net... [1%]"},
                          Step{98, "Reading Pellion.net... [50%]"}, Step{100, "Reading Pellion.net... [100%]"}}) {
        for (int i = 0; i < s.steps; ++i)
            progress.stepIt();
        EXPECT_EQ(progress.windowTitle(), QLatin1String(s.caption));
    }
    EXPECT_EQ(progress.bar()->value(), 200);
    // An empty range, where low equals high, hides the bar.
    progress.setRange(5, 5);
    EXPECT_TRUE(progress.bar()->isHidden());
    progress.close();
    EXPECT_FALSE(progress.isVisible());
}

TEST(ProgressWnd, CancelAndEscapeOnlyMarkTheWorkCancelled)
{
    // Each way of cancelling gets its own fresh window.
    for (bool escape : {false, true}) {
        SCOPED_TRACE(escape ? "Escape" : "Cancel");
        CProgressWnd progress;
        progress.setText("Reading data to Untitled");
        EXPECT_EQ(progress.button()->text(), QStringLiteral("Cancel"));
        EXPECT_FALSE(progress.cancelled());
        if (escape)
            QTest::keyClick(&progress, Qt::Key_Escape);
        else
            progress.button()->click();
        EXPECT_TRUE(progress.cancelled());
        EXPECT_TRUE(progress.isVisible()); // the operation closes it when it stops
        progress.close();
    }
}

TEST(ProgressWnd, FinishWaitsUntilClosed)
{
    for (bool escape : {false, true}) {
        SCOPED_TRACE(escape ? "Escape" : "Close button");
        CProgressWnd progress;
        progress.setTitle("Writing to Pellion.net...");
        QString text, button;
        bool isDefault = false;
        // finish blocks until the window is closed, so anything it shows has to be read from
        // inside that wait. The 30 ms single shot is queued before finish and fires there. It
        // records the final text and button, then closes the window by Escape or by the button.
        QTimer::singleShot(30, &progress, [&] {
            text = progress.text();
            button = progress.button()->text();
            isDefault = progress.button()->isDefault();
            if (escape)
                QTest::keyClick(&progress, Qt::Key_Escape);
            else
                progress.button()->click();
        });
        progress.finish("Transfer Complete!");
        EXPECT_EQ(text, QStringLiteral("Transfer Complete!"));
        EXPECT_EQ(button, QStringLiteral("&Close"));
        EXPECT_TRUE(isDefault);
        // Closing a finished window hides it and does not count as cancelling.
        EXPECT_FALSE(progress.isVisible());
        EXPECT_FALSE(progress.cancelled());
    }
}

TEST(PasswordDialog, MasksTheCodeAndKeepsNothingAfterUse)
{
    CPasswordDialog dialog;
    EXPECT_EQ(dialog.windowTitle(), QStringLiteral("Enter Access Code"));
    const auto labels = dialog.findChildren<QLabel*>();
    EXPECT_TRUE(std::any_of(labels.begin(), labels.end(), [](QLabel* l) {
        return l->text() == QStringLiteral("You must log in with the access code for the highest security level "
                                           "configured to perform this function.");
    }));
    EXPECT_FALSE(dialog.rememberBox()->isChecked());
    QLineEdit* field = dialog.accessCodeField();
    EXPECT_EQ(field->echoMode(), QLineEdit::Password);
    // keyClicks types through the field the way a user would, which fills its undo history.
    QTest::keyClicks(field, QStringLiteral("4711"));
    // takeAccessCode hands back the code and empties the field. The undo that follows cannot bring
    // the code back, and a second take returns an empty string.
    EXPECT_EQ(dialog.takeAccessCode(), "4711");
    EXPECT_TRUE(field->text().isEmpty());
    field->undo();
    EXPECT_TRUE(field->text().isEmpty());
    EXPECT_EQ(dialog.takeAccessCode(), "");
}

// Answers each access-code dialog that appears with the next of `answers`
// (code, remember) and counts them; with none left it cancels. Message boxes
// are closed and their texts kept.
class AccessCodeAnswers : public QObject {
public:
    struct Answer {
        QString code;
        bool remember;
    };
    // The object must exist before the call that asks for a code, since that call runs the dialog
    // modally. The timer is a member, so polling ends when the object is destroyed at the end of
    // its scope.
    explicit AccessCodeAnswers(std::vector<Answer> answers) : answers_(std::move(answers))
    {
        timer_.setInterval(5);
        QObject::connect(&timer_, &QTimer::timeout, [this] {
            // Message boxes are handled first, one per tick, and their text is kept for the test
            // to check.
            if (auto* box = qobject_cast<QMessageBox*>(QApplication::activeModalWidget())) {
                messages.push_back(box->text().toStdString());
                box->accept();
                return;
            }
            auto* dialog = qobject_cast<CPasswordDialog*>(QApplication::activeModalWidget());
            // last_ stops a dialog from being counted twice while it is still closing. As a
            // QPointer it clears itself when that dialog is destroyed, so a later dialog is
            // counted again.
            if (!dialog || !dialog->isVisible() || dialog == last_)
                return;
            last_ = dialog;
            ++asked;
            if (answers_.empty()) {
                dialog->reject();
                return;
            }
            // Answers are used front first. Rejecting when they run out lets a test model a
            // cancelled prompt by giving no answers.
            dialog->accessCodeField()->setText(answers_.front().code);
            dialog->rememberBox()->setChecked(answers_.front().remember);
            answers_.erase(answers_.begin());
            dialog->accept();
        });
        timer_.start();
    }
    int asked = 0;
    std::vector<std::string> messages;

private:
    std::vector<Answer> answers_;
    QPointer<CPasswordDialog> last_;
    QTimer timer_;
};

TEST(PasswordDialog, ACodeRememberedForTheSessionIsNotAskedAgainUntilRefused)
{
    // The session code is held by free functions, outside any object this test owns. It is cleared
    // before and after so other tests are not affected.
    ForgetSessionAccessCode();
    struct Step {
        const char* refusal; // a message shown before the step, or null
        std::vector<AccessCodeAnswers::Answer> answers;
        std::optional<std::string> code;
        int asked;
        std::optional<std::string> kept;
    };
    const std::string refused = "The server refused the user name or password";
    // Steps run in order and share the session state. An unticked answer keeps nothing. A ticked
    // one is kept and then answers without asking. Any other failure message leaves it, while the
    // refusal message drops it so the next call asks again. The last step has no answers, so the
    // dialog is rejected and no code comes back.
    const Step steps[] = {
        {nullptr, {{QStringLiteral("1111"), false}}, "1111", 1, std::nullopt}, // not ticked: asked each time
        {nullptr, {{QStringLiteral("4711"), true}}, "4711", 1, "4711"},
        {nullptr, {}, "4711", 0, "4711"},                                       // kept: not asked
        {"Transfer failed: Timeout", {}, "4711", 0, "4711"},                    // another failure keeps it
        {refused.c_str(), {{QStringLiteral("0815"), false}}, "0815", 1, std::nullopt}, // asked again
        {nullptr, {}, std::nullopt, 1, std::nullopt},                           // cancelled
    };
    GuiInteraction ui;
    for (std::size_t i = 0; i < std::size(steps); ++i) {
        const Step& step = steps[i];
        SCOPED_TRACE(i);
        // A new answerer per step, so asked counts only this step's dialogs.
        AccessCodeAnswers answers(step.answers);
        if (step.refusal)
            ui.showMessage(step.refusal, "Read", MessageIcon::Error);
        EXPECT_EQ(ui.askAccessCode(), step.code);
        EXPECT_EQ(answers.asked, step.asked);
        EXPECT_EQ(SessionAccessCode(), step.kept);
    }
    ForgetSessionAccessCode();
}

TEST(Screenshots, CommSetupDialog)
{
    TempSettings s;
    CCommSetupDialog dialog(0, 0xC0A80132u, s.settings);
    SaveScreenshot(dialog, "commsetupdialog");
    CCommSetupDialog serial(2, 5, s.settings);
    SaveScreenshot(serial, "commsetupdialog-serial");
}

TEST(Screenshots, PortSettings)
{
    TempSettings s;
    // A stored, non-default line makes the screenshot show chosen values rather than defaults.
    s.settings.setLineSettings(2, "19200,O,7,1");
    CPortSettings dialog(2, s.settings);
    SaveScreenshot(dialog, "portsettings");
}

TEST(Screenshots, ProgressWnd)
{
    CProgressWnd progress;
    progress.setTitle("Reading Pellion.net...");
    progress.setText("Reading data to Site A.mlb");
    progress.setRange(0, 400);
    progress.setPosition(150);
    SaveScreenshot(progress, "progresswnd");
    progress.close();
}

// The end of a dump on a troubled line: a read-back mismatch and the line's figures.
TEST(Screenshots, ProgressWndEndOfADumpOnATroubledLine)
{
    CProgressWnd progress;
    progress.setTitle("Writing to Pellion.net...");
    progress.setText("Writing data from Site A.mlb");
    progress.setRange(0, 400);
    progress.setPosition(400);
    // The outcome carries one read-back mismatch in its exceptions. TransferEndText joins it with
    // the line's figures into the closing text.
    ValueTransfer dumped{Outcome::Completed("Transfer Complete!"),
                         {"Read back 104 Pulse Out 1 Max Frequency: 2500, written 0001"}};
    // The finished window waits to be closed: drawn, then closed, from inside that wait.
    QTimer::singleShot(0, &progress, [&] {
        SaveScreenshot(progress, "progresswnd-troubled-line");
        // done(0) ends the wait that finish is in, so the test goes on.
        progress.done(0);
    });
    progress.finish(TransferEndText(dumped, LineFigures{1014, 7, 9, 1, 0}));
}

// A progress window's title changes as it runs (its percent, the next file);
// the window widens to keep the title whole.
TEST(CommDialogs, ProgressWindowsWidenForTheirTitleAsItChanges)
{
    CProgressWnd progress;
    // The title is long enough to widen the window, and reaching 100% then appends " [100%]" to
    // it.
    progress.setTitle("Reading the transaction report layout from Pellion.net controller 12...");
    progress.setRange(0, 100);
    progress.setPosition(100);
    EXPECT_GE(progress.width(), TitleBarWidth(progress)) << progress.windowTitle().toStdString();
    progress.close();

    CDownloadThread job;
    CProgressDlg dialog(job);
    dialog.show();
    // Each caption is set and then the position is moved, which adds the percentage to the title.
    // The second caption is much longer, so the window must grow after it was first shown.
    dialog.setCaption(QStringLiteral("Receiving CONFIG/EQUATION.CFG"));
    dialog.setPosition(37);
    dialog.setCaption(QStringLiteral("Sending /home/technician/sites/north-rack/bay-3/TRANSRPT.CFG to CONFIG/TRANSRPT.CFG"));
    dialog.setPosition(38);
    EXPECT_GE(dialog.width(), TitleBarWidth(dialog)) << dialog.windowTitle().toStdString();
}

TEST(Screenshots, TransferDialog)
{
    CDownloadThread job;
    CProgressDlg dialog(job);
    dialog.setCaption(QStringLiteral("Receiving CONFIG/EQUATION.CFG"));
    dialog.setLine(0, QStringLiteral("EQUATION.CFG (24576 of 65535  bytes transferred)"));
    dialog.setLine(1, QStringLiteral("to: /tmp/corvane-Xa81kq"));
    dialog.setPosition(37);
    // The transfer dialog puts the percentage in front of its caption, while CProgressWnd appends
    // it in brackets.
    EXPECT_EQ(dialog.windowTitle(), QStringLiteral("37% Receiving CONFIG/EQUATION.CFG"));
    SaveScreenshot(dialog, "transferdialog");
}

TEST(Screenshots, PasswordDialog)
{
    CPasswordDialog dialog;
    QTest::keyClicks(dialog.accessCodeField(), QStringLiteral("secret"));
    SaveScreenshot(dialog, "passworddialog");
}

} // namespace
} // namespace corvane::app

namespace corvane::app::apptest {
namespace {

using SessionAccessCodeInTheApp = PartFrameFixture<CDatabasePart>;

TEST_F(SessionAccessCodeInTheApp, ASecondReadAllDoesNotAskAndTheCodeIsNeverStored)
{
    ForgetSessionAccessCode();
    // The frames ask through dialogs of their own, as in the program.
    app = std::make_unique<CCorvaneApp>(*settings, nullptr, &shell);
    ASSERT_TRUE(app->InitInstance(QStringList{QStringLiteral("--settings"), ini}));
    ASSERT_NO_FATAL_FAILURE(serveControllerFiles());
    CDatabase cards;
    // One card record is built into an image and written where the served controller files are
    // read from, so Read All has a card file to fetch.
    cards.InsertRecord("0AF3,Gate,,,1234");
    QFile image(controllerFile("CARDDATA.CFG"));
    ASSERT_TRUE(image.open(QIODevice::WriteOnly));
    const std::vector<std::uint8_t> bytes = BuildCardImage(cards);
    image.write(reinterpret_cast<const char*>(bytes.data()), static_cast<qint64>(bytes.size()));
    image.close();
    openNew(DocumentKind::CardDatabase);

    // There is one ticked answer. The first Read All asks and remembers the code for the session,
    // the second must not ask, and any message box would point to a failed read.
    AccessCodeAnswers answers({{QStringLiteral("4711"), true}});
    trigger("Read All");
    ASSERT_TRUE(openedFrame(3));
    trigger("Read All");
    ASSERT_TRUE(openedFrame(4));
    EXPECT_EQ(answers.asked, 1);
    EXPECT_TRUE(answers.messages.empty()) << answers.messages.front();

    // After sync, the code may appear neither in the raw ini text nor in any stored value; it is
    // remembered for the session only.
    settings->sync();
    QFile stored(ini);
    ASSERT_TRUE(stored.open(QIODevice::ReadOnly));
    EXPECT_FALSE(stored.readAll().contains("4711"));
    for (const QString& key : settings->store().allKeys())
        EXPECT_FALSE(settings->store().value(key).toString().contains(QStringLiteral("4711"))) << key.toStdString();
    ForgetSessionAccessCode();
}

} // namespace
} // namespace corvane::app::apptest
