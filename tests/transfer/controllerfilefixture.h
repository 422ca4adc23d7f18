#pragma once
// A controller-file read or dump against a real FTP server on loopback: the
// target configuration document on a network port at 127.0.0.1, the FTP port
// in a settings store of the test's, and a scripted interaction.

#include "transferfixture.h"

#include "common/settings.h"
#include "configdoc/corvanedoc.h"
#include "device/devicefixture.h"
#include "transfer/transfersettings.h"

namespace corvane::testing {

class ControllerFileTest : public FtpServerTest {
protected:
    Settings store{local.filePath("s.ini").toStdString()};
    CCorvaneDoc controller;
    RecordingInteraction ui;
    FakeProgress progress;

    void SetUp() override
    {
        FtpServerTest::SetUp();
        store.setValue(settings::ControllerFtpPort, server.port());
        controller.commPort = 0;
        controller.controllerAddress = 0x7F000001;
    }
};

} // namespace corvane::testing
