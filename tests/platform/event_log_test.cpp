#include "platform/EventLog.h"

#include <vector>

#include <gtest/gtest.h>

using namespace platform;

namespace {

class CapturingSink : public EventLogSink {
public:
    CapturingSink() { SetEventLogSink(this); }
    ~CapturingSink() override { SetEventLogSink(nullptr); }
    void write(const EventLogEntry& entry) override { entries.push_back(entry); }
    std::vector<EventLogEntry> entries;
};

TEST(EventLog, EntriesCarryTheMessageTablesRenderedText)
{
    struct Case {
        std::uint32_t id;
        const char* insertion;
        const char* text;
    };
    const Case cases[] = {
        {0x80020100u, "/photos/x.jpg", "Error reading file: /photos/x.jpg. \r\n"},
        {0x80020101u, "/music/a b.mid", "File not found: /music/a b.mid. \r\n"},
        {0x80020101u, "/odd/%1 100%.jpg", "File not found: /odd/%1 100%.jpg. \r\n"},
        {0x12345678u, "/photos/y.jpg", "/photos/y.jpg"},
    };
    CapturingSink sink;
    EventSource source("Slidemere");
    ASSERT_TRUE(source.IsOpen());
    for (const Case& c : cases) {
        EXPECT_EQ(RenderEventMessage(c.id, c.insertion), c.text);
        source.ReportError(c.id, 1, c.insertion);
    }
    ASSERT_EQ(sink.entries.size(), std::size(cases));
    for (std::size_t i = 0; i < std::size(cases); ++i) {
        EXPECT_EQ(sink.entries[i].source, "Slidemere");
        EXPECT_EQ(sink.entries[i].eventId, cases[i].id);
        EXPECT_EQ(sink.entries[i].category, 1);
        EXPECT_EQ(sink.entries[i].insertion, cases[i].insertion);
        EXPECT_EQ(sink.entries[i].text, cases[i].text);
    }
}

} // namespace
