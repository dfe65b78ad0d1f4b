// Slidemere in a real X server: the preview inside a window of another program, the full-screen form,
// the lock that keeps a second saver out, and how the three programs end when the display goes away. The
// program starts its own Xvfb and skips without one.
#include <algorithm>
#include <atomic>
#include <cstddef>
#include <cstdlib>
#include <filesystem>
#include <iterator>
#include <map>
#include <memory>
#include <string>
#include <thread>
#include <utility>
#include <vector>

#include <poll.h>
#include <sys/socket.h>
#include <sys/un.h>
#include <unistd.h>
#include <xcb/xcb.h>

#include <QGuiApplication>
#include <QtGui/qguiapplication_platform.h>
#include <QImage>
#include <QPainter>
#include <QProcess>
#include <QRasterWindow>
#include <QScreen>
#include <QStandardPaths>
#include <gtest/gtest.h>

#include "support/TempDir.h"
#include "x11/X11TestSupport.h"

namespace {

const QColor kWindowColour(255, 0, 255);

class ColouredWindow : public QRasterWindow {
protected:
    void paintEvent(QPaintEvent*) override { QPainter(this).fillRect(QRect(QPoint(0, 0), size()), kWindowColour); }
};

using testsupport::WaitFor;

// How long a step may take before it counts as never happening: generous, as the machine may be loaded
// and the programs built with sanitizers. No step waits for it when all goes well.
constexpr int kPatience = 20000;

bool Near(QColor a, QColor b)
{
    return std::abs(a.red() - b.red()) + std::abs(a.green() - b.green()) + std::abs(a.blue() - b.blue()) <= 48;
}

QImage Grab(WId window)
{
    return QGuiApplication::primaryScreen()->grabWindow(window).toImage();
}

struct Saver {
    explicit Saver(const QStringList& arguments, const QString& program = SLIDEMERE_PROGRAM)
    {
        process->setProcessChannelMode(QProcess::ForwardedChannels);
        process->start(program, arguments);
        EXPECT_TRUE(process->waitForStarted(kPatience));
    }
    ~Saver()
    {
        if (process->state() != QProcess::NotRunning) {
            process->kill();
            process->waitForFinished(kPatience);
        }
    }
    // True when the program ended with exit code 0 within the time.
    // The event loop keeps running meanwhile, so that our own requests reach the X server.
    bool EndsWithin(int milliseconds)
    {
        return WaitFor([this] { return process->state() == QProcess::NotRunning; }, milliseconds) &&
               process->exitStatus() == QProcess::NormalExit && process->exitCode() == 0;
    }

