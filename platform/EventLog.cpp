#include "platform/EventLog.h"

#include <atomic>
#include <cstdio>
#include <ctime>
#include <mutex>

#include <sys/socket.h>
#include <sys/un.h>
#include <syslog.h>
#include <unistd.h>

#include "platform/FileDescriptor.h"

namespace platform {

namespace {

std::atomic<EventLogSink*> g_sink{nullptr};

const char* const kSystemLogSocket = "/dev/log";
std::mutex g_socketMutex;
std::string g_socketForTesting;

struct MessageText {
    std::uint32_t id;
    const char* text;
};

// The message table; each text ends with CR LF as the table stores it.
constexpr MessageText kMessages[] = {
    {0x80020100u, "Error reading file: %1. \r\n"},
    {0x80020101u, "File not found: %1. \r\n"},
};

const char* MessageFor(std::uint32_t eventId)
{
    for (const MessageText& message : kMessages)
        if (message.id == eventId)
            return message.text;
    return nullptr;
}

std::string withoutLineEnd(std::string text)
{
    while (!text.empty() && (text.back() == '\n' || text.back() == '\r'))
        text.pop_back();
    return text;
}

std::string SystemLogSocket()
{
    std::lock_guard<std::mutex> lock(g_socketMutex);
    return g_socketForTesting.empty() ? std::string(kSystemLogSocket) : g_socketForTesting;
}

// One line in the form the C library's syslog writes: "<priority>Mmm dd hh:mm:ss ident[pid]: text".
std::string SystemLogLine(const std::string& source, const std::string& text)
{
    char stamp[32] = "";
    const std::time_t now = std::time(nullptr);
    std::tm local{};
    if (localtime_r(&now, &local))
        std::strftime(stamp, sizeof stamp, "%h %e %T", &local);
    return "<" + std::to_string(LOG_USER | LOG_ERR) + ">" + stamp + " " + source + "[" + std::to_string(getpid())
        + "]: " + withoutLineEnd(text);
}

// Sends the line to the system log's socket, a datagram one or else a stream one as the C library tries
// them. False when there is no log to take it, or it would have to wait for room: the show never waits on
// its log.
bool SendToSystemLog(const std::string& source, const std::string& text)
{
    const std::string path = SystemLogSocket();
    sockaddr_un address{};
    address.sun_family = AF_UNIX;
    if (path.size() >= sizeof address.sun_path)
        return false;
    path.copy(address.sun_path, path.size());
    const std::string line = SystemLogLine(source, text);
    for (const int type : {SOCK_DGRAM, SOCK_STREAM}) {
        const FileDescriptor socket(::socket(AF_UNIX, type | SOCK_CLOEXEC, 0));
        if (socket.get() < 0
            || ::connect(socket.get(), reinterpret_cast<const sockaddr*>(&address), sizeof address) != 0)
            continue;
        // A stream log tells its lines apart by the zero after each.
        const std::size_t size = line.size() + (type == SOCK_STREAM ? 1 : 0);
        if (::send(socket.get(), line.c_str(), size, MSG_NOSIGNAL | MSG_DONTWAIT) == static_cast<ssize_t>(size))
            return true;
    }
    return false;
}

void WriteToStandardError(const EventLogEntry& entry)
{
    const std::string line = StandardErrorLine(entry) + "\n";
    std::fwrite(line.data(), 1, line.size(), stderr);
    std::fflush(stderr);
}

// The entry goes to the sink, or else to the system log; standard error gets it as well when asked to, and
// always where no log took it.
void Deliver(const EventLogEntry& entry, bool alsoToStandardError)
{
    if (EventLogSink* sink = g_sink.load()) {
        sink->write(entry);
        return;
    }
    const bool logged = SendToSystemLog(entry.source, entry.text);
    if (alsoToStandardError || !logged)
        WriteToStandardError(entry);
}

} // namespace

void SetEventLogSink(EventLogSink* sink) { g_sink.store(sink); }

void SetSystemLogSocketForTesting(const std::string& path)
{
    std::lock_guard<std::mutex> lock(g_socketMutex);
    g_socketForTesting = path;
}

std::string RenderEventMessage(std::uint32_t eventId, const std::string& insertion)
{
    const char* message = MessageFor(eventId);
    if (!message)
        return insertion;
    std::string text = message;
    const std::size_t place = text.find("%1");
    return text.replace(place, 2, insertion);
}

std::string StandardErrorLine(const EventLogEntry& entry)
{
    const char* message = MessageFor(entry.eventId);
    if (!message)
        return entry.source + ": " + withoutLineEnd(entry.text);
    const std::string text = message;
    return entry.source + ": " + entry.insertion + ": " + text.substr(0, text.find(": %1"));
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
    Deliver(entry, false);
}

void EventSource::ReportProblem(const std::string& text)
{
    if (!open_)
        return;
    EventLogEntry entry;
    entry.source = source_;
    entry.insertion = text;
    entry.text = text;
    Deliver(entry, true);
}

} // namespace platform
