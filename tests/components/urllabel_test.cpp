#include <gtest/gtest.h>

#include <QCoreApplication>
#include <QDesktopServices>
#include <QEnterEvent>
#include <QUrl>

#include "components/KyvURLLabel.h"

using namespace platform;

namespace {

// Stands in for the desktop's handler of web addresses.
class UrlCatcher : public QObject {
    Q_OBJECT

public:
    QList<QUrl> opened;

public slots:
    void open(const QUrl& url) { opened.append(url); }
};

void enter(TKyvURLLabel& label)
{
    QEnterEvent event(QPointF(1, 1), QPointF(1, 1), QPointF(1, 1));
    QCoreApplication::sendEvent(&label, &event);
}

void leave(TKyvURLLabel& label)
{
    QEvent event(QEvent::Leave);
    QCoreApplication::sendEvent(&label, &event);
}

} // namespace

TEST(URLLabel, ClickOpensThroughTheDesktopAfterOnClick)
{
    UrlCatcher catcher;
    QDesktopServices::setUrlHandler(QStringLiteral("https"), &catcher, "open");
    QDesktopServices::setUrlHandler(QStringLiteral("mailto"), &catcher, "open");
    QDesktopServices::setUrlHandler(QStringLiteral("http"), &catcher, "open");
    TKyvURLLabel label;
    int clicks = 0;
    QObject::connect(&label, &TKyvURLLabel::OnClick, [&] {
        ++clicks;
        EXPECT_TRUE(catcher.opened.isEmpty()) << "OnClick runs before the link opens";
    });

    label.Click();
    EXPECT_EQ(clicks, 1);
    EXPECT_TRUE(catcher.opened.isEmpty()) << "an empty URL opens nothing";

    struct Case {
        const char* url;
        const char* opened;
    };
    const Case cases[] = {
        {"https://example.org/a b?x=1;rm -rf", "https://example.org/a%20b?x=1;rm%20-rf"},
        {"mailto:someone@example.org", "mailto:someone@example.org"},
        {"www.example.org", "http://www.example.org"},
    };
    for (const Case& c : cases) {
        catcher.opened.clear();
        label.SetURL(QString::fromLatin1(c.url));
        label.Click();
        ASSERT_EQ(catcher.opened.size(), 1);
        EXPECT_EQ(catcher.opened.first(), QUrl(QString::fromLatin1(c.opened)));
    }
    QDesktopServices::unsetUrlHandler(QStringLiteral("https"));
    QDesktopServices::unsetUrlHandler(QStringLiteral("mailto"));
    QDesktopServices::unsetUrlHandler(QStringLiteral("http"));
}

TEST(URLLabel, LooksAndHover)
{
    TKyvURLLabel label;
    EXPECT_TRUE(label.font().underline());
    EXPECT_EQ(label.FontColor(), clBlue);
    EXPECT_EQ(label.textFormat(), Qt::PlainText);
    EXPECT_EQ(label.cursor().shape(), Qt::ArrowCursor);

    enter(label);
    EXPECT_EQ(label.FontColor(), clBlue) << "no URL, no hover colour";
    leave(label);

    label.SetURL(QStringLiteral("https://example.org"));
    EXPECT_EQ(label.cursor().shape(), Qt::PointingHandCursor);
    enter(label);
    EXPECT_EQ(label.FontColor(), clRed);
    label.SetTextColor(clGreen);
    EXPECT_EQ(label.FontColor(), clRed) << "a new text colour waits for the mouse to leave";
    leave(label);
    EXPECT_EQ(label.FontColor(), clGreen);
    label.SetTextColor(clNavy);
    EXPECT_EQ(label.FontColor(), clNavy) << "with the mouse away it shows at once";
    EXPECT_EQ(label.palette().color(QPalette::WindowText), toQColor(clNavy));

    label.SetURL(QString());
    EXPECT_EQ(label.cursor().shape(), Qt::ArrowCursor);
}

#include "urllabel_test.moc"
