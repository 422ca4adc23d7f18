// "Corvane General Options": its controls and texts, and what OK and Cancel
// leave in the settings store.

#include "configdoc/appoptionsdlg.h"

#include "common/help.h"
#include "common/settings.h"

#include <QCheckBox>
#include <QComboBox>
#include <QDialogButtonBox>
#include <QDir>
#include <QGroupBox>
#include <QLabel>
#include <QPushButton>
#include <QSettings>
#include <QTemporaryDir>

#include <gtest/gtest.h>

#include <memory>

namespace corvane::app {
namespace {

// Fixture that gives each test its own settings store in a fresh temporary directory. Members are
// initialised in declaration order, so dir must stay before ini and ini before settings, which is
// built from that file path.
class AppOptionsTest : public ::testing::Test {
protected:
    // The directory and the INI file in it are removed with the fixture, so each test starts on an
    // empty store and no value carries over to the next test.
    QTemporaryDir dir;
    QString ini = dir.filePath(QStringLiteral("corvane.ini"));
    // The dialogs are handed a reference to this store, so it must outlive every dialog a test
    // makes.
    std::unique_ptr<Settings> settings = std::make_unique<Settings>(ini.toStdString());

    // What the store holds, read back from the file as another process would.
    QString stored(const IntSetting& key)
    {
        // Flushes the store to its file first; without this, a value just set through settings
        // might not be in the file yet when QSettings reads it.
        settings->sync();
        // A separate QSettings on the same INI file reads what is on disk, not the store's own
        // copy in memory.
        QSettings file(ini, QSettings::IniFormat);
        // The key is "section/name", the form QSettings uses for a key inside an INI group. An
        // absent key gives an empty string, which the Cancel test uses to show that a value was
        // never written.
        return file.value(QStringLiteral("%1/%2").arg(key.section, key.name)).toString();
    }
    void clickButton(CAppOptionsDlg& dialog, QDialogButtonBox::StandardButton which)
    {
        // The dialog must have a button box holding the requested standard button. click() emits
        // the same signals as a user's click, so the dialog's own accept or reject path runs.
        dialog.findChild<QDialogButtonBox*>()->button(which)->click();
    }
};

TEST_F(AppOptionsTest, ControlsAndTexts)
{
    // Built on an empty store, so every control shows its default.
    CAppOptionsDlg dialog(*settings);
    EXPECT_EQ(dialog.windowTitle(), "Corvane General Options");
    // Only the print-level combo is asked for its help topic here.
    EXPECT_EQ(HelpTopicFor(dialog.printSuppressBelowLvl()), 1140); // F1 on any control

    const auto groups = dialog.findChildren<QGroupBox*>();
    // ASSERT rather than EXPECT, because the lines below index groups[0] and groups[1].
    ASSERT_EQ(groups.size(), 2);
    EXPECT_EQ(groups[0]->title(), "Display Options");
    EXPECT_EQ(groups[1]->title(), "Printing Options");

    // Each check box is paired with its expected caption, which also serves as the failure message
    // in the loop.
    const std::pair<QCheckBox*, const char*> checks[] = {
        {dialog.viewShowSecLvl(), "Display security level in parameter list view"},
        {dialog.viewShowUnused(), "Display unused arms and meters in directory tree"},
        {dialog.printSuppressUnused(), "Suppress printing unused recipes"},
        {dialog.printShowSecLvl(), "Include security level on printout"},
    };
    for (auto [box, text] : checks) {
        EXPECT_EQ(box->text(), text);
        // With nothing stored, every box starts unchecked.
        EXPECT_FALSE(box->isChecked()) << text;
    }
    // parent() is the direct parent widget, so each box must sit directly in its group box and not
    // in an inner container widget.
    EXPECT_EQ(dialog.viewShowSecLvl()->parent(), groups[0]);
    EXPECT_EQ(dialog.printShowSecLvl()->parent(), groups[1]);

    struct ComboCase {
        QComboBox* combo;
        const char* label;
        QGroupBox* group;
    };
    const ComboCase combos[] = {
        {dialog.viewTextCharSet(), "Character set for Text Program Codes:", groups[0]},
        {dialog.printSuppressBelowLvl(), "Limit printout of parameters to:", groups[1]},
    };
    for (const ComboCase& c : combos) {
        // With an empty store, each combo starts on its first choice.
        EXPECT_EQ(c.combo->currentIndex(), 0);
        EXPECT_EQ(c.combo->parent(), c.group);
        QLabel* label = nullptr;
        // The caption is found through the label's buddy link rather than by position, so the
        // check holds however the group's layout orders its children. If several labels point at
        // the combo, the last one found is used.
        for (QLabel* l : c.group->findChildren<QLabel*>())
            if (l->buddy() == c.combo)
                label = l;
        // Stops this test before label->text() would be read through a null pointer.
        ASSERT_NE(label, nullptr) << c.label;
        EXPECT_EQ(label->text(), c.label);
    }
}

TEST_F(AppOptionsTest, OkStoresAllSevenValuesAsIntegers)
{
    // The recent-file count has no control in this dialog. Seeding it with 5 shows that OK writes
    // it back unchanged.
    settings->setValue(settings::MRUFileCount, 5);
    settings->setValue(settings::ViewShowUnused, 1);
    settings->setValue(settings::PrintSuppressBelowLvl, 1);

    CAppOptionsDlg dialog(*settings);
    // The controls are read only after show(). The Cancel test shows that showing the dialog loads
    // them from the store.
    dialog.show();
    // The stored 1s appear as a checked box and as combo index 1.
    EXPECT_TRUE(dialog.viewShowUnused()->isChecked());
    EXPECT_EQ(dialog.printSuppressBelowLvl()->currentIndex(), 1);

    // Every control is moved away from its starting state, so each stored value below proves a
    // write.
    dialog.viewShowSecLvl()->setChecked(true);
    dialog.viewShowUnused()->setChecked(false);
    dialog.viewTextCharSet()->setCurrentIndex(1);
    dialog.printSuppressUnused()->setChecked(true);
    dialog.printShowSecLvl()->setChecked(true);
    dialog.printSuppressBelowLvl()->setCurrentIndex(2);
    clickButton(dialog, QDialogButtonBox::Ok);
    EXPECT_EQ(dialog.result(), QDialog::Accepted);

    // Compared as strings because stored() reads the raw INI text. "1" and "0" show that check
    // boxes are stored as integers, not as true or false.
    const std::pair<IntSetting, const char*> expected[] = {
        {settings::MRUFileCount, "5"},     {settings::ViewShowSecLvl, "1"},      {settings::ViewShowUnused, "0"},
        {settings::ViewTextCharSet, "1"},  {settings::PrintSuppressUnused, "1"}, {settings::PrintShowSecLvl, "1"},
        {settings::PrintSuppressBelowLvl, "2"},
    };
    // The section and name in the message show which key differed.
    for (auto [key, text] : expected)
        EXPECT_EQ(stored(key), text) << key.section << "/" << key.name;
}

TEST_F(AppOptionsTest, EveryComboChoiceIsStoredDistinctlyAndShownAgain)
{
    // Pairs a pointer to the const member returning the combo with the key that combo writes, so
    // one loop covers both combos.
    struct Combo {
        QComboBox* (CAppOptionsDlg::*box)() const;
        IntSetting key;
    };
    const Combo combos[] = {
        {&CAppOptionsDlg::viewTextCharSet, settings::ViewTextCharSet},
        {&CAppOptionsDlg::printSuppressBelowLvl, settings::PrintSuppressBelowLvl},
    };
    for (const Combo& c : combos) {
        SCOPED_TRACE(c.key.name);
        // A throwaway dialog is built only to learn how many choices the combo has. It is
        // destroyed at the end of this full expression.
        const int count = (CAppOptionsDlg(*settings).*c.box)()->count();
        // With a single choice, the distinctness check below would prove nothing.
        ASSERT_GT(count, 1);
        QStringList values;
        for (int i = 0; i < count; ++i) {
            {
                // The inner block destroys this dialog before the store is read back, so the next
                // dialog starts from what OK wrote.
                CAppOptionsDlg dialog(*settings);
                dialog.show();
                (dialog.*c.box)()->setCurrentIndex(i);
                clickButton(dialog, QDialogButtonBox::Ok);
            }
            // Each index must store a value that no earlier index stored. For example, if indexes
            // 1 and 2 both stored "1", the pass for index 2 fails here.
            EXPECT_FALSE(values.contains(stored(c.key))) << "choice " << i << " stores " << stored(c.key).toStdString();
            values << stored(c.key);
            // A new dialog on the same store must select the same index again, so the
            // index-to-value mapping works in both directions.
            CAppOptionsDlg again(*settings);
            again.show();
            EXPECT_EQ((again.*c.box)()->currentIndex(), i);
        }
    }
}

TEST_F(AppOptionsTest, CancelChangesNothingAndTheNextShowReadsTheStore)
{
    // A stored value that the cancelled edit tries to clear.
    settings->setValue(settings::PrintShowSecLvl, 1);
    CAppOptionsDlg dialog(*settings);
    dialog.show();
    dialog.printShowSecLvl()->setChecked(false);
    dialog.viewShowSecLvl()->setChecked(true);
    // Both edits made above must be thrown away by Cancel.
    clickButton(dialog, QDialogButtonBox::Cancel);
    EXPECT_EQ(dialog.result(), QDialog::Rejected);
    EXPECT_EQ(stored(settings::PrintShowSecLvl), "1");
    EXPECT_EQ(stored(settings::ViewShowSecLvl), ""); // never written
    // Cancel writes no key at all, not even one the dialog has no control for.
    EXPECT_EQ(stored(settings::MRUFileCount), "");

    // The same dialog object shown again shows what is stored, not what was cancelled.
    settings->setValue(settings::ViewTextCharSet, 1);
    // Showing the same object again reloads it from the store: both cancelled edits are gone, and
    // the value set while it was hidden appears.
    dialog.show();
    EXPECT_TRUE(dialog.printShowSecLvl()->isChecked());
    EXPECT_FALSE(dialog.viewShowSecLvl()->isChecked());
    EXPECT_EQ(dialog.viewTextCharSet()->currentIndex(), 1);
    dialog.hide();
}

TEST_F(AppOptionsTest, ValuesTheCombosCannotShowSurviveOk)
{
    // Values outside the combos' choices: 4 is past the last choice and -1 is below the first.
    settings->setValue(settings::ViewTextCharSet, 4);
    settings->setValue(settings::PrintSuppressBelowLvl, -1);
    CAppOptionsDlg dialog(*settings);
    dialog.show();
    // QComboBox uses -1 for "nothing selected", so a stored value it cannot show leaves the combo
    // blank.
    EXPECT_EQ(dialog.viewTextCharSet()->currentIndex(), -1);
    clickButton(dialog, QDialogButtonBox::Ok);
    // OK with an untouched blank combo writes the stored value back, not -1 or the first choice.
    EXPECT_EQ(stored(settings::ViewTextCharSet), "4");
    EXPECT_EQ(stored(settings::PrintSuppressBelowLvl), "-1");
    // The unset count was read as its default, and OK wrote that value, so the key now exists.
    EXPECT_EQ(stored(settings::MRUFileCount), "8"); // the default, as read
}

} // namespace
} // namespace corvane::app

// Outside the test namespaces, so names are fully qualified. Two non-default values are stored so
// the picture shows a checked box and a changed combo.
TEST(Screenshots, GeneralOptions)
{
    QTemporaryDir dir;
    corvane::Settings settings(dir.filePath(QStringLiteral("corvane.ini")).toStdString());
    settings.setValue(corvane::settings::ViewShowSecLvl, 1);
    settings.setValue(corvane::settings::PrintSuppressBelowLvl, 1);
    corvane::app::CAppOptionsDlg dialog(settings);
    dialog.show();
    // The folder lies under the build directory named by a compile-time macro. mkpath creates it
    // when missing and also succeeds when it already exists.
    const QString folder = QStringLiteral(CORVANE_BUILD_DIR "/screenshots");
    QDir().mkpath(folder);
    // grab() renders the shown dialog into a pixmap. save() returns false when the PNG cannot be
    // written.
    EXPECT_TRUE(dialog.grab().save(folder + QStringLiteral("/general_options.png")));
}