    std::unique_ptr<QProcess> process = std::make_unique<QProcess>();
};

bool ScreenIsBlack()
{
    const QImage screen = Grab(0);
    for (int y = 0; y < screen.height(); y += 37)
        for (int x = 0; x < screen.width(); x += 41)
            if (screen.pixelColor(x, y) != QColor(Qt::black))
                return false;
    return !screen.isNull();
}

TEST(SaverX11, PreviewPaintsItsPictureIntoTheWindowUntilTheWindowGoes)
{
    const QImage expected = QImage(SLIDEMERE_PREVIEW_PICTURE).scaled(200, 150, Qt::IgnoreAspectRatio,
                                                                      Qt::SmoothTransformation);
    ASSERT_FALSE(expected.isNull());
    for (const bool colonForm : {false, true}) {
        SCOPED_TRACE(colonForm ? "/p:<window>" : "/p <window>");
        ColouredWindow window;
        window.setGeometry(30, 30, 200, 150);
        window.show();
        ASSERT_TRUE(WaitFor([&] { return window.isExposed(); }, kPatience));
        const QString id = QString::number(window.winId());
        Saver saver(colonForm ? QStringList{"/p:" + id} : QStringList{"/p", id});

        const QPoint samples[] = {{100, 75}, {10, 10}, {190, 140}, {60, 110}, {150, 40}};
        // The window's own colour goes first, and what is painted over it may show for a moment before the
        // picture does: the wait is for the picture at every sample.
        const auto showsPicture = [&] {
            const QImage shown = Grab(window.winId());
            return std::all_of(std::begin(samples), std::end(samples),
                               [&](const QPoint& p) { return Near(shown.pixelColor(p), expected.pixelColor(p)); });
        };
        if (!WaitFor(showsPicture, kPatience)) {
            const QImage shown = Grab(window.winId());
            for (const QPoint& p : samples)
                ADD_FAILURE() << p.x() << "," << p.y() << ": " << shown.pixelColor(p).name().toStdString()
                              << " shown, " << expected.pixelColor(p).name().toStdString() << " expected";
        }
        // Running once it has painted, and ending when the window goes: it lives as long as the window.
        EXPECT_EQ(saver.process->state(), QProcess::Running);
        window.destroy();
        EXPECT_TRUE(saver.EndsWithin(kPatience));
    }
}

// The class names (the second part of WM_CLASS) of the windows shown inside the given one: a window
// manager reads the class when a window is shown, so one created and not yet shown does not count.
std::vector<std::string> ChildWindowClasses(WId parent)
{
    auto* x11 = qGuiApp->nativeInterface<QNativeInterface::QX11Application>();
    xcb_connection_t* connection = x11 ? x11->connection() : nullptr;
    std::vector<std::string> classes;
    if (!connection)
        return classes;
    std::unique_ptr<xcb_query_tree_reply_t, decltype(&std::free)> tree(
        xcb_query_tree_reply(connection, xcb_query_tree(connection, static_cast<xcb_window_t>(parent)), nullptr),
        &std::free);
    if (!tree)
        return classes;
    const xcb_window_t* children = xcb_query_tree_children(tree.get());
    for (int i = 0; i < xcb_query_tree_children_length(tree.get()); ++i) {
        std::unique_ptr<xcb_get_window_attributes_reply_t, decltype(&std::free)> attributes(
            xcb_get_window_attributes_reply(connection, xcb_get_window_attributes(connection, children[i]), nullptr),
            &std::free);
        if (!attributes || attributes->map_state == XCB_MAP_STATE_UNMAPPED)
            continue;
        const auto cookie = xcb_get_property(connection, 0, children[i], XCB_ATOM_WM_CLASS, XCB_ATOM_STRING, 0, 256);
        std::unique_ptr<xcb_get_property_reply_t, decltype(&std::free)> property(
            xcb_get_property_reply(connection, cookie, nullptr), &std::free);
        if (!property)
            continue;
        const char* value = static_cast<const char*>(xcb_get_property_value(property.get()));
        const std::string both(value, static_cast<std::size_t>(xcb_get_property_value_length(property.get())));
        // The instance name, its zero byte, the class name and its zero byte.
        const std::size_t instanceEnd = both.find('\0');
        if (instanceEnd != std::string::npos)
            classes.push_back(both.substr(instanceEnd + 1, both.find('\0', instanceEnd + 1) - instanceEnd - 1));
    }
    return classes;
}

TEST(SaverX11, ThePreviewWindowHasItsOwnWindowClass)
{
    for (const char* program : {SLIDEMERE_PROGRAM, OSTREL_PROGRAM}) {
        SCOPED_TRACE(program);
        ColouredWindow window;
        window.setGeometry(30, 30, 200, 150);
        window.show();
        ASSERT_TRUE(WaitFor([&] { return window.isExposed(); }, kPatience));
        Saver saver({"/p", QString::number(window.winId())}, program);
        std::vector<std::string> classes;
        EXPECT_TRUE(WaitFor([&] {
            classes = ChildWindowClasses(window.winId());
            return !classes.empty();
        }, kPatience));
        EXPECT_EQ(classes, std::vector<std::string>{"PreviewWindowClass"});
        window.destroy();
        EXPECT_TRUE(saver.EndsWithin(kPatience));
    }
}

TEST(SaverX11, PreviewWithoutAUsableWindowEndsAtOnce)
{
    struct Case {
        QStringList arguments;
        bool display;
    };
    const Case cases[] = {
        {{"/p"}, true},
        {{"/p", "0"}, true},
        {{"/p:0"}, true},
        {{"/p", "123456789"}, true},
        {{"/p:123456789"}, true},
        {{"/p", "abc"}, false},
        {{"/s"}, false},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.arguments.join(' ').toStdString() + (c.display ? "" : " without a display"));
        const QByteArray display = qgetenv("DISPLAY");
        if (!c.display)
            qunsetenv("DISPLAY");
        Saver saver(c.arguments);
        qputenv("DISPLAY", display);
        // No window means no quit message either: a preview that waited for one would never end.
        EXPECT_TRUE(saver.EndsWithin(kPatience));
    }
}

