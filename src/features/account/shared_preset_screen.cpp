/*
 * Decodes a link's code once, in the constructor, and shows either the preset it holds or a
 * bad-link page. The decoded document and its timeline are set together or not at all, so the
 * other methods test the document alone. The page is rebuilt from these members when the language
 * changes, without decoding again. Each footer action hands on a copy of the document, to the
 * store, to a session or to the editor, and leaves the screen's own state as it was. The free
 * functions at the end turn clipboard text into the location that opens this screen.
 */
#include "features/account/shared_preset_screen.h"

#include "cloud/share.h"
#include "features/common/draft.h"
#include "features/common/layout_helpers.h"
#include "features/common/page_column.h"
#include "features/common/router_navigation.h"
#include "features/common/shared_views.h"
#include "features/run/start_session.h"
#include "l10n/texts_entry.h"
#include "platform/location.h"
#include "state/describe.h"
#include "state/preset_actions.h"
#include "state/try_expand.h"
#include "theme/tokens.h"
#include "ui/banners.h"
#include "ui/buttons.h"
#include "ui/flow_layout.h"
#include "ui/label.h"
#include "ui/layout_builder.h"
#include "ui/rhythm_strip.h"
#include "ui/rows.h"
#include "ui/strip_model.h"
#include "ui/toast.h"
#include "util/format.h"

#include <QClipboard>
#include <QGuiApplication>
#include <QPointer>
#include <QVBoxLayout>

