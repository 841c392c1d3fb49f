#pragma once

#include "engine/types.h"
#include "l10n/app_localizations.h"
#include "ui/pressable.h"
#include "ui/surface.h"

#include <QWidget>

#include <functional>
#include <optional>
#include <vector>

class QVBoxLayout;

namespace quill::ui {
class FocusInput;
class KitLabel;
}  // namespace quill::ui

// The small views the editor's screen, cards and sheets share. They hold no state
// of the editor and change nothing: taps go to the callbacks they are given. Texts
// come from the current catalogue; outside text (labels) is plain. UI thread only.
namespace quill::features::editor {

// A kind's relative weight on the strip: focus 1, breaks 0.42, transition 0.3,
// anything else 0.8; bars are weight x height, rounded halves away from zero.
int kindBarHeight(const std::string& kind, double height);

// One timeline period as a list row: its mark, name (with the round suffix inside a
// group), cue count and length. Painted in one piece.
class PeriodRow : public ui::Pressable {
    Q_OBJECT
public:
    explicit PeriodRow(QWidget* parent = nullptr);
    void setPeriod(const l10n::AppLocalizations& texts, const engine::Period& period,
                   bool selected);
    QString cueText() const { return m_cues; }
    QString lengthText() const { return m_length; }
    bool isSelected() const { return m_selected; }
    QSize sizeHint() const override { return {240, 48}; }

protected:
    void paintEvent(QPaintEvent* event) override;

private:
    QString m_name, m_cues, m_length;
    std::string m_kind;
    std::optional<std::string> m_color;
    bool m_selected = false;
};

// The expanded timeline's periods beside the strip, the selected row marked. Rows
// are kept and updated in place when the timeline changes.
class PeriodList : public ui::Surface {
    Q_OBJECT
public:
    explicit PeriodList(QWidget* parent = nullptr);
    // `onSelect` none: the rows take no taps. The rows' texts come from `texts`.
    void setTimeline(const l10n::AppLocalizations& texts, const engine::Timeline& timeline,
                     std::optional<int> selected, std::function<void(int)> onSelect);
    int rowCount() const { return static_cast<int>(m_rows.size()); }
    PeriodRow* row(int i) const { return m_rows.at(static_cast<size_t>(i)); }

protected:
    void paintEvent(QPaintEvent* event) override;

private:
    QVBoxLayout* m_column;
    std::vector<PeriodRow*> m_rows;
    std::function<void(int)> m_onSelect;
};

// A section whose rows open and close under a tappable head.
class Fold : public QWidget {
    Q_OBJECT
public:
    Fold(const QString& title, const QString& summary, bool open, std::function<void()> onToggle,
         const QList<QWidget*>& rows, QWidget* info = nullptr, QWidget* parent = nullptr);
    bool isOpen() const { return m_open; }
    ui::Pressable* head() const { return m_head; }
    // The summary label (null while open).
    ui::KitLabel* summaryLabel() const { return m_summary; }

private:
    bool m_open;
    ui::Pressable* m_head;
    ui::KitLabel* m_summary = nullptr;
};

// A card's rows: in a FocusCard inline, a plain stretched column in a sheet.
QWidget* makeCard(bool inSheet, const QList<QWidget*>& rows);

// A choice chip for a period kind with a small bar of the kind's colour and weight.
class KindChip : public ui::Pressable {
    Q_OBJECT
public:
    KindChip(const std::string& kind, const QString& label, bool chosen,
             std::function<void()> onTap, QWidget* parent = nullptr);
    QSize sizeHint() const override;

protected:
    void paintEvent(QPaintEvent* event) override;

private:
    std::string m_kind;
    QString m_label;
    bool m_chosen;
};

// The five kinds in the order the chips show them.
const std::vector<std::string>& periodKinds();

// A caption over a filled text field that hands its value on only when the user is
// done (submit or leaving the field): trimmed, null when empty, and nothing when it
// equals the value it started with. A failed `validate` shows its text under the
// field and writes nothing.
class CommitField : public QWidget {
    Q_OBJECT
public:
    CommitField(const QString& label, const std::optional<QString>& value,
                std::function<void(const std::optional<QString>&)> onCommit, const QString& hint,
                int lines = 1, std::function<std::optional<QString>(const QString&)> validate = {},
                QWidget* parent = nullptr);
    ui::FocusInput* input() const { return m_input; }
    // Runs the commit with the field's current text.
    void submit();
    std::optional<QString> error() const { return m_errorText; }
    // Whether the field shows the value it started with (or last committed) and no
    // error: nothing typed is waiting.
    bool isClean() const;

protected:
    bool eventFilter(QObject* watched, QEvent* event) override;

private:
    QString m_value;
    std::function<void(const std::optional<QString>&)> m_onCommit;
    std::function<std::optional<QString>(const QString&)> m_validate;
    ui::FocusInput* m_input;
    ui::KitLabel* m_error;
    std::optional<QString> m_errorText;
};

// A title (and optional caption) filling a row, with a control at its end.
QWidget* titledRow(const QString& title, const std::optional<QString>& caption, QWidget* control,
                   int minHeight = 48, QWidget* info = nullptr);

}  // namespace quill::features::editor
