#pragma once
#include <QObject>

#include <array>
#include <atomic>

class QSocketNotifier;

namespace platform {

// How a program ends when it is asked to (SIGTERM, SIGINT, SIGHUP: kill, timeout, Ctrl+C, a closed
// terminal). A request to end is never lost, whatever the program is doing when it comes:
// - EndOnTerminationSignals, called on the first line of a program, makes every request end the process
//   at once with exit code 0, wherever it stands;
// - while a TerminationSignals object lives, requests go to it instead and reach the main thread as a Qt
//   signal, so that the program ends through its own close path. A program holds one only while it has
//   something to keep (a show to remember, a conversion under way) and gives the requests back as soon as
//   that is safe. A second request while it lives ends the process at once with exit code 0: whoever asks
//   again will not wait for the close path.
// Signals that were ignored when the program started (nohup) stay ignored.
void EndOnTerminationSignals();

// Turns the first request to end into a Qt signal on the main thread while it lives. The signal handler
// only writes to a pipe; the notifier reads it in the event loop. One at a time in a process; the previous
// handlers come back when it goes, or earlier through Release.
class TerminationSignals : public QObject {
    Q_OBJECT
public:
    explicit TerminationSignals(QObject* parent = nullptr);
    ~TerminationSignals() override;
    TerminationSignals(const TerminationSignals&) = delete;
    TerminationSignals& operator=(const TerminationSignals&) = delete;

    // Whether a request came since the object was made, whether or not the event loop has seen it yet.
    bool Requested() const;
    // The flag behind Requested, set by the signal handler itself: long work that does not return to the
    // event loop (a picture's load) may look at it to stop early. It is cleared when a watcher is made.
    static const std::atomic<bool>& RequestFlag();
    // Gives the requests back to the previous handlers now, while the object may still be on the stack.
    void Release();

signals:
    void Received(int signalNumber);

private:
    void Drain();

    int pipe_[2] = {-1, -1};
    QSocketNotifier* notifier_ = nullptr;
    bool released_ = false;
};

} // namespace platform
