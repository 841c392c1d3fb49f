#pragma once

#include <QBoxLayout>
#include <QPointer>
#include <QWidget>

#include <map>
#include <string>
#include <vector>

namespace quill::features::common {

// Shows one widget per item in `layout` (which holds only these widgets), in the
// items' order. `shown` maps each shown item's key to its widget; `make(item, old)`
// answers the widget for an item, given the one shown under its key (null when
// none): `old` itself (updated or not) keeps it, a new widget replaces it. Widgets
// whose key is gone, or that were replaced, are taken out and deleted later.
template <class W, class Item, class KeyOf, class Make>
void showKeyed(QBoxLayout* layout, std::map<std::string, QPointer<W>>& shown,
               const std::vector<Item>& items, KeyOf keyOf, Make make) {
    std::map<std::string, QPointer<W>> kept;
    int index = 0;
    for (const Item& item : items) {
        std::string key = keyOf(item);
        const auto found = shown.find(key);
        W* widget = make(item, found != shown.end() ? found->second.data() : nullptr);
        if (index >= layout->count() || layout->itemAt(index)->widget() != widget) {
            layout->removeWidget(widget);
            layout->insertWidget(index, widget);
        }
        kept[std::move(key)] = widget;
        ++index;
    }
    for (auto& [key, widget] : shown) {
        const auto still = kept.find(key);
        if (widget && (still == kept.end() || still->second != widget)) {
            layout->removeWidget(widget);
            widget->hide();
            widget->deleteLater();
        }
    }
    shown = std::move(kept);
}

}  // namespace quill::features::common
