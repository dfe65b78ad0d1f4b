#pragma once
#include <cstdint>
#include <string>

namespace platform {

// The system event log. Entries go to syslog under the source's name with error priority, rendered
// from the message table ("Error reading file: %1. ", "File not found: %1. " for the two event ids).

struct EventLogEntry {
    std::string source;
    std::uint32_t eventId = 0;
    std::uint16_t category = 0;
    std::string insertion; // the one insertion string
    std::string text;      // the message table's text with the insertion in place of %1
};

// Where entries go instead of syslog; tests install a capturing sink.
class EventLogSink {
public:
    virtual ~EventLogSink() = default;
    virtual void write(const EventLogEntry& entry) = 0;
};

// nullptr puts syslog back.
void SetEventLogSink(EventLogSink* sink);

// Renders an event id's message text with its insertion string; unknown ids give the insertion alone.
std::string RenderEventMessage(std::uint32_t eventId, const std::string& insertion);

// Opens the source; false when it cannot be opened (the entry is then dropped).
class EventSource {
public:
    explicit EventSource(const std::string& sourceName);
    bool IsOpen() const { return open_; }
    // Writes one error entry.
    void ReportError(std::uint32_t eventId, std::uint16_t category, const std::string& insertion);

private:
    std::string source_;
    bool open_ = false;
};

} // namespace platform
