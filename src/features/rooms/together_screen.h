#pragma once

#include "engine/json.h"
#include "engine/types.h"
#include "features/common/screen_actions.h"
#include "l10n/app_localizations.h"
#include "platform/router_view.h"
#include "platform/state.h"
#include "run/active_run.h"

#include <QCoroTask>
#include <QPointer>
#include <QString>
#include <QWidget>

#include <memory>
#include <optional>
#include <string>

namespace quill::ui {
class KitLabel;
class PrimaryButton;
}  // namespace quill::ui

// A running session shared by a link, without an account or a room: the sheet
// that shares it, and the screen that joins it ("/t/:code"). UI thread only.
namespace quill::features::rooms {

// Where a shared session stands at one moment.
struct TogetherStatus {
    enum class Phase { pending, running, done };
    Phase phase = Phase::pending;
    QString line;         // "Starts at …", "Now: …", "It finished at …"
    QString caption;      // "Started at …" with the total unless over
    double position = 0;  // seconds since the shared start
};

// The status of `timeline` run from `start` (epoch seconds) at `now`.
// Its texts come from `texts`.
TogetherStatus togetherStatus(const l10n::AppLocalizations& texts, const engine::Timeline& timeline,
                              double start, double now);

class TogetherScreen : public QWidget {
    Q_OBJECT
public:
    // `code` is what followed "#" in the link (the route's parameter).
    TogetherScreen(platform::ProviderContainer& container, common::Navigation navigation,
                   const QString& code, QWidget* parent = nullptr);

    // Whether the link gave a session.
    bool opened() const { return m_document.has_value(); }
    const std::string& name() const { return m_name; }
    const TogetherStatus& status() const { return m_status; }
    ui::PrimaryButton* joinButton() const { return m_join; }

    // Starts the shared session here, placed on the shared clock.
    QCoro::Task<> join();

private:
    void retextTop(const l10n::AppLocalizations& texts);

    platform::ProviderContainer& m_container;
    common::Navigation m_navigation;
    std::optional<Json> m_document;
    std::optional<engine::Timeline> m_timeline;
    std::string m_name;
    double m_start = 0;
    double m_now = 0;
    TogetherStatus m_status;
    ui::KitLabel* m_heading = nullptr;
    ui::KitLabel* m_intro = nullptr;
    ui::KitLabel* m_line = nullptr;
    ui::KitLabel* m_caption = nullptr;
    ui::PrimaryButton* m_join = nullptr;
    QPointer<QWidget> m_badLink;  // the panel of a link that does not open
    QPointer<QWidget> m_top;
    const l10n::AppLocalizations* m_topTexts = nullptr;
};

// The screen of "/t/:code".
QWidget* togetherScreen(const platform::ScreenContext& ctx);

// Opens the sheet that shares the running session `run` as a link. Returns the sheet.
QWidget* showTogetherSheet(QWidget* context, std::shared_ptr<const l10n::AppLocalizations> texts,
                           const quill::run::ActiveRun& run);

}  // namespace quill::features::rooms
