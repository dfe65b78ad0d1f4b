#include "platform/TerminationSignals.h"

#include <gtest/gtest.h>

#include <QCoreApplication>
#include <QEventLoop>
#include <QTimer>

#include <csignal>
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
    platform::TerminationSignals watcher;
    for (int signalNumber : {SIGTERM, SIGINT, SIGHUP})
        std::raise(signalNumber);
    EXPECT_EQ(Received(watcher, 3), (std::vector<int>{SIGTERM, SIGINT, SIGHUP}));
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

} // namespace