// A window over the whole screen in a colour no saver shows, holding the input focus: a saver that covers
// it turns the screen black, and one that takes the focus leaves it inactive. Both are proofs; a bare
// screen would be black before any saver came.
class Backdrop : public ColouredWindow {
public:
    Backdrop()
    {
        setGeometry(QGuiApplication::primaryScreen()->geometry());
        show();
    }
    bool TakeFocus()
    {
        requestActivate();
        return WaitFor([this] { return isExposed() && isActive(); }, kPatience);
    }
};

std::string MutexLockFile()
{
    return qEnvironmentVariable("XDG_RUNTIME_DIR").toStdString() + "/kyvSlidemereMutex.lock";
}

// The saver holds the run mode's lock, covers the screen and has the input focus.
bool SaverIsUp(const Saver& saver, const Backdrop& backdrop)
{
    return WaitFor([&] { return testsupport::HoldsFileLock(saver.process->processId(), MutexLockFile()); },
                   kPatience)
        && WaitFor([&] { return ScreenIsBlack() && !backdrop.isActive(); }, kPatience);
}

TEST(SaverX11, OneSaverCoversTheScreenAndKeepsASecondOut)
{
    Backdrop backdrop;
    ASSERT_TRUE(backdrop.TakeFocus());
    {
        Saver first({"/s"});
        ASSERT_TRUE(SaverIsUp(first, backdrop));
        Saver second({"/S"});
        EXPECT_TRUE(second.EndsWithin(kPatience));
        Saver unknownMode({"/x"});
        EXPECT_TRUE(unknownMode.EndsWithin(kPatience));
        EXPECT_EQ(first.process->state(), QProcess::Running);
        first.process->kill();
        first.process->waitForFinished(kPatience);
    }

    // A killed saver leaves nothing behind that keeps the next one out; losing activation ends it.
    ASSERT_TRUE(backdrop.TakeFocus());
    Saver next({"/s"});
    ASSERT_TRUE(SaverIsUp(next, backdrop));
    ColouredWindow other;
    other.setGeometry(10, 10, 50, 50);
    other.show();
    other.requestActivate();
    EXPECT_TRUE(next.EndsWithin(kPatience));
}

