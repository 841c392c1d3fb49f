/*
 * Gives the feature tests ready-made records and a way to act on widgets without a real mouse or
 * keyboard. Events go straight to the widget handed in, and their handlers run before the call
 * returns. What a handler leaves for later, such as redraws and deletions, runs only when the test
 * calls settle.
 */
#pragma once

#include "data/db_g.h"
#include "engine/expand.h"
#include "engine/json.h"
#include "state/session_record.h"
#include "state/stored_preset.h"
#include "ui/input.h"
#include "ui/motion.h"

#include <QApplication>
#include <QLineEdit>
#include <QMouseEvent>
#include <QWidget>

#include <optional>
#include <string>

// Records, documents and synthetic input shared by the feature screen tests.
namespace featuretest {

inline quill::Json doc(const char* text) {
    return quill::Json::parse(text);
}

// The id is fixed, so two of these count as the same preset wherever ids are compared.
inline quill::state::StoredPreset preset(const std::string& definition, std::string icon = "none",
                                         std::optional<std::string> groupId = std::nullopt,
                                         std::optional<std::string> groupName = std::nullopt,
                                         std::string name = "Deep work") {
    quill::data::PresetRow row{};
    row.id = "p1";
    row.name = std::move(name);
    row.definition = definition;
    row.color = "sea";
    row.icon = std::move(icon);
    row.createdAt = 0;
    row.updatedAt = 0;
    row.groupId = std::move(groupId);
    row.groupName = std::move(groupName);
    row.dirty = false;
    return quill::state::StoredPreset::fromRow(row);
}

// Goes to w directly, without asking which widget lies at that point, so a covered widget gets it
// too.
inline void press(QWidget* w, QPointF at) {
    QMouseEvent e(QEvent::MouseButtonPress, at, w->mapToGlobal(at), Qt::LeftButton, Qt::LeftButton,
                  Qt::NoModifier);
    QApplication::sendEvent(w, &e);
}

inline void release(QWidget* w, QPointF at) {
    QMouseEvent e(QEvent::MouseButtonRelease, at, w->mapToGlobal(at), Qt::LeftButton, Qt::NoButton,
                  Qt::NoModifier);
    QApplication::sendEvent(w, &e);
}

inline void tap(QWidget* w) {
    const QPointF c = QRectF(w->rect()).center();
    press(w, c);
    release(w, c);
}

// Types into a kit text field as a person would (its change handler runs).
inline void typeInto(quill::ui::FocusInput* field, const QString& text) {
    // Replaces the whole text in one step. The editor must be a QLineEdit, or the cast gives null.
    qobject_cast<QLineEdit*>(field->editor())->setText(text);
}

// processEvents leaves deferred deletions pending, so they are sent explicitly. Several rounds let
// work set off by a deletion run as well.
inline void settle() {
    for (int i = 0; i < 3; ++i) {
        QCoreApplication::processEvents();
        QCoreApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
    }
}

// Kit transitions end at once during the tests.
struct InstantKit {
    // The destructor turns motion back on whatever it was before, so do not nest these.
    InstantKit() { quill::ui::setReducedMotion(true); }
    ~InstantKit() { quill::ui::setReducedMotion(false); }
};

}  // namespace featuretest
