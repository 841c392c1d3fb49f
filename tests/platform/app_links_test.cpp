#include "platform/app_links.h"

#include <QCoreApplication>

#include <gtest/gtest.h>

using quill::platform::AppLinks;

namespace {

void turn() {
    for (int i = 0; i < 3; ++i) QCoreApplication::processEvents();
}

TEST(AppLinksTest, LinksWaitForTheFirstListenerAndKeepTheirOrder) {
    AppLinks links;
    QObject owner;
    QStringList heard;
    links.deliver(QStringLiteral("one"));
    links.deliver(QStringLiteral("two"));
    links.listen(&owner, [&heard](const QString& link) { heard.push_back(link); });
    // Not inside the listener's own set-up; a link that comes meanwhile goes behind.
    EXPECT_TRUE(heard.isEmpty());
    links.deliver(QStringLiteral("three"));
    turn();
    EXPECT_EQ(heard, (QStringList{"one", "two", "three"}));
    // Later links too are handed on from the event loop.
    links.deliver(QStringLiteral("four"));
    EXPECT_EQ(heard.size(), 3);
    turn();
    EXPECT_EQ(heard.size(), 4);
    EXPECT_TRUE(links.waiting().isEmpty());
}

// Thousands of links handed over in one go by later starts open only the newest
// few, in their order; the next link is heard as usual.
TEST(AppLinksTest, ABurstOfLinksKeepsOnlyItsNewest) {
    AppLinks links;
    QObject owner;
    QStringList heard;
    links.listen(&owner, [&heard](const QString& link) { heard.push_back(link); });
    turn();
    for (int i = 0; i < 2000; ++i) links.deliver(QString::number(i));
    turn();
    QStringList newest;
    for (int i = 2000 - AppLinks::kMaxWaiting; i < 2000; ++i) newest.push_back(QString::number(i));
    EXPECT_EQ(heard, newest);
    links.deliver(QStringLiteral("next"));
    turn();
    EXPECT_EQ(heard.back(), QStringLiteral("next"));
    EXPECT_EQ(heard.size(), AppLinks::kMaxWaiting + 1);
}

TEST(AppLinksTest, TooLongOrTooManyWaitingLinksAreDropped) {
    AppLinks links;
    links.deliver(QString(AppLinks::kMaxText + 1, QLatin1Char('a')));
    EXPECT_TRUE(links.waiting().isEmpty());
    for (int i = 0; i < AppLinks::kMaxWaiting + 5; ++i) links.deliver(QString::number(i));
    ASSERT_EQ(links.waiting().size(), AppLinks::kMaxWaiting);
    EXPECT_EQ(links.waiting().front(), QStringLiteral("5"));
}

TEST(AppLinksTest, AListenerThatIsGoneHearsNothing) {
    AppLinks links;
    QStringList heard;
    {
        QObject owner;
        links.listen(&owner, [&heard](const QString& link) { heard.push_back(link); });
        turn();
    }
    links.deliver(QStringLiteral("late"));
    turn();
    EXPECT_TRUE(heard.isEmpty());
}

}  // namespace
