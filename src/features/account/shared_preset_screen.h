#pragma once

#include "engine/json.h"
#include "engine/types.h"
#include "features/common/screen_actions.h"
#include "l10n/app_localizations.h"
#include "platform/consumer.h"
#include "platform/router_view.h"
#include "platform/state.h"

#include <QCoroTask>
#include <QPointer>
#include <QString>
#include <QWidget>

#include <optional>
#include <string>

class QVBoxLayout;

// A preset opened from a shared link ("/p/:code"), and opening a link from the
// clipboard. UI thread only.
namespace quill::features::account {

// Shows the preset that a link carries and offers to add it to the user's
// presets, to start it, or to change it first and save a copy. The code is
// decoded and checked by the plan engine before anything of it is shown; a code
// that does not give a preset shows the bad-link state and nothing else.
class SharedPresetScreen : public QWidget {
    Q_OBJECT
public:
    // `code` is what followed "#" in the link (the route's parameter).
    SharedPresetScreen(platform::ProviderContainer& container, common::Navigation navigation,
                       const QString& code, QWidget* parent = nullptr);

    // Whether the code gave a preset.
    bool opened() const { return m_document.has_value(); }
    // The name shown (the document's, else "Shared preset"); empty when not opened.
    const std::string& name() const { return m_name; }

    // The footer's actions; each shows its own failure.
    QCoro::Task<> addToPresets();
    QCoro::Task<> startNow();
    void changeThenSave();

private:
    // Builds the page in `texts` (again after a change of language).
    void build(const l10n::AppLocalizations& texts);

    platform::ProviderContainer& m_container;
    common::Navigation m_navigation;
    std::optional<Json> m_document;
    std::optional<engine::Timeline> m_timeline;
    std::string m_name;
    QVBoxLayout* m_root = nullptr;
    QPointer<QWidget> m_frame;
    std::optional<platform::Consumer> m_consumer;  // last: stops first
};

// The screen of "/p/:code".
QWidget* sharedPresetScreen(const platform::ScreenContext& ctx);

// Reads the clipboard and opens the shared preset screen of the link or payload
// on it; when it holds no preset link, the toast "Copy a Quillmere link first,
// then try again." and nothing else. Nothing when `context` is gone by then.
void pasteLink(QWidget* context, const l10n::AppLocalizations& texts,
               const common::Navigation& navigation);

// The location that a pasted text opens: "/p/" and what follows the first "#"
// (or the whole text), trimmed, as one segment; none when the text carries no
// preset. Pure.
std::optional<QString> pastedLocation(const QString& text);

}  // namespace quill::features::account
