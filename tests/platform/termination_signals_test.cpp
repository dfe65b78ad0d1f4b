#include "platform/TerminationSignals.h"

#include <gtest/gtest.h>

#include <QCoreApplication>
#include <QEventLoop>
#include <QTimer>

#include <csignal>
#include <functional>
#include <sys/wait.h>
#include <unistd.h>
#include <stdexcept>
#include <vector>

namespace {

// Runs the event loop until the watcher has reported `count` signals.
std::vector<int> Received(platform::TerminationSignals& watcher, std::size_t count)
{
    std::vector<int> received;
    QEventLoop loop;
    QObject::connect(&watcher, &platform::TerminationSignals::Received, &loop, [&](int signalNumber) {
        received.push_back(signalNumber);
        if (received.size() == count)
            loop.quit();
    });
    loop.exec();
    return received;
}

TEST(TerminationSignals, EachSignalReachesTheEventLoopInsteadOfEndingTheProgram)
{
    for (int signalNumber : {SIGTERM, SIGINT, SIGHUP}) {
        platform::TerminationSignals watcher;
        std::raise(signalNumber);
        EXPECT_EQ(Received(watcher, 1), (std::vector<int>{signalNumber}));
    }
}

TEST(TerminationSignals, OneWatcherAtATimeAndTheHandlersGoWithIt)
{
    {
        platform::TerminationSignals watcher;
        EXPECT_THROW(platform::TerminationSignals(), std::logic_error);
    }
    struct sigaction current {};
    sigaction(SIGTERM, nullptr, &current);
    EXPECT_EQ(current.sa_handler, SIG_DFL);
    platform::TerminationSignals again;
    std::raise(SIGINT);
    EXPECT_EQ(Received(again, 1), (std::vector<int>{SIGINT}));
}

TEST(TerminationSignals, ReleaseGivesTheRequestsBackAtOnce)
{
    platform::TerminationSignals watcher;
    struct sigaction current {};
    sigaction(SIGTERM, nullptr, &current);
    EXPECT_NE(current.sa_handler, SIG_DFL);
    watcher.Release();
    sigaction(SIGTERM, nullptr, &current);
    EXPECT_EQ(current.sa_handler, SIG_DFL);
}

// How a child process that is asked to end finishes: its exit code, or 128 + the signal that ended it.
int EndOfChild(const std::function<void()>& child)
{
    const pid_t pid = fork();
    if (pid == 0) {
        child();
        _exit(3); // the request was not taken as one
    }
    int status = 0;
    waitpid(pid, &status, 0);
    return WIFEXITED(status) ? WEXITSTATUS(status) : 128 + WTERMSIG(status);
}

TEST(TerminationSignals, FromTheFirstLineARequestEndsTheProgramAtOnceWithCodeZero)
{
    struct Case {
        int signalNumber;
        bool ignoredAtStart; // as nohup starts a program
        bool endsAtOnce;     // EndOnTerminationSignals was called
        int exitCode;
    };
    const Case cases[] = {
        {SIGTERM, false, true, 0},
        {SIGINT, false, true, 0},
        {SIGHUP, false, true, 0},
        {SIGHUP, true, true, 3},
        {SIGTERM, false, false, 128 + SIGTERM},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.signalNumber);
        EXPECT_EQ(EndOfChild([&] {
                      if (c.ignoredAtStart)
                          signal(c.signalNumber, SIG_IGN);
                      if (c.endsAtOnce)
                          platform::EndOnTerminationSignals();
                      raise(c.signalNumber);
                  }),
                  c.exitCode);
    }
}

// Whoever asks again does not wait for the close path: a second request ends the program at once, whether
// or not the event loop has seen the first, and whatever the two signals are.
TEST(TerminationSignals, ASecondRequestEndsTheProgramAtOnceWithCodeZero)
{
    struct Case {
        int first;
        int second;
        bool firstSeen; // the event loop took the first before the second came
    };
    const Case cases[] = {
        {SIGTERM, SIGTERM, false}, {SIGTERM, SIGINT, true}, {SIGHUP, SIGTERM, false}, {SIGINT, SIGHUP, true},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(std::to_string(c.first) + " then " + std::to_string(c.second));
        EXPECT_EQ(EndOfChild([&] {
                      platform::TerminationSignals watcher;
                      raise(c.first);
                      if (c.firstSeen && Received(watcher, 1) != std::vector<int>{c.first})
                          _exit(4);
                      raise(c.second);
                  }),
                  0);
    }
}

} // namespace
