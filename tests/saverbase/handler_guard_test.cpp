/*
 * Tests RunGuarded and ConnectGuarded, which run a handler and turn whatever it throws into a
 * message for an error action. A std::exception gives its what() text, and any other thrown value
 * gives a fixed generic message. Without an action, the message goes to the exception box, which
 * SetExceptionBoxForTesting replaces. TraceError prefixes a name and logs to the slidemere.trace
 * category. ConnectGuarded connects a signal so that the handler takes as many leading arguments
 * as it declares, as a slot would.
 */
#include "saverbase/HandlerGuard.h"

#include <QLoggingCategory>
#include <QSlider>
#include <QStringList>
#include <gtest/gtest.h>

#include <functional>
#include <stdexcept>
#include <string>
#include <vector>

#include "components/KyvDropListBox.h"
#include "saverbase/ExceptionBox.h"

namespace {

// Global because a Qt message handler is a plain function pointer and cannot capture.
QStringList g_traced;

void CaptureTrace(QtMsgType, const QMessageLogContext& context, const QString& message)
{
    // Messages of other categories are dropped, not passed on.
    if (QByteArray(context.category) == "slidemere.trace")
        g_traced << message;
}

// Whatever the handler throws stays on this side of the event loop and goes where the caller said.
TEST(HandlerGuard, WhatAHandlerThrowsGoesToTheErrorActionAndNoFurther)
{
    struct Case {
        const char* trait;
        std::function<void()> handler;
        bool ranToItsEnd;
        QStringList reported;
    };
    const Case cases[] = {
        {"no error", [] {}, true, {}},
        {"a standard error", [] { throw std::runtime_error("/p/a.jpg: cannot read"); }, false, {"/p/a.jpg: cannot read"}},
        {"anything else", [] { throw 42; }, false, {"An unexpected error occurred."}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.trait);
        QStringList reported;
        // True only when the handler returned without throwing.
        EXPECT_EQ(RunGuarded(c.handler, [&](const QString& message) { reported << message; }), c.ranToItsEnd);
        EXPECT_EQ(reported, c.reported);

        QStringList boxes;
        // Replaces the box so nothing blocks the test; the empty function set afterwards puts the
        // default back.
        SetExceptionBoxForTesting([&](const QString& message) { boxes << message; });
        EXPECT_EQ(RunGuarded(c.handler), c.ranToItsEnd);
        SetExceptionBoxForTesting({});
        EXPECT_EQ(boxes, c.reported) << "the exception box unless told otherwise";

        // Trace messages arrive only with debug output enabled for the category; both the rule and
        // the previous handler are restored after the call.
        QLoggingCategory::setFilterRules(QStringLiteral("slidemere.trace.debug=true"));
        g_traced.clear();
        const QtMessageHandler previous = qInstallMessageHandler(CaptureTrace);
        EXPECT_EQ(RunGuarded(c.handler, TraceError("TSMSaverForm::FormShow")), c.ranToItsEnd);
        qInstallMessageHandler(previous);
        QLoggingCategory::setFilterRules(QString());
        QStringList traced;
        for (const QString& message : c.reported)
            traced << "TSMSaverForm::FormShow: " + message;
        EXPECT_EQ(g_traced, traced);
    }
}

// A guarded handler takes the signal's arguments as a slot would: as many of the leading ones as it declares,
// references included, and nothing of a signal's private tag.
TEST(HandlerGuard, AGuardedConnectionPassesTheArgumentsTheHandlerTakes)
{
    QObject receiver;
    QSlider slider;
    std::vector<std::vector<int>> calls;
    // Three handlers on one signal take two, one and no leading arguments, and they run in
    // connection order.
    ConnectGuarded(&slider, &QAbstractSlider::rangeChanged, &receiver,
                   [&](int minimum, int maximum) { calls.push_back({minimum, maximum}); });
    ConnectGuarded(&slider, &QAbstractSlider::rangeChanged, &receiver, [&](int minimum) { calls.push_back({minimum}); });
    ConnectGuarded(&slider, &QAbstractSlider::rangeChanged, &receiver, [&] { calls.push_back({}); });
    slider.setRange(3, 9);
    EXPECT_EQ(calls, (std::vector<std::vector<int>>{{3, 9}, {3}, {}}));

    QStringList names;
    ConnectGuarded(&receiver, &QObject::objectNameChanged, &receiver, [&](const QString& name) { names << name; });
    receiver.setObjectName(QStringLiteral("renamed"));
    EXPECT_EQ(names, QStringList{QStringLiteral("renamed")});

    TKyvDropListBox box;
    // A direct connection, so the handler's write through bool& is seen by the emitter before emit
    // returns.
    ConnectGuarded(
        &box, &TKyvDropListBox::OnDroppingFile, &receiver,
        [](const QString& file, bool& accept) { accept = file.endsWith(QStringLiteral(".jpg")); }, DropError(),
        Qt::DirectConnection);
    bool accept = true;
    emit box.OnDroppingFile(QStringLiteral("a.txt"), accept);
    EXPECT_FALSE(accept);
}

TEST(HandlerGuard, WhatAGuardedConnectionsHandlerThrowsGoesToItsErrorAction)
{
    QObject receiver;
    QSlider slider;
    slider.setRange(0, 10);
    QStringList reported;
    ConnectGuarded(
        &slider, &QAbstractSlider::valueChanged, &receiver,
        [](int value) { throw std::runtime_error("cannot take " + std::to_string(value)); },
        [&](const QString& message) { reported << message; });
    bool nextRan = false;
    // This connection still runs after the first handler has thrown.
    ConnectGuarded(&slider, &QAbstractSlider::valueChanged, &receiver, [&] { nextRan = true; });
    slider.setValue(5);
    EXPECT_EQ(reported, QStringList{QStringLiteral("cannot take 5")});
    EXPECT_TRUE(nextRan) << "the error stops at its own handler";
}

} // namespace
