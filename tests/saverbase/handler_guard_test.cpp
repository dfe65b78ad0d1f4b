#include "saverbase/HandlerGuard.h"

#include <QLoggingCategory>
#include <QStringList>
#include <gtest/gtest.h>

#include <functional>
#include <stdexcept>

#include "saverbase/ExceptionBox.h"

namespace {

QStringList g_traced;

void CaptureTrace(QtMsgType, const QMessageLogContext& context, const QString& message)
{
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
        EXPECT_EQ(RunGuarded(c.handler, [&](const QString& message) { reported << message; }), c.ranToItsEnd);
        EXPECT_EQ(reported, c.reported);

        QStringList boxes;
        SetExceptionBoxForTesting([&](const QString& message) { boxes << message; });
        EXPECT_EQ(RunGuarded(c.handler), c.ranToItsEnd);
        SetExceptionBoxForTesting({});
        EXPECT_EQ(boxes, c.reported) << "the exception box unless told otherwise";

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

} // namespace
