/*
 * Carries the scroll position and the focused control from a body that is about to be replaced to
 * the one that takes its place. of() reads the old body while it still stands, and restore() looks
 * for a matching control in the new one by name and rank. Both count through controlsOf, so its
 * filter and order must stay the same for both. Focus that a covering sheet will give back is
 * redirected rather than taken from the sheet.
 */
#include "features/common/kept_place.h"

#include "ui/pressable.h"
#include "ui/sheet.h"

#include <QLayout>
#include <QScrollArea>
#include <QScrollBar>
#include <QTimer>

#include <vector>

namespace quill::features::common {

namespace {

// The controls of `body` that Tab can reach, in the order they were made.
std::vector<QWidget*> controlsOf(QWidget* body) {
    std::vector<QWidget*> out;
    for (QWidget* w : body->findChildren<QWidget*>()) {
        // Visibility is judged relative to the body, so a body that is not shown itself yet still
        // yields its controls.
        if ((w->focusPolicy() & Qt::TabFocus) == 0 || !w->isVisibleTo(body)) continue;
        out.push_back(w);
    }
    return out;
}

QScrollBar* scrollBarOf(QWidget* body) {
    auto* area = body->findChild<QScrollArea*>();
    return area ? area->verticalScrollBar() : nullptr;
}

}  // namespace

KeptPlace KeptPlace::of(QWidget* body) {
    KeptPlace place;
    if (!body) return place;
    if (QScrollBar* bar = scrollBarOf(body)) place.m_scroll = bar->value();
    // The window's focus widget: it is kept while another window is active.
    QWidget* focused = body->window()->focusWidget();
    if (!focused || !body->isAncestorOf(focused)) {
        // A sheet over the body has the focus now and gives it back on closing.
        focused = ui::sheetFocusReturnIn(body);
        if (!focused) return place;
        place.m_sheetReturn = focused;
    }
    const std::vector<QWidget*> controls = controlsOf(body);
    Control control;
    control.name = focused->accessibleName();
    int nth = 0;
    bool found = false;
    for (QWidget* w : controls) {
        if (w == focused) {
            control.nth = nth;
            found = true;
            break;
        }
        // Of three controls named Edit, Share and Edit with the last one focused, this ends with
        // nthOfName 1 and nth 2.
        if (w->accessibleName() == control.name) ++control.nthOfName;
        ++nth;
    }
    if (!found) return place;
    control.count = static_cast<int>(controls.size());
    if (auto* pressable = qobject_cast<ui::Pressable*>(focused))
        control.ring = pressable->showsFocusRing();
    place.m_focus = control;
    return place;
}

void KeptPlace::restore(QWidget* body) const {
    if (!body) return;
    if (m_scroll > 0) {
        if (QLayout* layout = body->layout()) layout->activate();
        const int scroll = m_scroll;
        const QPointer<QWidget> guard(body);
        auto apply = [guard, scroll] {
            if (!guard) return;
            if (QScrollBar* bar = scrollBarOf(guard)) bar->setValue(scroll);
        };
        apply();
        // The range grows as the new list is laid out.
        QTimer::singleShot(0, body, apply);
    }
    if (!m_focus) return;
    const std::vector<QWidget*> controls = controlsOf(body);
    QWidget* target = nullptr;
    int seen = 0;
    if (!m_focus->name.isEmpty()) {
        for (QWidget* w : controls) {
            if (w->accessibleName() != m_focus->name) continue;
            if (seen++ == m_focus->nthOfName) {
                target = w;
                break;
            }
        }
    }
    // The plain rank counts only when both bodies hold equally many controls, which also keeps the
    // index within the vector.
    if (!target && m_focus->count == static_cast<int>(controls.size()))
        target = controls[static_cast<size_t>(m_focus->nth)];
    if (!target || !target->isEnabled()) return;
    // This pointer reads null once the old control is deleted, so the redirection needs restore()
    // to run before that.
    if (m_sheetReturn) {
        ui::moveSheetFocusReturn(m_sheetReturn, target);
        return;
    }
    target->setFocus(m_focus->ring ? Qt::TabFocusReason : Qt::OtherFocusReason);
}

}  // namespace quill::features::common
