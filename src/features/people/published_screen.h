#pragma once

#include "cloud/people.h"
#include "cloud/people_feed.h"
#include "features/common/screen_actions.h"
#include "platform/router_view.h"
#include "platform/state.h"
#include "state/preset_source.h"
#include "ui/pressable.h"

#include <QCoroTask>
#include <QPointer>
#include <QWidget>

#include <functional>
#include <optional>
#include <string>
#include <vector>

class QVBoxLayout;

namespace quill::l10n {
class AppLocalizations;
}  // namespace quill::l10n

// The public page of one published preset ("/published/:slug"), and the credit
// line of a preset copied from one. UI thread only.
namespace quill::features::people {

class FeedCount;

// "From <maker>'s <name>" (or "From <name>"), a button that opens the page the
// preset was copied from.
class SourceCredit : public ui::Pressable {
    Q_OBJECT
public:
    SourceCredit(const l10n::AppLocalizations& texts, state::PresetSource source,
                 common::Navigation navigation, QWidget* parent = nullptr);
    const QString& text() const { return m_text; }
    QSize sizeHint() const override;

protected:
    void paintEvent(QPaintEvent* event) override;

private:
    QString m_text;
};

// The preset's like and run counts with the user's own like state.
class LikesAndRuns : public QWidget {
    Q_OBJECT
public:
    LikesAndRuns(platform::ProviderContainer& container, cloud::PublishedPreset preset,
                 QWidget* parent = nullptr);
    ~LikesAndRuns() override;

    FeedCount* likes() const { return m_likes; }
    // The pair the last like or unlike answered, none before one.
    const std::optional<cloud::LikeState>& kept() const { return m_kept; }
    // Shows `pair` as the answered one from now on.
    void keep(cloud::LikeState pair);
    // Likes or unlikes; no change is shown before the server answers.
    QCoro::Task<> toggle();

private:
    void render();

    platform::ProviderContainer& m_container;
    cloud::PublishedPreset m_preset;
    std::optional<cloud::LikeState> m_kept;
    std::optional<cloud::LikeState> m_entry;
    bool m_signedIn = false;
    bool m_own = false;
    bool m_busy = false;
    FeedCount* m_likes = nullptr;
    FeedCount* m_runs = nullptr;
    std::optional<platform::Consumer> m_watch;  // last: stops first
};

class PublishedPresetScreen : public QWidget {
    Q_OBJECT
public:
    enum class Shown { loading, failed, page };

    PublishedPresetScreen(platform::ProviderContainer& container, common::Navigation navigation,
                          std::string slug, QWidget* parent = nullptr);
    ~PublishedPresetScreen() override;

    Shown shown() const { return m_shown; }
    const std::optional<cloud::PublishedPreset>& preset() const { return m_preset; }

    QCoro::Task<> addToPresets();
    QCoro::Task<> startNow();
    void report();
    void tryAgain();

private:
    void render(const platform::AsyncValue<cloud::PublishedPreset>& value, bool newTexts);
    QWidget* pageBody(const cloud::PublishedPreset& preset);

    platform::ProviderContainer& m_container;
    common::Navigation m_navigation;
    std::string m_slug;
    Shown m_shown = Shown::loading;
    bool m_server = true;
    std::optional<cloud::PublishedPreset> m_preset;
    QVBoxLayout* m_root = nullptr;
    QPointer<QWidget> m_frame;
    LikesAndRuns* m_likesAndRuns = nullptr;
    const l10n::AppLocalizations* m_texts = nullptr;
    std::optional<platform::Consumer> m_watch;  // last: stops first
};

// The failed block of a public page: the web glyph with a close badge, `title`, the
// could-not-open body and "Try again".
QWidget* failedBlock(const l10n::AppLocalizations& texts, const QString& title,
                     std::function<void()> retry);

// What a public page shows in a build without an account server, where it cannot
// load: the sentence that says so, and nothing to try again.
QWidget* noServerBlock(const l10n::AppLocalizations& texts);

// The screen of "/published/:slug".
QWidget* publishedPresetPage(const platform::ScreenContext& ctx);

}  // namespace quill::features::people
