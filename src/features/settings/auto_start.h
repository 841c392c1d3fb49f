#pragma once

#include "l10n/app_localizations.h"
#include "platform/consumer.h"
#include "platform/router_view.h"
#include "state/stored_preset.h"

#include <QCoroTask>
#include <QWidget>

#include <memory>
#include <optional>
#include <vector>

namespace quill::ui {
class NavRow;
}

// "/settings/auto-start": a sticker that starts a preset (NFC) and a preset offered
// when headphones connect. This computer has neither NFC nor headphone detection:
// the auto-start service does nothing, and the screen says so where it can.
// UI thread only.
namespace quill::features::settings {

// The offered preset: the stored preset with that id whose document expands, or
// none (no setting, a deleted or a broken preset).
std::optional<state::StoredPreset> headphonesPreset(
    const std::optional<std::string>& id, const std::vector<state::StoredPreset>& presets);

// A picked preset, or none for "Off".
using PresetPick = std::optional<state::StoredPreset>;
// Opens the preset picker: "Off" first when offered, then every stored preset that
// expands, in `texts`' words. Answers the pick, or nothing when dismissed.
QCoro::Task<std::optional<PresetPick>> pickPreset(
    QWidget* context, std::shared_ptr<const l10n::AppLocalizations> texts,
    std::vector<state::StoredPreset> presets, QString title, std::optional<QString> subtitle,
    bool offerOff);

class AutoStartScreen : public QWidget {
    Q_OBJECT
public:
    AutoStartScreen(platform::ProviderContainer& container, std::function<void()> onBack,
                    QWidget* parent = nullptr);
    ~AutoStartScreen() override;

    ui::NavRow* stickerRow() const { return m_sticker; }

private:
    QCoro::Task<> stickerFlow();
    QCoro::Task<> headphonesFlow();
    std::vector<state::StoredPreset> presets() const;

    platform::ProviderContainer& m_container;
    ui::NavRow* m_sticker = nullptr;
    std::optional<platform::Consumer> m_consumer;  // last: stops first
};

QWidget* autoStartScreen(const platform::ScreenContext& ctx);

}  // namespace quill::features::settings
