// Slidemere in a real X server: the preview inside a window of another program, the full-screen form,
// and the lock that keeps a second saver out. The program starts its own Xvfb and skips without one.
#include "support/TempDir.h"
#include <QElapsedTimer>
#include <QGuiApplication>
#include <QImage>
#include <QPainter>
#include <QProcess>
#include <QRasterWindow>
#include <QScreen>
#include <QStandardPaths>
#include <QThread>
#include <csignal>
#include <cstdio>
#include <cstdlib>
#include <functional>
#include <gtest/gtest.h>

#include "x11/X11TestSupport.h"
#include <memory>
#include <string>
#include <sys/wait.h>
#include <unistd.h>

namespace {

const QColor kWindowColour(255, 0, 255);

class ColouredWindow : public QRasterWindow {
protected:
    void paintEvent(QPaintEvent*) override { QPainter(this).fillRect(QRect(QPoint(0, 0), size()), kWindowColour); }
};

using testsupport::WaitFor;

bool Near(QColor a, QColor b)
{
    return std::abs(a.red() - b.red()) + std::abs(a.green() - b.green()) + std::abs(a.blue() - b.blue()) <= 48;
}

QImage Grab(WId window)
{
    return QGuiApplication::primaryScreen()->grabWindow(window).toImage();
}

struct Saver {
    explicit Saver(const QStringList& arguments)
    {
        process->setProcessChannelMode(QProcess::ForwardedChannels);
        process->start(SLIDEMERE_PROGRAM, arguments);
        EXPECT_TRUE(process->waitForStarted(5000));
    }
    ~Saver()
    {
        if (process->state() != QProcess::NotRunning) {
            process->kill();
            process->waitForFinished(5000);
        }
    }
    // True when the program ended with exit code 0 within the time.
    // The event loop keeps running meanwhile, so that our own requests reach the X server.
    bool EndsWithin(int milliseconds)
    {
        return WaitFor([this] { return process->state() == QProcess::NotRunning; }, milliseconds) &&
               process->exitStatus() == QProcess::NormalExit && process->exitCode() == 0;
    }
    bool StillRunningAfter(int milliseconds) { return !EndsWithin(milliseconds) && process->state() != QProcess::NotRunning; }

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
        ASSERT_TRUE(WaitFor([&] { return window.isExposed(); }, 5000));
        const QString id = QString::number(window.winId());
        Saver saver(colonForm ? QStringList{"/p:" + id} : QStringList{"/p", id});

        const QPoint samples[] = {{100, 75}, {10, 10}, {190, 140}, {60, 110}, {150, 40}};
        ASSERT_TRUE(WaitFor([&] { return !Near(Grab(window.winId()).pixelColor(100, 75), kWindowColour); }, 5000));
        const QImage shown = Grab(window.winId());
        for (const QPoint& p : samples)
            EXPECT_TRUE(Near(shown.pixelColor(p), expected.pixelColor(p)))
                << p.x() << "," << p.y() << ": " << shown.pixelColor(p).name().toStdString() << " shown, "
                << expected.pixelColor(p).name().toStdString() << " expected";
        EXPECT_TRUE(saver.StillRunningAfter(300));

        window.destroy();
        EXPECT_TRUE(saver.EndsWithin(3000));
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
        QElapsedTimer timer;
        timer.start();
        EXPECT_TRUE(saver.EndsWithin(5000));
        EXPECT_LT(timer.elapsed(), 1000);
    }
}

TEST(SaverX11, OneSaverCoversTheScreenAndKeepsASecondOut)
{
    {
        Saver first({"/s"});
        ASSERT_TRUE(WaitFor(ScreenIsBlack, 5000));
        Saver second({"/S"});
        EXPECT_TRUE(second.EndsWithin(2000));
        Saver unknownMode({"/x"});
        EXPECT_TRUE(unknownMode.EndsWithin(2000));
        EXPECT_TRUE(first.StillRunningAfter(0));
        first.process->kill();
        first.process->waitForFinished(2000);
    }

    // A killed saver leaves nothing behind that keeps the next one out; losing activation ends it.
    Saver next({"/s"});
    ASSERT_TRUE(WaitFor(ScreenIsBlack, 5000));
    EXPECT_TRUE(next.StillRunningAfter(300));
    ColouredWindow other;
    other.setGeometry(10, 10, 50, 50);
    other.show();
    other.requestActivate();
    EXPECT_TRUE(next.EndsWithin(3000));
}

} // namespace

int main(int argc, char** argv)
{
    return testsupport::RunX11Tests(argc, argv);
}