// A display that lets its first connection through to the real one and refuses every later one: the
// saver's probe finds the display, and the toolkit's own connection right after it fails.
class DisplayLostAfterOneConnection {
public:
    DisplayLostAfterOneConnection()
    {
        for (int number = 700; number < 800 && listener_ < 0; ++number) {
            const int fd = ::socket(AF_UNIX, SOCK_STREAM | SOCK_CLOEXEC, 0);
            const Address address = AbstractAddress(number);
            if (::bind(fd, address.get(), address.length) == 0 && ::listen(fd, 8) == 0) {
                listener_ = fd;
                name_ = ":" + std::to_string(number);
            } else {
                ::close(fd);
            }
        }
        if (listener_ >= 0)
            thread_ = std::thread([this] { Serve(); });
    }
    ~DisplayLostAfterOneConnection()
    {
        stop_ = true;
        if (thread_.joinable())
            thread_.join();
        if (listener_ >= 0)
            ::close(listener_);
    }
    const std::string& Name() const { return name_; }

private:
    // The X servers of this machine listen in the abstract socket namespace, where the client looks first.
    // An abstract name is as long as the address says, so the length is the name's own.
    struct Address {
        sockaddr_un socket{};
        socklen_t length = 0;
        const sockaddr* get() const { return reinterpret_cast<const sockaddr*>(&socket); }
    };
    static Address AbstractAddress(int number)
    {
        Address address;
        address.socket.sun_family = AF_UNIX;
        const std::string path = "/tmp/.X11-unix/X" + std::to_string(number);
        path.copy(address.socket.sun_path + 1, path.size());
        address.length = socklen_t(offsetof(sockaddr_un, sun_path) + 1 + path.size());
        return address;
    }

    static int ConnectToRealDisplay()
    {
        const int number = std::atoi(qgetenv("DISPLAY").constData() + 1);
        const int fd = ::socket(AF_UNIX, SOCK_STREAM | SOCK_CLOEXEC, 0);
        const Address address = AbstractAddress(number);
        if (::connect(fd, address.get(), address.length) != 0) {
            ::close(fd);
            return -1;
        }
        return fd;
    }

    static bool Relay(int from, int to)
    {
        char buffer[4096];
        const ssize_t got = ::read(from, buffer, sizeof buffer);
        return got > 0 && ::write(to, buffer, std::size_t(got)) == got;
    }

    // Relays the first connection and then stops listening, so that every later one is refused.
    void Serve()
    {
        int client = -1;
        int server = -1;
        while (!stop_) {
            pollfd fds[3] = {{listener_, POLLIN, 0}, {client, POLLIN, 0}, {server, POLLIN, 0}};
            if (::poll(fds, 3, 20) <= 0)
                continue;
            if (listener_ >= 0 && (fds[0].revents & POLLIN)) {
                client = ::accept4(listener_, nullptr, nullptr, SOCK_CLOEXEC);
                server = ConnectToRealDisplay();
                ::close(std::exchange(listener_, -1));
            }
            const bool ended = (fds[1].revents && !Relay(client, server)) || (fds[2].revents && !Relay(server, client));
            if (ended || (client >= 0 && server < 0)) {
                for (int* fd : {&client, &server})
                    if (*fd >= 0)
                        ::close(std::exchange(*fd, -1));
            }
        }
        for (int fd : {client, server})
            if (fd >= 0)
                ::close(fd);
    }

    int listener_ = -1;
    std::string name_;
    std::atomic<bool> stop_{false};
    std::thread thread_;
};

TEST(SaverX11, ADisplayLostAfterTheProbeEndsEachProgramWithOneLine)
{
    // A legacy configuration and no new one, so that the converter has work and needs its display.
    testsupport::TempDir folders;
    folders.write("data/Slidemere.cfg", "[Groups]\r\n");
    std::filesystem::create_directories(folders.path() / "config");
    struct Case {
        const char* program;
        QStringList arguments;
        std::string line;
    };
    const Case cases[] = {
        {SLIDEMERE_PROGRAM, {"/s"}, "Slidemere: cannot connect to a display\n"},
        {OSTREL_PROGRAM, {"/s"}, "Exported SM4 Module: cannot connect to a display\n"},
        {RAVELIN_PROGRAM, {}, "Ravelin: no display to show the conversion dialog on; the previous configuration was "
                              "left as it is.\n"},
    };
    for (const Case& c : cases) {
        DisplayLostAfterOneConnection display;
        ASSERT_FALSE(display.Name().empty()) << "no free display number";
        QProcess program;
        QProcessEnvironment environment = QProcessEnvironment::systemEnvironment();
        environment.insert("DISPLAY", QString::fromStdString(display.Name()));
        environment.insert("XDG_DATA_HOME", QString::fromStdString((folders.path() / "data").string()));
        environment.insert("XDG_CONFIG_HOME", QString::fromStdString((folders.path() / "config").string()));
        program.setProcessEnvironment(environment);
        program.start(c.program, c.arguments);
        ASSERT_TRUE(program.waitForFinished(kPatience)) << c.program;
        EXPECT_EQ(program.exitStatus(), QProcess::NormalExit) << c.program;
        EXPECT_EQ(program.exitCode(), 0) << c.program;
        EXPECT_EQ(program.readAllStandardError().toStdString(), c.line) << c.program;
    }
    EXPECT_TRUE(std::filesystem::exists(folders.path() / "data/Slidemere.cfg"));
}

