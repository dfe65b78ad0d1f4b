#pragma once
#include <algorithm>
#include <csignal>
#include <filesystem>
#include <fstream>
#include <map>
#include <optional>
#include <sstream>
#include <string>
#include <vector>
#include <fcntl.h>
#include <poll.h>
#include <sys/prctl.h>
#include <sys/socket.h>
#include <sys/stat.h>
#include <sys/wait.h>
#include <unistd.h>

#include <QCoreApplication>
#include <QGuiApplication>
#include <QImage>
#include <QStandardPaths>
#include <QElapsedTimer>
#include <QString>
#include <QThread>
#include <cstdio>
#include <cstdlib>
#include <functional>
#include <gtest/gtest.h>

#include "support/TempDir.h"

namespace testsupport {

// Runs the event loop until the condition holds or the time is up, so that our own requests reach the
// X server meanwhile.
inline bool WaitFor(const std::function<bool()>& condition, int milliseconds)
{
    QElapsedTimer timer;
    timer.start();
    while (!condition()) {
        if (timer.elapsed() > milliseconds)
            return false;
        QCoreApplication::processEvents(QEventLoop::AllEvents, 20);
        QThread::msleep(20);
    }
    return true;
}

// A picture of one colour, large enough to be told apart on the screen, written where the path says.
inline void WritePicture(const std::filesystem::path& path, Qt::GlobalColor colour)
{
    QImage image(240, 180, QImage::Format_RGB32);
    image.fill(colour);
    ASSERT_TRUE(image.save(QString::fromStdString(path.string())));
}

// Whether the process holds a flock lock on the file, as the kernel lists it in /proc/locks. Reading the
// list takes no lock itself, so asking never keeps the program from taking its own.
inline bool HoldsFileLock(qint64 pid, const std::string& path)
{
    struct stat info {};
    if (stat(path.c_str(), &info) != 0)
        return false;
    const std::string inode = ":" + std::to_string(info.st_ino);
    std::ifstream locks("/proc/locks");
    std::string line;
    while (std::getline(locks, line)) {
        // "1: FLOCK  ADVISORY  WRITE <pid> <major>:<minor>:<inode> 0 EOF"; waiters have "->" in place of the kind.
        std::istringstream fields(line);
        std::string number, kind, mode, access, owner, where;
        fields >> number >> kind >> mode >> access >> owner >> where;
        if (kind == "FLOCK" && owner == std::to_string(pid) && where.size() > inode.size()
            && where.compare(where.size() - inode.size(), inode.size(), inode) == 0)
            return true;
    }
    return false;
}

// An Xvfb server on a display number it picks itself; stopped when the object goes.
class VirtualDisplay {
public:
    VirtualDisplay() = default;
    VirtualDisplay(const VirtualDisplay&) = delete;
    VirtualDisplay& operator=(const VirtualDisplay&) = delete;
    ~VirtualDisplay()
    {
        if (pid_ > 0) {
            kill(pid_, SIGTERM);
            waitpid(pid_, nullptr, 0);
        }
    }

