#pragma once

#include <QPointer>
#include <QString>
#include <QWidget>

#include <optional>

// Where a person was on a screen that builds its body anew (a copy from the
// server, a change of language, a busy action): how far its list was scrolled and
// which control had the keyboard focus. Taken from the old body before it goes and
// given to the new one, so a refresh does not send the list back to the top or the
// keyboard back to the start of the window. UI thread only.
namespace quill::features::common {

class KeptPlace {
public:
    // What `body` shows now; nothing when it is null.
    static KeptPlace of(QWidget* body);

    // Scrolls the new body's list as far as the old one was (now and once more
    // when its layout has settled) and gives the focus to the control in the same
    // place, when the old body held the focus and that control takes focus. When a
    // sheet covering the old body was to give the focus back to one of its
    // controls, it gives it to the control in the same place instead.
    void restore(QWidget* body) const;

    int scroll() const { return m_scroll; }
    bool heldFocus() const { return m_focus.has_value(); }

private:
    // A control by its accessible name and its rank among the body's controls of
    // that name; by its rank among all of them when no control has the name and
    // the new body has as many controls (a change of language).
    struct Control {
        QString name;
        int nthOfName = 0;
        int nth = 0;
        int count = 0;
        bool ring = false;  // the keyboard had moved the focus there
    };

    int m_scroll = 0;
    std::optional<Control> m_focus;
    QPointer<QWidget> m_sheetReturn;  // the old control an open sheet goes back to
};

}  // namespace quill::features::common
