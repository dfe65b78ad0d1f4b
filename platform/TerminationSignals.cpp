#include "platform/TerminationSignals.h"

#include <QPointer>
#include <QSocketNotifier>

#include <atomic>
#include <cerrno>
#include <csignal>
#include <fcntl.h>
#include <stdexcept>
#include <unistd.h>

namespace platform {

namespace {

constexpr std::array<int, 3> kSignals = {SIGTERM, SIGINT, SIGHUP};

// The write end of the pipe of the one watcher that exists; the handler can reach nothing else.
volatile std::sig_atomic_t g_writeEnd = -1;
// Set by the first request. Two requests may be handled at once in two threads, so taking the first one is
// one indivisible exchange.
std::atomic<bool> g_requested{false};
static_assert(std::atomic<bool>::is_always_lock_free, "the signal handler may only use lock-free atomics");
std::array<struct sigaction, kSignals.size()> g_previous{};
std::array<bool, kSignals.size()> g_watched{};

void EndAtOnce(int)
{
    _exit(0);
}

void HandOver(int signalNumber)
{
    // A request that comes while an earlier one is still being handled asks for the end now.
    if (g_requested.exchange(true))
        _exit(0);
    const int savedErrno = errno;
    const auto byte = static_cast<unsigned char>(signalNumber);
    if (g_writeEnd >= 0)
        [[maybe_unused]] const ssize_t written = write(g_writeEnd, &byte, 1);
    errno = savedErrno;
}

bool Ignored(int signalNumber)
{
    struct sigaction current {};
    return sigaction(signalNumber, nullptr, &current) == 0 && current.sa_handler == SIG_IGN;
}

struct sigaction HandlerAction(void (*handler)(int))
{
    struct sigaction action {};
    action.sa_handler = handler;
    sigemptyset(&action.sa_mask);
    action.sa_flags = SA_RESTART;
    return action;
}

} // namespace

void EndOnTerminationSignals()
{
    const struct sigaction action = HandlerAction(&EndAtOnce);
    for (const int signalNumber : kSignals)
        if (!Ignored(signalNumber))
            sigaction(signalNumber, &action, nullptr);
}

TerminationSignals::TerminationSignals(QObject* parent) : QObject(parent)
{
    if (g_writeEnd >= 0)
        throw std::logic_error("termination signals are watched already");
    if (pipe2(pipe_, O_CLOEXEC | O_NONBLOCK) != 0)
        throw std::runtime_error("cannot watch termination signals: no pipe");
    g_requested.store(false);
    g_writeEnd = pipe_[1];
    notifier_ = new QSocketNotifier(pipe_[0], QSocketNotifier::Read, this);
    connect(notifier_, &QSocketNotifier::activated, this, &TerminationSignals::Drain);
    const struct sigaction action = HandlerAction(&HandOver);
    for (std::size_t i = 0; i < kSignals.size(); ++i) {
        g_watched[i] = !Ignored(kSignals[i]);
        if (g_watched[i])
            sigaction(kSignals[i], &action, &g_previous[i]);
    }
}

TerminationSignals::~TerminationSignals()
{
    Release();
    g_writeEnd = -1;
    delete notifier_;
    close(pipe_[0]);
    close(pipe_[1]);
}

bool TerminationSignals::Requested() const
{
    return g_requested.load();
}

const std::atomic<bool>& TerminationSignals::RequestFlag()
{
    return g_requested;
}

void TerminationSignals::Release()
{
    if (released_)
        return;
    released_ = true;
    for (std::size_t i = 0; i < kSignals.size(); ++i)
        if (g_watched[i])
            sigaction(kSignals[i], &g_previous[i], nullptr);
    notifier_->setEnabled(false);
}

void TerminationSignals::Drain()
{
    // A receiver may end the watch, or delete the watcher, on the first request.
    const QPointer<TerminationSignals> alive(this);
    unsigned char byte = 0;
    while (alive && !released_ && read(pipe_[0], &byte, 1) == 1)
        emit Received(byte);
}

} // namespace platform
