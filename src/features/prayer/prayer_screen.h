#pragma once

#include "l10n/app_localizations.h"
#include "platform/consumer.h"
#include "platform/router_view.h"
#include "prayer/prayer_settings.h"

#include <QPointer>
#include <QWidget>

#include <functional>
#include <memory>
#include <optional>
#include <vector>

class QVBoxLayout;

namespace quill::ui {
class SheetHandle;
}

// The prayer times settings: today's times for the chosen place, the place and
// method sheets, the Asr rule, the planner and run-screen switches and the minutes
// kept free for each prayer.
namespace quill::features::prayer {

// The fixed cities offered by the place sheet, in their order.
const std::vector<quill::prayer::Place>& fixedCities();

// The content of the method sheet: every method with its detail, the current one
// ticked; a row closes the sheet with its method.
QWidget* methodSheet(const l10n::AppLocalizations& texts, quill::prayer::PrayerMethod current,
                     const ui::SheetHandle& handle);

class PrayerScreen : public QWidget {
    Q_OBJECT
public:
    PrayerScreen(platform::ProviderContainer& container, std::function<void()> back,
                 QWidget* parent = nullptr);

    const quill::prayer::PrayerSettings& settings() const { return m_settings; }
    // Stores one change of the settings.
    void change(const quill::prayer::PrayerSettings::Changes& changes);
    // Stores a chosen place and switches planning around prayer times on.
    void choosePlace(const quill::prayer::Place& place, std::function<void()> then = {});
    void openPlaceSheet();
    void openMethodSheet();

private:
    void rebuild();

    platform::ProviderContainer& m_container;
    std::function<void()> m_back;
    std::shared_ptr<const l10n::AppLocalizations> m_texts;
    quill::prayer::PrayerSettings m_settings;
    QVBoxLayout* m_root;
    QPointer<QWidget> m_frame;
    std::optional<platform::Consumer> m_consumer;
};

// The content of the place sheet: the locator button, its error and the cities.
class PlaceSheet : public QWidget {
    Q_OBJECT
public:
    PlaceSheet(platform::ProviderContainer& container, std::function<void()> close,
               QWidget* parent = nullptr);
    bool busy() const { return m_busy; }
    std::optional<QString> error() const { return m_error; }
    void choose(const quill::prayer::Place& place);
    void locate();

private:
    void rebuild();

    platform::ProviderContainer& m_container;
    std::function<void()> m_close;
    bool m_busy = false;
    std::optional<QString> m_error;
    QVBoxLayout* m_column;
    QPointer<QWidget> m_body;
};

// Builds the screen of "/settings/prayer".
QWidget* prayerScreen(const platform::ScreenContext& ctx);

}  // namespace quill::features::prayer
