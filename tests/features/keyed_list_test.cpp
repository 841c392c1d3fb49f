/*
 * Feeds showKeyed short item lists and checks which labels it keeps, remakes, reorders and drops.
 * The layout and the key-to-label map belong to the fixture and carry over from one show() to the
 * next, so each step starts from what the step before it left, and the made counter tells a reused
 * label from a new one.
 */
#include "features/common/keyed_list.h"

#include <QCoreApplication>
#include <QLabel>
#include <QVBoxLayout>

#include <gtest/gtest.h>

namespace quill::features::common {
namespace {

struct Item {
    std::string key;
    QString text;
};

class KeyedList : public ::testing::Test {
protected:
    // Shows `items`; a label is kept while its text is unchanged, else replaced.
    void show(const std::vector<Item>& items) {
        // Starts again on each call, so made counts only the labels this call built: 3 at first,
        // then 1 when only "b" has a new text.
        made = 0;
        showKeyed(
            layout, shown, items, [](const Item& item) { return item.key; },
            [this](const Item& item, QLabel* old) {
                if (old && old->text() == item.text) return old;
                ++made;
                return new QLabel(item.text);
            });
    }
    QStringList order() const {
        QStringList out;
        for (int i = 0; i < layout->count(); ++i)
            out << static_cast<QLabel*>(layout->itemAt(i)->widget())->text();
        return out;
    }

    QWidget host;
    QVBoxLayout* layout = new QVBoxLayout(&host);
    std::map<std::string, QPointer<QLabel>> shown;
    int made = 0;
};

TEST_F(KeyedList, KeepsReordersReplacesAndDropsByKey) {
    show({{"a", "A"}, {"b", "B"}, {"c", "C"}});
    EXPECT_EQ(made, 3);
    EXPECT_EQ(order(), (QStringList{"A", "B", "C"}));
    const QPointer<QLabel> a = shown["a"];
    const QPointer<QLabel> c = shown["c"];

    // Reordered, "b" changed, "c" gone: only "b" is made again.
    show({{"b", "B2"}, {"a", "A"}});
    EXPECT_EQ(made, 1);
    EXPECT_EQ(order(), (QStringList{"B2", "A"}));
    EXPECT_EQ(shown["a"], a) << "an unchanged item keeps its widget";
    EXPECT_EQ(shown.size(), 2u) << "a dropped key leaves nothing behind";
    // No event loop runs here, so deletions put off with deleteLater are carried out by hand
    // before c is checked.
    QCoreApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
    EXPECT_TRUE(c.isNull()) << "the dropped widget is deleted";

    show({});
    EXPECT_EQ(layout->count(), 0);
    EXPECT_TRUE(shown.empty());
}

}  // namespace
}  // namespace quill::features::common
