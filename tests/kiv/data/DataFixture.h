#pragma once
// Common set-up of the data access tests: recorded message boxes, a fake server installed as
// the connection maker and the module's thread state forgotten before and after each test.
#include <gtest/gtest.h>

#include <QString>
#include <memory>
#include <ostream>

#include "kiv/data/modSubroutines.h"
#include "platform/RecordingDesktopServices.h"
#include "support/FakeDatabase.h"

// Readable QString values in assertion failures.
inline void PrintTo(const QString& text, std::ostream* os) {
    *os << '"' << text.toStdString() << '"';
}

namespace test {

// One recorded message box, field by field.
inline void expectBox(const plat::RecordingDesktopServices::Event& box, const QString& text,
                      const QString& title, plat::MsgButtons buttons, plat::MsgIcon icon) {
    EXPECT_EQ(box.text, text);
    EXPECT_EQ(box.title, title);
    EXPECT_EQ(box.buttons, buttons);
    EXPECT_EQ(box.icon, icon);
}

class DataFixture : public ::testing::Test {
  protected:
    void SetUp() override {
        modSubroutines::ResetModuleState();
        db = FakeDatabase::install();
        // A database on which this version already ran and the host change was acknowledged.
        db->setParam("PEVO.KIV.Version", modSubroutines::LibraryVersionText());
        db->setParam("PEVO.KIV.Imis_Version", "20.1.30");
        db->setParam("System_Control.Version", "20.1.30");
        db->setParam("PEVO.KIV.Imis_Checksum", "C0FFEE");
        db->setParam("System_Control.Checksum", "C0FFEE");
    }
    void TearDown() override {
        modSubroutines::ResetModuleState();
        FakeDatabase::uninstall();
    }

    bool connect(std::int32_t level = 9) {
        return modSubroutines::InitializeConnection("SRV01", "IMIS", "JSMITH_IMIS", "s3cr'et",
                                                    level);
    }
    // Connects and forgets what the connection did, so a test sees only its own work.
    void connected() {
        ASSERT_TRUE(connect());
        ASSERT_TRUE(desktop.messageBoxes().empty()) << desktop.messageTexts()[0].toStdString();
        db->clearLog();
    }

    plat::RecordingDesktopServices desktop;
    std::shared_ptr<FakeDatabase> db;
};

}  // namespace test
