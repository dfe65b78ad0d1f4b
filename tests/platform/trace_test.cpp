#include "platform/Trace.h"

#include <QLoggingCategory>
#include <QString>
#include <QStringList>
#include <gtest/gtest.h>

namespace {

QStringList g_captured;

void capture(QtMsgType, const QMessageLogContext& context, const QString& message)
{
    g_captured << QString::fromUtf8(context.category) + "|" + message;
}

TEST(Trace, LinesGoToTheTraceCategoryWhichShowsThemWhenEnabled)
{
    EXPECT_FALSE(slidemereTrace().isDebugEnabled()) << "quiet unless asked for";
    QLoggingCategory::setFilterRules(QStringLiteral("slidemere.trace.debug=true"));
    EXPECT_TRUE(slidemereTrace().isDebugEnabled());
    g_captured.clear();
    const QtMessageHandler previous = qInstallMessageHandler(capture);
    platform::Trace("TSMSaverForm::FormShow: Entering");
    platform::Trace("100% done");
    qInstallMessageHandler(previous);
    const QStringList expected = {"slidemere.trace|TSMSaverForm::FormShow: Entering", "slidemere.trace|100% done"};
    EXPECT_EQ(g_captured, expected);
    QLoggingCategory::setFilterRules(QString());
}

} // namespace