    bool Start(const QString& program, const std::string& screen = "640x480x24")
    {
        int pipeEnds[2];
        if (pipe(pipeEnds) != 0)
            return false;
        const std::string path = program.toStdString();
        const std::string fd = std::to_string(pipeEnds[1]);
        pid_ = fork();
        if (pid_ == 0) {
            // The server goes with the test, however the test ends.
            prctl(PR_SET_PDEATHSIG, SIGKILL);
            close(pipeEnds[0]);
            execl(path.c_str(), path.c_str(), "-displayfd", fd.c_str(), "-screen", "0", screen.c_str(), "-nolisten",
                  "tcp", static_cast<char*>(nullptr));
            _exit(127);
        }
        close(pipeEnds[1]);
        std::string number;
        char c = 0;
        while (pid_ > 0 && read(pipeEnds[0], &c, 1) == 1 && c != '\n')
            number += c;
        close(pipeEnds[0]);
        if (number.empty())
            return false;
        display_ = ":" + number;
        return true;
    }
    const std::string& Name() const { return display_; }

private:
    pid_t pid_ = -1;
    std::string display_;
};

// The programs' environment with some variables set (an empty value removes the variable), as execve
// takes it.
class Environment {
public:
    explicit Environment(const std::map<std::string, std::string>& changes)
    {
        std::map<std::string, std::string> all;
        for (char** entry = environ; *entry; ++entry) {
            const std::string text = *entry;
            const std::size_t equals = text.find('=');
            if (equals != std::string::npos)
                all[text.substr(0, equals)] = text.substr(equals + 1);
        }
        for (const auto& [name, value] : changes) {
            if (value.empty())
                all.erase(name);
            else
                all[name] = value;
        }
        for (const auto& [name, value] : all)
            texts_.push_back(name + "=" + value);
        for (std::string& text : texts_)
            pointers_.push_back(text.data());
        pointers_.push_back(nullptr);
    }
    char* const* get() const { return pointers_.data(); }

private:
    std::vector<std::string> texts_;
    std::vector<char*> pointers_;
};

// One of the suite's programs, started with its step gate (platform/StepGate.h) on descriptor 3: the
// test sees every named step the program reaches and can hold it at one, to act there. Standard error
// goes to a file the test reads. The program is killed and reaped when the object goes, and dies with
// the test however the test ends.
class GatedProgram {
public:
    GatedProgram(const std::string& program, const std::vector<std::string>& arguments,
                 const std::map<std::string, std::string>& environment = {})
    {
        char errorPath[] = "/tmp/gated-stderr-XXXXXX";
        const int errorFd = mkstemp(errorPath);
        errorPath_ = errorPath;
        int ends[2] = {-1, -1};
        if (errorFd < 0 || socketpair(AF_UNIX, SOCK_STREAM | SOCK_CLOEXEC, 0, ends) != 0) {
            ADD_FAILURE() << "cannot make the gate of " << program;
            return;
        }
        std::map<std::string, std::string> changes = environment;
        changes["SLIDEMERE_STEP_GATE"] = "3";
        const Environment childEnvironment(changes);
        std::vector<std::string> texts{program};
        texts.insert(texts.end(), arguments.begin(), arguments.end());
        std::vector<char*> argv;
        for (std::string& text : texts)
            argv.push_back(text.data());
        argv.push_back(nullptr);
        pid_ = fork();
        if (pid_ == 0) {
            // Only calls that are safe between fork and exec.
            prctl(PR_SET_PDEATHSIG, SIGKILL);
            if (ends[1] == 3)
                fcntl(3, F_SETFD, 0);
            else
                dup2(ends[1], 3);
            dup2(errorFd, 2);
            execve(argv[0], argv.data(), childEnvironment.get());
            _exit(127);
        }
        close(errorFd);
        close(ends[1]);
        gate_ = ends[0];
    }
    ~GatedProgram()
    {
        if (pid_ > 0 && !reaped_) {
            kill(pid_, SIGKILL);
            waitpid(pid_, &status_, 0);
        }
        if (gate_ >= 0)
            close(gate_);
        unlink(errorPath_.c_str());
    }
    GatedProgram(const GatedProgram&) = delete;
    GatedProgram& operator=(const GatedProgram&) = delete;

    pid_t Pid() const { return pid_; }
    // The steps the program announced so far, in order.
    const std::vector<std::string>& Steps() const { return steps_; }

    // Lets the program pass its steps until it announces `step` for the `occurrence`-th time, and holds it
    // there. False when it ended or took longer than the patience first.
    bool HoldAt(const std::string& step, int occurrence, int patience)
    {
        int seen = 0;
        while (const std::optional<std::string> next = NextStep(patience)) {
            if (*next == step && ++seen == occurrence)
                return true;
            Go();
        }
        return false;
    }
    // Lets a held program go on to its next step.
    void Go()
    {
        const char go = 1;
        if (gate_ >= 0)
            send(gate_, &go, 1, MSG_NOSIGNAL);
    }
    void Signal(int signalNumber) { kill(pid_, signalNumber); }

