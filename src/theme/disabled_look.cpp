/*
 * Derives a muted palette from each theme's own and keeps a process-wide register of the widgets
 * marked as disabled. setDisabledLook is what adds to the register, and the queries read it,
 * walking up the parents where a mark on an ancestor counts. Each entry holds the connection that
 * removes it when its widget is destroyed.
 */
#include "theme/disabled_look.h"

#include <QObject>
#include <QWidget>

#include <array>
#include <unordered_map>

namespace quill::theme {

namespace {

// Starts from a copy, so a colour not listed here keeps its theme value, and reads only from `p`,
// so the order of the assignments does not matter.
Palette makeDisabled(const Palette& p) {
    Palette d = p;
    for (QColor Palette::*fill :
         {&Palette::lamp, &Palette::clay, &Palette::rose, &Palette::plum, &Palette::dusk,
          &Palette::sea, &Palette::leaf, &Palette::stone, &Palette::focus, &Palette::shortBreak,
          &Palette::longBreak, &Palette::transition, &Palette::custom, &Palette::error})
        d.*fill = p.sunken;
    for (QColor Palette::*content :
         {&Palette::ink, &Palette::mark, &Palette::onLamp, &Palette::onClay, &Palette::onRose,
          &Palette::onPlum, &Palette::onDusk, &Palette::onSea, &Palette::onLeaf, &Palette::onStone,
          &Palette::focusInk, &Palette::shortBreakInk, &Palette::longBreakInk,
          &Palette::transitionInk})
        d.*content = p.inkSoft;
    d.lineStrong = p.line;
    // A fully transparent edge stays so; giving it the line colour would draw an outline the theme
    // does not have.
    if (p.edge.alpha() > 0) d.edge = p.line;
    return d;
}

// The widgets with the disabled look, each with the connection that forgets it.
std::unordered_map<const QWidget*, QMetaObject::Connection>& looks() {
    static std::unordered_map<const QWidget*, QMetaObject::Connection> map;
    return map;
}

}  // namespace

const Palette& disabledPaletteOf(FocusTheme theme) {
    // The enumerator's value is the index below, so the array must keep the order of FocusTheme.
    static const std::array<Palette, 3> palettes = {makeDisabled(paletteOf(FocusTheme::lamplight)),
                                                    makeDisabled(paletteOf(FocusTheme::daylight)),
                                                    makeDisabled(paletteOf(FocusTheme::sunlight))};
    return palettes[static_cast<size_t>(theme)];
}

void setDisabledLook(QWidget* widget, bool disabled) {
    auto& marked = looks();
    auto found = marked.find(widget);
    // Nothing to do when the mark is already as asked. This prevents a second connection for a
    // marked widget and guarantees that `found` is valid in the branch that removes it.
    if ((found != marked.end()) == disabled) return;
    if (disabled) {
        // The entry goes with the widget, before its address can be reused.
        marked[widget] =
            QObject::connect(widget, &QObject::destroyed, [widget] { looks().erase(widget); });
    } else {
        // Without this, each round of marking and unmarking would leave one more connection on the
        // widget. It comes before the erase because the handle lives in the entry.
        QObject::disconnect(found->second);
        marked.erase(found);
    }
    widget->update();
}

bool hasDisabledLook(const QWidget* widget) {
    return looks().count(widget) > 0;
}

bool inDisabledLook(const QWidget* widget) {
    const auto& marked = looks();
    if (marked.empty()) return false;
    for (const QWidget* w = widget; w != nullptr; w = w->parentWidget())
        if (marked.count(w) > 0) return true;
    return false;
}

bool paintsDisabled(const QWidget* widget) {
    // isEnabled() is already false inside a disabled parent, so only the marks need a walk of
    // their own.
    return widget && (!widget->isEnabled() || inDisabledLook(widget));
}

}  // namespace quill::theme
