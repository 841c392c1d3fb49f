#pragma once

#include "engine/json.h"
#include "engine/types.h"
#include "l10n/app_localizations.h"
#include "state/stored_preset.h"

#include <QColor>
#include <QWidget>

#include <functional>
#include <optional>

class QVBoxLayout;
class QScrollArea;

// The small views that the preset screens share, and that session, history and task
// screens use as well:
//
//   totalLabel(timeline)     the text every screen shows as a preset's length
//   ScreenWithFooter         a screen frame: top view, scrolling children, pinned footer
//   PresetRow                one stored preset in a list (badge, name, summary, strip,
//                            total, play button)
//   SequenceFacts            the key figures of a timeline (total, rounds, periods, cues)
//   SequenceText             a document's sequence in the compact text notation
//
// Every view is built from its inputs once and keeps no state; to show new inputs,
// build a new view. Names and summaries are plain text. Texts come from the catalogue
// the building screen hands in. UI thread only.
namespace quill::features::common {

// "–" without a timeline; the open-length text for a single open period; otherwise
// the short length text of the total (a timeline of several periods with one open
// period still shows its total).
QString totalLabel(const l10n::AppLocalizations& texts, const engine::Timeline* timeline);
inline QString totalLabel(const l10n::AppLocalizations& texts,
                          const std::optional<engine::Timeline>& timeline) {
    return totalLabel(texts, timeline ? &*timeline : nullptr);
}

// The largest count of rounds of any period (a period without a count counts 1).
int roundCount(const engine::Timeline& timeline);

// The frame of most full screens: `top` (usually a TopBar), then a vertical scroll list
// of `children` filling the remaining height, then the optional `footer` pinned under
// it. Paints `background`, else the palette's page colour. Takes ownership of the views.
class ScreenWithFooter : public QWidget {
    Q_OBJECT
public:
    ScreenWithFooter(QWidget* top, const QList<QWidget*>& children, QWidget* footer = nullptr,
                     std::optional<QColor> background = std::nullopt, QWidget* parent = nullptr);

    // Adds one more child at the end of the list (for screens that build in steps).
    void addChild(QWidget* child);
    QScrollArea* scrollArea() const { return m_scroll; }
    QWidget* footer() const { return m_footer; }

protected:
    void paintEvent(QPaintEvent* event) override;

private:
    QScrollArea* m_scroll;
    QVBoxLayout* m_list;
    QWidget* m_footer;
    std::optional<QColor> m_background;
};

// One stored preset as a pressable list row. Pressing the row runs `onTap`; the
// play button runs `onPlay` and is disabled when the preset does not expand. Uses the
// preset's cached timeline; only the summary line reads the document.
class PresetRow : public QWidget {
    Q_OBJECT
public:
    PresetRow(const l10n::AppLocalizations& texts, const state::StoredPreset& preset,
              std::function<void()> onTap, std::function<void()> onPlay, QWidget* parent = nullptr);
};

// The key figures of a timeline as a wrapping row of facts: Total always; Rounds
// ("×n", the largest round count) only above 1; Periods (expanded) always; Cues only
// when there are any.
class SequenceFacts : public QWidget {
    Q_OBJECT
public:
    SequenceFacts(const l10n::AppLocalizations& texts, const engine::Timeline& timeline,
                  QWidget* parent = nullptr);

    // (label, value) of each fact shown, in order, in `texts`. Pure.
    static std::vector<std::pair<QString, QString>> facts(const l10n::AppLocalizations& texts,
                                                          const engine::Timeline& timeline);
};

// The document's sequence in the compact text notation, parameters at their
// defaults, under the "As text" label in a bordered box of selectable monospaced text
// (the standard copy menu). A document whose sequence cannot be printed shows "–".
class SequenceText : public QWidget {
    Q_OBJECT
public:
    SequenceText(const l10n::AppLocalizations& texts, const Json& document,
                 QWidget* parent = nullptr);

    // The text shown. Pure.
    static QString textOf(const Json& document);
    QString text() const { return m_text; }

private:
    QString m_text;
};

}  // namespace quill::features::common
