// The core and CLI tests' main: a QCoreApplication for the Qt event loop, no
// widgets.

#include <QCoreApplication>
#include <QTemporaryDir>

#include <gtest/gtest.h>

#include <cstdlib>

int main(int argc, char** argv)
{
    QCoreApplication app(argc, argv);
    // Copies that uploads keep of controller files go to a folder of the run's own.
    QTemporaryDir backups;
    setenv("CORVANE_BACKUP_DIR", backups.path().toLocal8Bit().constData(), 1);
    // So do the locks of the controllers written to.
    QTemporaryDir state;
    setenv("XDG_STATE_HOME", state.path().toLocal8Bit().constData(), 1);
    ::testing::InitGoogleTest(&argc, argv);
    return RUN_ALL_TESTS();
}
