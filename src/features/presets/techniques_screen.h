#pragma once

#include "engine/json.h"
#include "engine/templates.h"
#include "engine/types.h"
#include "features/common/draft.h"
#include "features/common/screen_actions.h"
#include "l10n/app_localizations.h"
#include "platform/consumer.h"
#include "platform/state.h"

#include <QString>
#include <QWidget>

#include <functional>
#include <map>
#include <memory>
#include <optional>
#include <string>

// Where a new preset begins: the techniques screen ("/techniques") and the screen of
// one technique ("/template/:id"). UI thread only.
namespace quill::features::presets {

// The summary a technique's card and screen show: the catalogue's text for the
// eight built-in ids, the template's own description for any other.
QString templateSummary(const l10n::AppLocalizations& texts, const engine::Template& technique);
// The notes of the eight techniques by id, from `texts`.
std::map<std::string, QString> techniqueNotes(const l10n::AppLocalizations& texts);
// One technique's note; the empty text for an id without one.
QString techniqueNote(const l10n::AppLocalizations& texts, const std::string& id);

// The built-in technique with that id (exact), or null.
const engine::Template* findTechnique(const std::string& id);

// The unsaved "My rhythm" draft (named in `texts`): one 25-minute focus period,
// "lamp", no icon.
common::Draft buildOwnDraft(const l10n::AppLocalizations& texts);

// The beginnings other areas offer on the techniques screen. An unbound one is not
// shown: describing a routine to the assistant (shown only while the assistant is
// on) and pasting a shared link.
struct TechniqueExtras {
    std::function<bool(platform::ProviderContainer&)> describeAvailable;
    std::function<void(QWidget* context)> describe;
    std::function<void(QWidget* context)> pasteLink;
};
inline const platform::Provider<TechniqueExtras> techniqueExtrasProvider{
    [](platform::Ref&) { return TechniqueExtras{}; }, {.name = "techniqueExtrasProvider"}};

class TechniquesScreen : public QWidget {
    Q_OBJECT
public:
    TechniquesScreen(platform::ProviderContainer& container, common::Navigation navigation,
                     QWidget* parent = nullptr);
    // Opens a technique's "How it works" sheet; returns the sheet.
    QWidget* openHowItWorks(const std::string& id);
    void buildOwn();

private:
    // Builds the page in `texts`' language, in place of the one shown.
    void rebuild(const l10n::AppLocalizations& texts);

    platform::ProviderContainer& m_container;
    common::Navigation m_navigation;
    QWidget* m_page = nullptr;
    std::shared_ptr<const l10n::AppLocalizations> m_texts;  // from the texts entry
    std::optional<platform::Consumer> m_consumer;
};

class TemplateScreen : public QWidget {
    Q_OBJECT
public:
    // `id` comes from the route; it only ever selects from the built-in techniques.
    TemplateScreen(platform::ProviderContainer& container, common::Navigation navigation,
                   std::string id, QWidget* parent = nullptr);

    // Whether `id` named a technique (else the screen is the not-found frame).
    bool found() const { return m_document != nullptr; }
    QString startLabel() const { return m_startLabel; }
    void start();
    void customise();
    void saveAsPreset();

private:
    void countUse();
    // Builds the page in `texts`' language, in place of the one shown.
    void rebuild(const l10n::AppLocalizations& texts);

    platform::ProviderContainer& m_container;
    common::Navigation m_navigation;
    std::string m_id;
    std::string m_name;
    JsonPtr m_document;
    QString m_startLabel;
    QWidget* m_page = nullptr;
    std::optional<platform::Consumer> m_consumer;
};

}  // namespace quill::features::presets
