#pragma once
#include <cstdint>
#include <string>

namespace platform {

// The system event log. Entries go to the system log (the syslog socket) under the source's name with
// error priority, rendered from the message table ("Error reading file: %1. ", "File not found: %1. " for
// the two event ids). Where no system log can be reached, the entry is written to standard error instead
// as "Source: insertion: what happened", so that it is never lost.

struct EventLogEntry {
    std::string source;
    std::uint32_t eventId = 0; // 0 for a plain problem report
    std::uint16_t category = 0;
    std::string insertion; // the one insertion string
    std::string text;      // the message table's text with the insertion in place of %1
};

// Where entries go instead of the system log; tests install a capturing sink.
class EventLogSink {
public:
    virtual ~EventLogSink() = default;
    virtual void write(const EventLogEntry& entry) = 0;
};

// nullptr puts the system log back.
void SetEventLogSink(EventLogSink* sink);

// The socket the system log listens on ("/dev/log"); tests point it elsewhere, an empty path restores it.
void SetSystemLogSocketForTesting(const std::string& path);

// Renders an event id's message text with its insertion string; unknown ids give the insertion alone.
std::string RenderEventMessage(std::uint32_t eventId, const std::string& insertion);

// The line standard error gets for an entry: "Source: insertion: what happened", what happened being the
// message text without its insertion ("Error reading file"); a plain report gives "Source: text".
std::string StandardErrorLine(const EventLogEntry& entry);

// Opens the source; false when it cannot be opened (the entry is then dropped).
class EventSource {
public:
    explicit EventSource(const std::string& sourceName);
    bool IsOpen() const { return open_; }
    // Writes one error entry: to the system log, or to standard error where there is none.
    void ReportError(std::uint32_t eventId, std::uint16_t category, const std::string& insertion);
    // Reports a failure the user is not shown otherwise: to the system log and to standard error.
    void ReportProblem(const std::string& text);

private:
    std::string source_;
    bool open_ = false;
};

} // namespace platform
