#include "piclib/SMLEventLog.h"

#include <gtest/gtest.h>

#include "PiclibTestSupport.h"
#include "platform/Registry.h"
#include "support/TempDir.h"

namespace {

const char* const SourceKey = "SYSTEM\\CurrentControlSet\\Services\\EventLog\\Application\\Slidemere";

TEST(EventLogRoutines, RegistrationNeedsAWritableMachineHive)
{
    testsupport::ScopedUserFolders folders;
    EXPECT_FALSE(RegisterEventLogSource(SMEventSource, SMEventMessageFile, 1));
    EXPECT_FALSE(platform::Registry(platform::RootKey::LocalMachine).KeyExists(SourceKey));

    platform::Registry::SetMachineHiveWritable(true);
    for (int i = 0; i < 2; ++i) {
        EXPECT_TRUE(RegisterEventLogSource(SMEventSource, SMEventMessageFile, 1));
        platform::Registry machine(platform::RootKey::LocalMachine);
        ASSERT_TRUE(machine.OpenKey(SourceKey, false));
        EXPECT_EQ(machine.GetDataType("EventMessageFile"), platform::ValueType::ExpandString);
        EXPECT_EQ(machine.ReadString("EventMessageFile"), "Slidemere.scr");
        EXPECT_EQ(machine.ReadInteger("TypesSupported"), 7);
        EXPECT_EQ(machine.ReadString("CategoryMessageFile"), "Slidemere.scr");
        EXPECT_EQ(machine.ReadInteger("CategoryCount"), 1);
    }
    platform::Registry::SetMachineHiveWritable(false);
}

TEST(EventLogRoutines, ReportsAreErrorEntriesWithOneInsertion)
{
    piclibtest::EventCapture events;
    ReportErrorEvent(SMEventSource, SMEventFileNotFound, SMEventCategoryGeneral, "/p/gone.jpg");
    ReportErrorEvent(SMEventSource, SMEventErrorReadingFile, SMEventCategoryGeneral, "/p/bad.jpg");
    ReportErrorEvent(SMEventSource, SMEventFileNotFound, SMEventCategoryGeneral, nullptr);
    ASSERT_EQ(events.entries.size(), 3u);
    EXPECT_EQ(events.entries[0].text, "File not found: /p/gone.jpg. \r\n");
    EXPECT_EQ(events.entries[1].text, "Error reading file: /p/bad.jpg. \r\n");
    EXPECT_EQ(events.entries[1].source, "Slidemere");
    EXPECT_EQ(events.entries[1].category, 1);
    EXPECT_EQ(events.entries[2].insertion, "");
}

} // namespace
