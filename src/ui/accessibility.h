#pragma once

#include <QAccessible>

#include <optional>

class QWidget;

// What the kit tells assistive technology about its controls: a role where it
// differs from a plain widget, checked/selected marks, nodes left out of the tree,
// and announcements. Backed by one small QAccessibleWidget subclass that reads
// these marks from the widget. UI thread.
namespace quill::ui {

// Announces `widget` with the given role (Button, Heading, Graphic, CheckBox...).
void setAccessibleRole(QWidget* widget, QAccessible::Role role);
// Leaves `widget` out of the tree (decoration; the control around it speaks).
void hideFromAccessibility(QWidget* widget);
// A toggled mark (checkable with this state); none removes it.
void setAccessibleChecked(QWidget* widget, std::optional<bool> checked);
// An expanded or collapsed mark (a head that opens a section); none removes it.
void setAccessibleExpanded(QWidget* widget, std::optional<bool> expanded);
// A selected mark (selectable with this state); none removes it.
void setAccessibleSelected(QWidget* widget, std::optional<bool> selected);
// Announces `widget` as disabled (a control without an action) although the
// widget itself stays enabled, or as enabled again.
void setAccessibleDisabled(QWidget* widget, bool disabled);
// Sends `widget`'s label to assistive technology as an alert (live regions,
// toasts, banners).
void announce(QWidget* widget);

// The role a widget is announced with (for tests).
QAccessible::Role accessibleRoleOf(QWidget* widget);
// The state a widget is announced with (for tests).
QAccessible::State accessibleStateOf(QWidget* widget);

}  // namespace quill::ui
