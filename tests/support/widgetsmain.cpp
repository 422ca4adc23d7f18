// The app tests' main: one QApplication for the widget tests, offscreen unless
// a display platform was chosen.

#include <QApplication>
#include <QTemporaryDir>

#include <gtest/gtest.h>

#include <cstdlib>

int main(int argc, char** argv)
{
    if (!std::getenv("QT_QPA_PLATFORM"))
        setenv("QT_QPA_PLATFORM", "offscreen", 1);
    QApplication app(argc, argv);
    // Copies that uploads keep of controller files go to a folder of the run's own.
    QTemporaryDir backups;
    setenv("CORVANE_BACKUP_DIR", backups.path().toLocal8Bit().constData(), 1);
    // So do the locks of the controllers written to.
    QTemporaryDir state;
    setenv("XDG_STATE_HOME", state.path().toLocal8Bit().constData(), 1);
    ::testing::InitGoogleTest(&argc, argv);
    return RUN_ALL_TESTS();
}
