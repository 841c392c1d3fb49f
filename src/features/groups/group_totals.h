#pragma once

#include "cloud/groups.h"
#include "l10n/app_localizations.h"
#include "platform/state.h"
#include "ui/pressable.h"

#include <QString>
#include <QWidget>

#include <functional>
#include <memory>
#include <optional>
#include <string>
#include <vector>

class QVBoxLayout;

namespace quill::ui {
class Pill;
}

// The organiser's card of a group's weekly totals: a row of week bars over three
// figures, for all presets or one. It never shows one person's figures: a figure
// the server withholds shows a placeholder. UI thread only.
namespace quill::features::groups {

// The bar area's height and the bars' limits, in px.
inline constexpr double kBarArea = 88;
inline constexpr double kBarLeast = 6;
inline constexpr double kBarAbsent = 4;

// The height of each week's bar: 4 without a figure; else its share of the largest
// figure (an absent one counting 0, the largest at least 1) of 88, at least 6. Pure.
std::vector<double> weekBarHeights(const std::vector<cloud::GroupWeek>& weeks);

// The week shown: `selected`, or the last when none, clamped to the weeks (0 when
// there are none). Pure.
int shownWeek(std::optional<int> selected, int weekCount);

// One column per week, bottom-aligned bars; each column a tappable control read out
// as "Week of <day>".
class WeekBars : public QWidget {
    Q_OBJECT
public:
    // Each week's name comes from `texts`.
    WeekBars(const l10n::AppLocalizations& texts, std::vector<cloud::GroupWeek> weeks, int selected,
             std::function<void(int)> onSelect, QWidget* parent = nullptr);
    const QList<ui::Pressable*>& columns() const { return m_columns; }
    QSize sizeHint() const override;

private:
    QList<ui::Pressable*> m_columns;
};

class GroupTotals : public QWidget {
    Q_OBJECT
public:
    GroupTotals(platform::ProviderContainer& container, cloud::OwnedGroup group,
                QWidget* parent = nullptr);
    ~GroupTotals() override;

    const std::optional<std::string>& selectedPreset() const { return m_preset; }
    const std::optional<int>& selectedWeek() const { return m_week; }
    const QList<ui::Pill*>& presetPills() const { return m_pills; }
    // The three figures' values as shown (value or placeholder), in order.
    const QStringList& figures() const { return m_figures; }

    void choosePreset(std::optional<std::string> id);
    void chooseWeek(int index);

private:
    void render();

    platform::ProviderContainer& m_container;
    cloud::OwnedGroup m_group;
    std::optional<std::string> m_preset;
    std::optional<int> m_week;
    platform::AsyncValue<cloud::GroupDashboard> m_dashboard;
    QVBoxLayout* m_body = nullptr;
    QList<ui::Pill*> m_pills;
    QStringList m_figures;
    std::shared_ptr<const l10n::AppLocalizations> m_texts;
    std::optional<platform::Consumer> m_watch;
};

}  // namespace quill::features::groups