// An X server resets when its last client leaves, and drops the connections that come meanwhile. On a
// display that no other program holds, savers that start forty at once, each signalled to end as soon as
// its form shows, keep leaving the server empty: every one must reach the display all the same.
TEST(SaverX11, TwoHundredLaunchesFortyAtATimeAllReachTheirDisplay)
{
    constexpr int kWaves = 5;
    constexpr int kAtOnce = 40;
    testsupport::VirtualDisplay display;
    ASSERT_TRUE(display.Start(QStandardPaths::findExecutable(QStringLiteral("Xvfb"))));
    struct Launch {
        std::unique_ptr<testsupport::TempDir> runtime; // Slidemere's lock is one per user session
        std::unique_ptr<testsupport::GatedProgram> program;
        bool shown = false;
    };
    for (int wave = 0; wave < kWaves; ++wave) {
        SCOPED_TRACE("wave " + std::to_string(wave + 1));
        // Both savers, by turns: the exported saver's stub needs no lock, Slidemere gets a session of its own.
        std::vector<Launch> launches(kAtOnce);
        for (int i = 0; i < kAtOnce; ++i) {
            Launch& l = launches[static_cast<std::size_t>(i)];
            l.runtime = std::make_unique<testsupport::TempDir>();
            std::filesystem::permissions(l.runtime->path(), std::filesystem::perms::owner_all);
            l.program = std::make_unique<testsupport::GatedProgram>(
                i % 2 ? SLIDEMERE_PROGRAM : OSTREL_PROGRAM, std::vector<std::string>{"/s"},
                std::map<std::string, std::string>{{"DISPLAY", display.Name()}, {"XDG_RUNTIME_DIR", l.runtime->str()}});
        }
        // Every program passes its steps as it announces them, until all have ended.
        QElapsedTimer sinceLastStep;
        sinceLastStep.start();
        for (;;) {
            std::vector<pollfd> gates;
            for (const Launch& l : launches)
                if (l.program->Gate() >= 0)
                    gates.push_back({l.program->Gate(), POLLIN, 0});
            if (gates.empty() || sinceLastStep.elapsed() > kPatience)
                break;
            if (poll(gates.data(), gates.size(), 100) <= 0)
                continue;
            sinceLastStep.restart();
            for (Launch& l : launches) {
                const std::vector<std::string> steps = l.program->PassAnnouncedSteps();
                if (!l.shown && std::find(steps.begin(), steps.end(), "shown") != steps.end()) {
                    l.shown = true;
                    l.program->Signal(SIGTERM);
                }
            }
        }
        for (Launch& l : launches) {
            EXPECT_TRUE(l.program->EndsWithin(kPatience));
            EXPECT_TRUE(l.shown) << "never showed its form; steps: " << l.program->StepList() << "\n"
                                 << l.program->StandardError();
            EXPECT_EQ(l.program->ExitCode(), 0);
        }
    }
}

} // namespace

int main(int argc, char** argv)
{
    return testsupport::RunX11Tests(argc, argv);
}
