#include "platform/EventLog.h"

#include <atomic>
#include <mutex>

#include <syslog.h>

namespace platform {

namespace {

std::atomic<EventLogSink*> g_sink{nullptr};

struct MessageText {
    std::uint32_t id;
    const char* text;
};

// The message table; each text ends with CR LF as the table stores it.
constexpr MessageText kMessages[] = {
    {0x80020100u, "Error reading file: %1. \r\n"},
    {0x80020101u, "File not found: %1. \r\n"},
};

std::string withoutLineEnd(std::string text)
{
    while (!text.empty() && (text.back() == '\n' || text.back() == '\r'))
        text.pop_back();
    return text;
}

void writeToSyslog(const std::string& source, const std::string& text)
{
    // openlog keeps the ident pointer, so it must stay alive and unchanged while syslog may use it.
    static std::mutex mutex;
    static std::string ident;
    std::lock_guard<std::mutex> lock(mutex);
    if (ident != source) {
        ident = source;
        openlog(ident.c_str(), LOG_PID, LOG_USER);
    }
    syslog(LOG_ERR, "%s", withoutLineEnd(text).c_str());
}

} // namespace

void SetEventLogSink(EventLogSink* sink) { g_sink.store(sink); }

std::string RenderEventMessage(std::uint32_t eventId, const std::string& insertion)
{
    for (const MessageText& message : kMessages) {
        if (message.id != eventId)
            continue;
        std::string text = message.text;
        const std::size_t place = text.find("%1");
        return text.replace(place, 2, insertion);
    }
    return insertion;
}

EventSource::EventSource(const std::string& sourceName)
    : source_(sourceName)
    , open_(true)
{
}

void EventSource::ReportError(std::uint32_t eventId, std::uint16_t category, const std::string& insertion)
{
    if (!open_)
        return;
    EventLogEntry entry;
    entry.source = source_;
    entry.eventId = eventId;
    entry.category = category;
    entry.insertion = insertion;
    entry.text = RenderEventMessage(eventId, insertion);
    if (EventLogSink* sink = g_sink.load())
        sink->write(entry);
    else
        writeToSyslog(source_, entry.text);
}

} // namespace platform