namespace quill::features::account {

namespace {

namespace type = theme::FocusType;
using theme::Palette;

QString pathOf(const QStringList& segments) {
    return platform::Location::of(segments).toString();
}

// The facts of the shared preset's card: the total, and the rounds above one.
QWidget* factsOf(const l10n::AppLocalizations& texts, const engine::Timeline& timeline) {
    auto* facts = new QWidget();
    auto* flow = new ui::FlowLayout(24, 12, false, facts);
    flow->addWidget(new ui::Fact(texts.accountFactTotal(), common::totalLabel(texts, &timeline)));
    // A timeline of one round shows the total alone; one of 4 rounds gets a second fact with the
    // formatted 4.
    if (const int rounds = common::roundCount(timeline); rounds > 1)
        flow->addWidget(new ui::Fact(texts.recapRoundsLabel(), util::fmtRounds(rounds)));
    return facts;
}

}  // namespace

SharedPresetScreen::SharedPresetScreen(platform::ProviderContainer& container,
                                       common::Navigation navigation, const QString& code,
                                       QWidget* parent)
    : QWidget(parent), m_container(container), m_navigation(std::move(navigation)) {
    m_root = ui::columnLayout(this);
    // Decoding also expands the document: nothing the engine refuses gets this far.
    m_document = cloud::presetFromLink(code);
    m_timeline = m_document ? state::tryExpand(*m_document) : std::nullopt;
    // Keeps the pair in step: build() dereferences m_timeline after testing m_document alone, and
    // opened() also relies on the document.
    if (!m_timeline) m_document.reset();
    // A new language builds the page again in its words.
    m_consumer.emplace(m_container,
                       [this](platform::Ref& ref) { build(*ref.watch(l10n::textsProvider)); });
}

void SharedPresetScreen::build(const l10n::AppLocalizations& texts) {
    auto onBack = [this] { m_navigation.back(); };
    // Returns before m_name is set, so name() stays empty for a code that gave no preset.
    if (!m_document) {
        auto* empty = new ui::EmptyState(ui::FocusIcons::share, ui::FocusIcons::close,
                                         texts.togetherBadLink(), texts.accountLinkCutShort());
        auto* frame = new QWidget();
        auto* column = ui::columnLayout(frame);
        column->addWidget(new ui::TopBar(std::nullopt, {}, onBack));
        column->addWidget(empty, 1);
        common::replaceFrame(m_root, m_frame, frame);
        return;
    }

    // The document comes from a link, so its name may be missing or of another type; a name of 42,
    // for example, falls back to the localized words. The result is kept in m_name because the
    // actions save, start and edit under it. It is worked out on each build, as the fallback
    // depends on the language.
    const auto nameMember = m_document->find("name");
    m_name = nameMember != m_document->end() && nameMember->is_string()
                 ? nameMember->get<std::string>()
                 : texts.accountSharedPreset().toStdString();

    auto* strip = new ui::RhythmStrip();
    strip->setModel(
        std::make_shared<const ui::StripModel>(ui::StripModel::fromTimeline(*m_timeline)));
    strip->setOptions({.size = ui::StripSize::run});
    auto* name = new ui::KitLabel(QString::fromStdString(m_name), type::title(), &Palette::ink);
    auto* card = new ui::FocusCard(
        {name, new ui::KitLabel(state::describe(*m_document), type::caption(), &Palette::inkSoft),
         strip, factsOf(texts, *m_timeline)},
        12);

    QList<QWidget*> children = {
        new ui::HeroIcon(ui::FocusIcons::share),
        new ui::KitLabel(texts.accountSharedWithYou(), type::titleLg(), &Palette::ink),
        new ui::KitLabel(texts.accountOpenedFromLink(), type::body(), &Palette::inkSoft),
        card,
    };

    auto* add = new ui::PrimaryButton(
        texts.accountAddToPresets(), [this] { common::launch(this, addToPresets()); },
        ui::FocusIcons::add);
    auto* start = new ui::SecondaryButton(
        texts.accountStartNow(), [this] { common::launch(this, startNow()); },
        ui::FocusIcons::play);
    start->setExpand(true);
    auto* change = new ui::QuietButton(texts.accountChangeThenSave(), [this] { changeThenSave(); });
    change->setExpand(true);
    auto* footer = new ui::Footer({add, start, change});
    common::replaceFrame(m_root, m_frame,
                         new common::ScreenWithFooter(new ui::TopBar(std::nullopt, {}, onBack),
                                                      {common::pageColumn(children, 12)}, footer));
}

QCoro::Task<> SharedPresetScreen::addToPresets() {
    if (!m_document) co_return;
    QPointer<SharedPresetScreen> self(this);
    const state::PresetActions actions = m_container.read(state::presetActionsProvider);
    // Copies are handed to the store, so the members stay filled for a rebuild or another press of
    // a button while the save is under way.
    Json definition = *m_document;
    std::string name = m_name;
    auto saving = actions.save(std::move(definition), std::move(name));
    const std::string id = co_await std::move(saving);
    // The screen can be closed during the save. The preset is then stored all the same, and just
    // the navigation is dropped.
    if (!self) co_return;
    // goTo() may take this screen away, and m_navigation with it, so the second step runs on a
    // local copy. The order puts the new preset's page on top of /focus.
    const common::Navigation navigation = m_navigation;
    navigation.goTo(QStringLiteral("/focus"));
    navigation.pushTo(pathOf({QStringLiteral("preset"), QString::fromStdString(id)}));
}

QCoro::Task<> SharedPresetScreen::startNow() {
    if (!m_document) co_return;
    // The session gets its own copies, which leaves the page usable if the start fails. Nothing of
    // the screen is touched after the wait, so no check that it still exists is needed here.
    Json definition = *m_document;
    std::string name = m_name;
    co_await run::startSession(this, m_container, m_navigation, std::move(definition),
                               std::move(name));
}

// Stores nothing: the document and the name travel in the draft that is pushed along with /edit.
void SharedPresetScreen::changeThenSave() {
    if (!m_document) return;
    m_navigation.pushWith(
        QStringLiteral("/edit"),
        common::Draft(std::nullopt, m_name, makeJson(*m_document), "lamp", "none"));
}

QWidget* sharedPresetScreen(const platform::ScreenContext& ctx) {
    return new SharedPresetScreen(ctx.container, common::routerNavigation(ctx.router),
                                  ctx.match.param(QStringLiteral("code")));
}

std::optional<QString> pastedLocation(const QString& text) {
    // The whole text is tested first, so a location is returned just for text that decodes to a
    // preset; the screen decodes the code again when it opens.
    if (!cloud::presetFromLink(text)) return std::nullopt;
    const qsizetype hash = text.indexOf(u'#');
    // Cuts at the first "#": text ending in "#abc " gives "abc", and "x#a#b" gives "a#b". Without
    // a "#", indexOf() returns -1 and the whole text is the code.
    const QString code = (hash < 0 ? text : text.mid(hash + 1)).trimmed();
    return pathOf({QStringLiteral("p"), code});
}

void pasteLink(QWidget* context, const l10n::AppLocalizations& texts,
               const common::Navigation& navigation) {
    const QClipboard* clipboard = QGuiApplication::clipboard();
    // A platform without a clipboard is handled as empty text, so it takes the same path as any
    // other clipboard content.
    const QString text = clipboard != nullptr ? clipboard->text() : QString();
    if (context == nullptr) return;
    const std::optional<QString> location = pastedLocation(text);
    // The toast is shown over the context, which is why a null context has returned before this
    // point.
    if (!location) {
        ui::showToast(context, texts.accountCopyLinkFirst());
        return;
    }
    navigation.pushTo(*location);
}

}  // namespace quill::features::account
