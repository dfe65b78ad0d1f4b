#include "platform/EventLog.h"

#include <optional>
#include <string>
#include <vector>

#include <sys/socket.h>
#include <sys/un.h>
#include <unistd.h>

#include <gtest/gtest.h>

#include "support/TempDir.h"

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

namespace {

// A system log of the test's own: a socket of the given type at a path in a temporary folder.
class LogSocket {
public:
    LogSocket(const testsupport::TempDir& dir, int type) : path_((dir.path() / "log").string())
    {
        fd_ = ::socket(AF_UNIX, type | SOCK_CLOEXEC | SOCK_NONBLOCK, 0);
        sockaddr_un address{};
        address.sun_family = AF_UNIX;
        path_.copy(address.sun_path, path_.size());
        bound_ = ::bind(fd_, reinterpret_cast<const sockaddr*>(&address), sizeof address) == 0
            && (type != SOCK_STREAM || ::listen(fd_, 4) == 0);
        stream_ = type == SOCK_STREAM;
    }
    ~LogSocket() { ::close(fd_); }
    bool Bound() const { return bound_; }
    const std::string& Path() const { return path_; }
    // What one sender wrote, as the log received it.
    std::string Received() const
    {
        char buffer[4096];
        if (!stream_) {
            const ssize_t got = ::recv(fd_, buffer, sizeof buffer, 0);
            return got > 0 ? std::string(buffer, static_cast<std::size_t>(got)) : std::string();
        }
        const int peer = ::accept4(fd_, nullptr, nullptr, SOCK_CLOEXEC);
        if (peer < 0)
            return {};
        std::string bytes;
        ssize_t got = 0;
        while ((got = ::recv(peer, buffer, sizeof buffer, 0)) > 0)
            bytes.append(buffer, static_cast<std::size_t>(got));
        ::close(peer);
        return bytes;
    }

private:
    std::string path_;
    int fd_ = -1;
    bool bound_ = false;
    bool stream_ = false;
};

// The part of a syslog line after its priority and time stamp.
std::string WithoutStamp(const std::string& line)
{
    const std::size_t source = line.find("Slidemere[");
    return source == std::string::npos ? line : line.substr(0, line.find('>') + 1) + line.substr(source);
}

TEST(EventLog, EntriesGoToTheSystemLogAndToStandardErrorWhereThereIsNone)
{
    enum class Log { None, Datagram, Stream };
    struct Case {
        Log log;
        std::uint32_t eventId; // 0: a plain problem report of the insertion
        const char* insertion;
        std::string logged; // without the time stamp
        std::string standardError;
    };
    const std::string prefix = "<11>Slidemere[" + std::to_string(getpid()) + "]: ";
    const char* const problem = "Unable to set the picture: no desktop";
    const Case cases[] = {
        {Log::Datagram, 0x80020100u, "/photos/x.jpg", prefix + "Error reading file: /photos/x.jpg. ", ""},
        {Log::Stream, 0x80020101u, "/photos/y.jpg", prefix + "File not found: /photos/y.jpg. " + '\0', ""},
        {Log::None, 0x80020100u, "/photos/x.jpg", "", "Slidemere: /photos/x.jpg: Error reading file\n"},
        {Log::None, 0x80020101u, "/photos/y.jpg", "", "Slidemere: /photos/y.jpg: File not found\n"},
        {Log::Datagram, 0, problem, prefix + problem, std::string("Slidemere: ") + problem + "\n"},
        {Log::None, 0, problem, "", std::string("Slidemere: ") + problem + "\n"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.insertion + (" to " + std::to_string(static_cast<int>(c.log))));
        testsupport::TempDir dir;
        std::optional<LogSocket> log;
        if (c.log != Log::None) {
            log.emplace(dir, c.log == Log::Stream ? SOCK_STREAM : SOCK_DGRAM);
            ASSERT_TRUE(log->Bound());
        }
        SetSystemLogSocketForTesting(log ? log->Path() : (dir.path() / "no-log").string());
        EventSource source("Slidemere");
        testing::internal::CaptureStderr();
        if (c.eventId == 0)
            source.ReportProblem(c.insertion);
        else
            source.ReportError(c.eventId, 1, c.insertion);
        const std::string standardError = testing::internal::GetCapturedStderr();
        SetSystemLogSocketForTesting({});
        EXPECT_EQ(standardError, c.standardError);
        if (log) {
            EXPECT_EQ(WithoutStamp(log->Received()), c.logged);
        }
    }
}

} // namespace