    // The gate's descriptor, to wait on many programs at once; -1 once the program has ended.
    int Gate() const { return gate_; }
    // Lets the program pass the steps it has announced by now, without waiting for more; returns them.
    std::vector<std::string> PassAnnouncedSteps()
    {
        std::vector<std::string> passed;
        while (const std::optional<std::string> next = NextStep(0)) {
            passed.push_back(*next);
            Go();
        }
        return passed;
    }

    // Lets the program pass every further step and waits for its end: true when it ended within the
    // patience, with ExitCode set.
    bool EndsWithin(int patience)
    {
        Go();
        while (NextStep(patience))
            Go();
        // The gate closes when the program ends; the end itself is reaped here.
        QElapsedTimer timer;
        timer.start();
        while (!reaped_ && timer.elapsed() <= patience) {
            if (waitpid(pid_, &status_, WNOHANG) == pid_)
                reaped_ = true;
            else
                QThread::msleep(5);
        }
        return reaped_;
    }
    // The exit code, or 128 + the signal that ended the program.
    int ExitCode() const { return WIFEXITED(status_) ? WEXITSTATUS(status_) : 128 + WTERMSIG(status_); }
    std::string StandardError() const
    {
        std::ifstream in(errorPath_);
        return std::string(std::istreambuf_iterator<char>(in), {});
    }
    std::string StepList() const
    {
        std::string list;
        for (const std::string& step : steps_)
            list += (list.empty() ? "" : ", ") + step;
        return list;
    }

private:
    // The next step the program announces; nothing once it ended or the patience ran out.
    std::optional<std::string> NextStep(int patience)
    {
        QElapsedTimer timer;
        timer.start();
        while (gate_ >= 0) {
            const std::size_t end = received_.find('\n');
            if (end != std::string::npos) {
                steps_.push_back(received_.substr(0, end));
                received_.erase(0, end + 1);
                return steps_.back();
            }
            const int left = std::max(0, patience - static_cast<int>(timer.elapsed()));
            pollfd wait{gate_, POLLIN, 0};
            if (poll(&wait, 1, left) <= 0)
                return std::nullopt;
            char buffer[256];
            const ssize_t got = recv(gate_, buffer, sizeof buffer, 0);
            if (got <= 0) {
                close(gate_);
                gate_ = -1;
                return std::nullopt;
            }
            received_.append(buffer, static_cast<std::size_t>(got));
        }
        return std::nullopt;
    }

    pid_t pid_ = -1;
    int gate_ = -1;
    int status_ = 0;
    bool reaped_ = false;
    std::string errorPath_;
    std::string received_;
    std::vector<std::string> steps_;
};

// The main of an X11 test program: its tests run against a virtual display of their own, in sandboxed
// user folders, or are skipped (exit code 77) when no virtual display can be started.
inline int RunX11Tests(int argc, char** argv)
{
    ::testing::InitGoogleTest(&argc, argv);
    const QString xvfb = QStandardPaths::findExecutable(QStringLiteral("Xvfb"));
    if (xvfb.isEmpty()) {
        std::puts("Xvfb is not installed: skipping the X11 tests");
        return 77;
    }
    VirtualDisplay display;
    if (!display.Start(xvfb)) {
        std::puts("Xvfb did not start: skipping the X11 tests");
        return 77;
    }
    setenv("DISPLAY", display.Name().c_str(), 1);
    setenv("QT_QPA_PLATFORM", "xcb", 1);
    setenv("SDL_AUDIODRIVER", "dummy", 1);
    unsetenv("WAYLAND_DISPLAY");
    const ScopedUserFolders folders;
    QGuiApplication application(argc, argv);
    return RUN_ALL_TESTS();
}

} // namespace testsupport
