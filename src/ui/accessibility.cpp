/*
 * Stores accessibility marks as dynamic properties on the widget and lets Qt's accessibility layer
 * read them back. The setters write a property and, for the state marks, send a change event; the
 * factory supplies the interface object that turns the properties into a role, state and text at
 * each query. Every setter installs the factory first, because an interface created earlier would
 * not come from it.
 */
#include "ui/accessibility.h"

#include <QAccessibleWidget>
#include <QWidget>

namespace quill::ui {

namespace {

// An unset property reads as an invalid QVariant, which means "no mark" and differs from a mark of
// false.
constexpr const char* kRole = "quillA11yRole";
constexpr const char* kHidden = "quillA11yHidden";
constexpr const char* kChecked = "quillA11yChecked";
constexpr const char* kSelected = "quillA11ySelected";
constexpr const char* kDisabled = "quillA11yDisabled";
constexpr const char* kExpanded = "quillA11yExpanded";

// Keeps no copy of the marks, so a later setter call takes effect without a new interface object.
class KitAccessible : public QAccessibleWidget {
public:
    explicit KitAccessible(QWidget* w) : QAccessibleWidget(w) {}

    QAccessible::Role role() const override {
        // Hidden wins over a role set on the same widget.
        if (widget()->property(kHidden).toBool()) return QAccessible::NoRole;
        const QVariant r = widget()->property(kRole);
        return r.isValid() ? static_cast<QAccessible::Role>(r.toInt()) : QAccessibleWidget::role();
    }

    QAccessible::State state() const override {
        QAccessible::State s = QAccessibleWidget::state();
        if (widget()->property(kHidden).toBool()) s.invisible = true;
        const QVariant checked = widget()->property(kChecked);
        // A mark of false still makes the widget checkable; without a mark the base class's answer
        // stands.
        if (checked.isValid()) {
            s.checkable = true;
            s.checked = checked.toBool();
        }
        const QVariant selected = widget()->property(kSelected);
        if (selected.isValid()) {
            s.selectable = true;
            s.selected = selected.toBool();
        }
        const QVariant expanded = widget()->property(kExpanded);
        if (expanded.isValid()) {
            s.expandable = true;
            s.expanded = expanded.toBool();
            s.collapsed = !expanded.toBool();
        }
        // Replaces the base value. Either source is enough to disable, so a mark of false cannot
        // make a widget that Qt has disabled look enabled.
        s.disabled = !widget()->isEnabled() || widget()->property(kDisabled).toBool();
        return s;
    }

    QString text(QAccessible::Text t) const override {
        if (widget()->property(kHidden).toBool()) return QString();
        return QAccessibleWidget::text(t);
    }
};

QAccessibleInterface* factory(const QString&, QObject* object) {
    auto* w = qobject_cast<QWidget*>(object);
    // Returning null hands the object on to other factories and to Qt's own handling.
    if (w == nullptr) return nullptr;
    // Every kit widget gets the marks-reading interface, so a mark set after the
    // interface was first asked for (a name change announces itself) still counts.
    const bool kit = QByteArray(w->metaObject()->className()).startsWith("quill::");
    // The class name comes from the meta-object, so a subclass without Q_OBJECT reports its
    // nearest ancestor that has it, and may need a mark to qualify.
    if (!kit && !w->property(kRole).isValid() && !w->property(kHidden).isValid() &&
        !w->property(kChecked).isValid() && !w->property(kSelected).isValid() &&
        !w->property(kDisabled).isValid() && !w->property(kExpanded).isValid())
        return nullptr;
    return new KitAccessible(w);
}

void ensureFactory() {
    // The static's initialiser runs once, so repeated setter calls do not install the factory
    // again.
    static const bool installed = [] {
        QAccessible::installFactory(factory);
        return true;
    }();
    (void)installed;
}

void stateChanged(QWidget* w) {
    if (!QAccessible::isActive()) return;
    // These flags say which states may have changed, not their new values; a listener reads those
    // from state().
    QAccessible::State changed;
    changed.checked = true;
    changed.selected = true;
    changed.disabled = true;
    changed.expanded = true;
    changed.collapsed = true;
    QAccessibleStateChangeEvent event(w, changed);
    QAccessible::updateAccessibility(&event);
}

}  // namespace

void setAccessibleRole(QWidget* w, QAccessible::Role role) {
    ensureFactory();
    w->setProperty(kRole, static_cast<int>(role));
}

void hideFromAccessibility(QWidget* w) {
    ensureFactory();
    w->setProperty(kHidden, true);
}

void setAccessibleChecked(QWidget* w, std::optional<bool> checked) {
    ensureFactory();
    // Setting an invalid QVariant removes a dynamic property, so nullopt returns the widget to "no
    // mark".
    w->setProperty(kChecked, checked ? QVariant(*checked) : QVariant());
    stateChanged(w);
}

void setAccessibleSelected(QWidget* w, std::optional<bool> selected) {
    ensureFactory();
    w->setProperty(kSelected, selected ? QVariant(*selected) : QVariant());
    stateChanged(w);
}

void setAccessibleExpanded(QWidget* w, std::optional<bool> expanded) {
    ensureFactory();
    w->setProperty(kExpanded, expanded ? QVariant(*expanded) : QVariant());
    stateChanged(w);
}

void setAccessibleDisabled(QWidget* w, bool disabled) {
    ensureFactory();
    // An unset property also converts to false, so without the isValid test a first call with
    // false would record nothing.
    if (w->property(kDisabled).toBool() == disabled && w->property(kDisabled).isValid()) return;
    w->setProperty(kDisabled, disabled);
    stateChanged(w);
}

void announce(QWidget* w) {
    if (!QAccessible::isActive()) return;
    // The event carries only the widget. The label is read through its interface, which gives
    // empty text for a hidden widget.
    QAccessibleEvent event(w, QAccessible::Alert);
    QAccessible::updateAccessibility(&event);
}

QAccessible::Role accessibleRoleOf(QWidget* w) {
    QAccessibleInterface* i = QAccessible::queryAccessibleInterface(w);
    // NoRole can mean that there is no interface or that the widget is hidden.
    return i ? i->role() : QAccessible::NoRole;
}

QAccessible::State accessibleStateOf(QWidget* w) {
    QAccessibleInterface* i = QAccessible::queryAccessibleInterface(w);
    return i ? i->state() : QAccessible::State();
}

}  // namespace quill::ui
