#pragma once

#include "features/common/screen_actions.h"
#include "history/insights.h"
#include "history/suggestions.h"
#include "l10n/app_localizations.h"
#include "state/stored_preset.h"
#include "ui/rows.h"

#include <QPointer>
#include <QWidget>

#include <array>
#include <functional>
#include <memory>
#include <optional>

namespace quill::ui {
class KitLabel;
}

// The insights tab's cards on when focus comes easiest and how it felt, and the
// card that proposes a change to a preset. Each is a view over the figures the
// tab hands it; handing the same figures again changes nothing, new ones re-text
// the card in place. Texts come from the catalogue a card is made with, or that a
// value is asked in. UI thread.
namespace quill::features::history {

// ---- Values the cards show (pure) ----

// Opacity of a time-grid cell: 0 (no tint) without focus, else the cell's share of
// the largest cell, never under 0.15.
double timeCellOpacity(double cell, double gridMax);
// Opacity of a weekday tile of the given average rating (1 to 5): (average − 1) / 4,
// never under 0.15.
double ratingTileOpacity(double average);
// "4.2 of 5", or "not rated" without ratings.
QString ratingText(const l10n::AppLocalizations& texts, const quill::history::Ratings& ratings);
// "Focus by time of day, last 4 weeks. Morning 1h 10m, Afternoon 0m, …."
QString bestTimeLabel(const l10n::AppLocalizations& texts,
                      const quill::history::SecondsGrid& byTime);
// "Average focus rating by time of day. Morning 4.0 of 5, …."
QString feltByPartLabel(const l10n::AppLocalizations& texts,
                        const quill::history::RatingsGrid& ratings);
// "By weekday. Monday 4.0 of 5, Tuesday not rated, …."
QString feltByWeekdayLabel(const l10n::AppLocalizations& texts,
                           const quill::history::RatingsGrid& ratings);
// "Last 8 weeks, 5 rated rounds." with the deepest-part sentence when there is one.
QString feltCaption(const l10n::AppLocalizations& texts,
                    const quill::history::RatingsGrid& ratings);
// The count of all ratings in the grid.
int ratedTotal(const quill::history::RatingsGrid& ratings);

// ---- Painted parts ----

// Focus of the last 4 weeks by weekday (columns) and part of the day (rows).
class TimeGrid : public QWidget {
    Q_OBJECT
public:
    explicit TimeGrid(QWidget* parent = nullptr);
    void setGrid(const quill::history::SecondsGrid& grid);
    const quill::history::SecondsGrid& grid() const { return m_grid; }
    // The opacity cell (weekday 1..7, part) is drawn at; 0 for an untinted cell.
    double opacityAt(int weekday, quill::history::DayPart part) const;
    QSize sizeHint() const override;

protected:
    void paintEvent(QPaintEvent* event) override;

private:
    quill::history::SecondsGrid m_grid{};
    double m_max = 0;
};

// One bar per part of the day: its label, a track with the average's share of 5,
// and the average.
class RatingBars : public QWidget {
    Q_OBJECT
public:
    explicit RatingBars(QWidget* parent = nullptr);
    void setRatings(const std::array<quill::history::Ratings, 4>& byPart);
    QSize sizeHint() const override;

protected:
    void paintEvent(QPaintEvent* event) override;

private:
    std::array<quill::history::Ratings, 4> m_byPart{};
};

// Seven tiles, Monday to Sunday, tinted by their average rating.
class WeekdayTiles : public QWidget {
    Q_OBJECT
public:
    explicit WeekdayTiles(QWidget* parent = nullptr);
    void setRatings(const std::array<quill::history::Ratings, 7>& byWeekday);
    // The opacity of weekday 1..7's tile; 0 for a day without ratings.
    double opacityAt(int weekday) const;
    QSize sizeHint() const override;

protected:
    void paintEvent(QPaintEvent* event) override;

private:
    std::array<quill::history::Ratings, 7> m_byWeekday{};
};

// ---- Cards ----

// "When you focus best": the time grid of the last 4 weeks and its sentence, or
// a note while no part of the day has a minute of focus.
class BestTimeCard : public ui::FocusCard {
    Q_OBJECT
public:
    explicit BestTimeCard(std::shared_ptr<const l10n::AppLocalizations> texts,
                          QWidget* parent = nullptr);
    void set(const quill::history::SecondsGrid& byTime,
             const std::optional<quill::history::TopPreset>& top);
    bool isEmptyNote() const { return !m_line; }
    const std::optional<QString>& line() const { return m_line; }
    TimeGrid* grid() const { return m_grid; }

private:
    std::shared_ptr<const l10n::AppLocalizations> m_texts;
    bool m_built = false;
    quill::history::SecondsGrid m_byTime{};
    std::optional<quill::history::TopPreset> m_top;
    std::optional<QString> m_line;
    QPointer<QWidget> m_body;
    QPointer<TimeGrid> m_grid;
    QPointer<ui::KitLabel> m_caption;
};

// "How focused it felt": ratings by part of the day, by weekday and the three
// best slots of the last 8 weeks, or a note while nothing was rated.
class RatingsCard : public ui::FocusCard {
    Q_OBJECT
public:
    explicit RatingsCard(std::shared_ptr<const l10n::AppLocalizations> texts,
                         QWidget* parent = nullptr);
    void set(const quill::history::RatingsGrid& ratings);
    bool isEmptyNote() const { return ratedTotal(m_ratings) == 0; }
    QString caption() const;
    WeekdayTiles* tiles() const { return m_tiles; }

private:
    std::shared_ptr<const l10n::AppLocalizations> m_texts;
    bool m_built = false;
    quill::history::RatingsGrid m_ratings{};
    QPointer<QWidget> m_body;
    QPointer<WeekdayTiles> m_tiles;
    QPointer<ui::KitLabel> m_caption;
};

// One proposed change to a preset: its sentence, the action that opens it (only
// while the preset exists) and "Not now".
class SuggestionCard : public ui::FocusCard {
    Q_OBJECT
public:
    // `onDismiss` gets the suggestion that was put aside.
    SuggestionCard(std::shared_ptr<const l10n::AppLocalizations> texts,
                   common::Navigation navigation,
                   std::function<void(const quill::history::FocusSuggestion&)> onDismiss,
                   QWidget* parent = nullptr);
    void set(const quill::history::FocusSuggestion& suggestion,
             const std::optional<state::StoredPreset>& preset);
    const std::optional<quill::history::FocusSuggestion>& suggestion() const {
        return m_suggestion;
    }
    // Opens the preset (no new document) or the editor with the new document.
    void apply();
    void dismiss();

private:
    std::shared_ptr<const l10n::AppLocalizations> m_texts;
    common::Navigation m_navigation;
    std::function<void(const quill::history::FocusSuggestion&)> m_onDismiss;
    std::optional<quill::history::FocusSuggestion> m_suggestion;
    std::optional<state::StoredPreset> m_preset;
    QPointer<QWidget> m_body;
};

}  // namespace quill::features::history
