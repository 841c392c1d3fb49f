/*
 * Offers the engine's techniques as cards and shows a single one on a page of its own.
 * TechniquesScreen walks engine::templates(), and each card's buttons lead on by id, to the
 * template page or to a sheet that explains the technique. TemplateScreen turns its id into a
 * document once, in the constructor, and hands that document to a session, the editor or the save
 * page. Both screens watch the texts and replace their whole page when the language changes, so
 * whatever must survive that is kept in members, not in the page's widgets.
 */
#include "features/presets/techniques_screen.h"

#include "features/common/kept_place.h"
#include "features/common/page_column.h"
#include "features/common/shared_views.h"
#include "features/run/start_session.h"
#include "l10n/texts_entry.h"
#include "platform/location.h"
#include "run/followers.h"
#include "state/try_expand.h"
#include "theme/focus_context.h"
#include "ui/banners.h"
#include "ui/buttons.h"
#include "ui/flow_layout.h"
#include "ui/label.h"
#include "ui/layout_builder.h"
#include "ui/rhythm_strip.h"
#include "ui/rows.h"
#include "ui/sheet.h"
#include "ui/strip_model.h"

#include <QHBoxLayout>
#include <QPointer>
#include <QVBoxLayout>

namespace quill::features::presets {

using theme::Palette;
namespace type = theme::FocusType;

namespace {

// The id is a path segment of its own: "pomodoro" gives the segments "template" and "pomodoro".
QString templatePath(const std::string& id) {
    return platform::Location::of({QStringLiteral("template"), QString::fromStdString(id)})
        .toString();
}

// The strip is returned without a parent, so the caller has to place it in a widget that takes it
// over.
ui::RhythmStrip* stripOf(const engine::Timeline& timeline, ui::StripSize size) {
    auto* strip = new ui::RhythmStrip();
    strip->setModel(std::make_shared<const ui::StripModel>(ui::StripModel::fromTimeline(timeline)));
    strip->setOptions({.size = size});
    return strip;
}

}  // namespace

// The ids compared here are the engine's own and must match them exactly. They are listed again in
// techniqueNotes, so a technique added to the engine needs an entry in both places to be fully
// translated.
QString templateSummary(const l10n::AppLocalizations& texts, const engine::Template& technique) {
    const auto* t = &texts;
    const std::string& id = technique.id;
    if (id == "pomodoro") return t->templatesSummaryPomodoro();
    if (id == "52-17") return t->templatesSummary5217();
    if (id == "ultradian") return t->templatesSummaryUltradian();
    if (id == "animedoro") return t->templatesSummaryAnimedoro();
    if (id == "20-20-20") return t->templatesSummary202020();
    if (id == "hydration") return t->templatesSummaryHydration();
    if (id == "posture") return t->templatesSummaryPosture();
    if (id == "flowtime") return t->templatesSummaryFlowtime();
    // A technique without a translated summary shows the engine's own description, which is the
    // same in each language.
    return QString::fromStdString(technique.description);
}

// The map is built from texts on each call, so it never holds words of an earlier language.
std::map<std::string, QString> techniqueNotes(const l10n::AppLocalizations& texts) {
    const auto* t = &texts;
    return {{"pomodoro", t->templatesNotePomodoro()},   {"52-17", t->templatesNote5217()},
            {"ultradian", t->templatesNoteUltradian()}, {"animedoro", t->templatesNoteAnimedoro()},
            {"20-20-20", t->templatesNote202020()},     {"hydration", t->templatesNoteHydration()},
            {"posture", t->templatesNotePosture()},     {"flowtime", t->templatesNoteFlowtime()}};
}

QString techniqueNote(const l10n::AppLocalizations& texts, const std::string& id) {
    const auto notes = techniqueNotes(texts);
    const auto it = notes.find(id);
    // An id without a note gives an empty string, not an error. The text is returned by value
    // because the map ends with this call.
    return it == notes.end() ? QString() : it->second;
}

// The result points into the list that engine::templates() gives, so it must not be used beyond
// the life of that list. An unknown id gives null, which callers have to check.
const engine::Template* findTechnique(const std::string& id) {
    for (const engine::Template& t : engine::templates())
        if (t.id == id) return &t;
    return nullptr;
}

// The starting document for a rhythm of one's own: a sequence with a single focus step of PT25M,
// 25 minutes. The translated name goes both into the document and into the draft, and the draft
// has no id because nothing is stored yet.
common::Draft buildOwnDraft(const l10n::AppLocalizations& texts) {
    const std::string name = texts.templatesMyRhythm().toStdString();
    Json document = {{"format", "seq/1"},
                     {"name", name},
                     {"sequence", Json::array({{{"kind", "focus"}, {"duration", "PT25M"}}})}};
    return common::Draft(std::nullopt, name, makeJson(std::move(document)), "lamp", "none");
}

// ---------------------------------------------------------------------------
// The techniques screen

TechniquesScreen::TechniquesScreen(platform::ProviderContainer& container,
                                   common::Navigation navigation, QWidget* parent)
    : QWidget(parent), m_container(container), m_navigation(std::move(navigation)) {
    ui::columnLayout(this, ui::kStyleSpacing);
    // A new language builds the page again in its words.
    m_consumer.emplace(container, [this](platform::Ref& ref) {
        // Set before the page is built and kept afterwards, because openHowItWorks and buildOwn
        // read m_texts when a button is tapped.
        m_texts = ref.watch(l10n::textsProvider);
        rebuild(*m_texts);
    });
}

void TechniquesScreen::rebuild(const l10n::AppLocalizations& texts) {
    // The extras are read once per build and not watched, so a change to them shows only when the
    // page is built again.
    const TechniqueExtras extras = m_container.read(techniqueExtrasProvider);
    QList<QWidget*> children;
    auto* intro = new ui::KitLabel(texts.templatesIntro(), type::body(), &Palette::inkSoft);
    children.push_back(intro);

    for (const engine::Template& technique : engine::templates()) {
        // The button callbacks capture this copy and run long after the loop has ended.
        const std::string id = technique.id;
        std::optional<engine::Timeline> timeline;
        // There are two ways to end without a timeline: buildTemplate throws a SeqError, or
        // tryExpand returns none. Either way the card is still built, so one bad technique does
        // not cost the user the list.
        try {
            timeline = state::tryExpand(engine::buildTemplate(id));
        } catch (const engine::SeqError&) {
            // A technique that cannot be built shows no strip and "–".
        }
        auto* head = new QWidget();
        auto* headRow = new ui::FlowLayout(8, 4, true, head);
        auto* name =
            new ui::KitLabel(QString::fromStdString(technique.name), type::title(), &Palette::ink);
        headRow->addWidget(name);
        headRow->addWidget(new ui::KitLabel(common::totalLabel(texts, timeline), type::numeralSm(),
                                            &Palette::ink));
        QList<QWidget*> parts{head, new ui::KitLabel(templateSummary(texts, technique),
                                                     type::caption(), &Palette::inkSoft)};
        if (timeline) parts.push_back(stripOf(*timeline, ui::StripSize::micro));
        auto* buttons = new QWidget();
        auto* buttonRow = new QHBoxLayout(buttons);
        buttonRow->setContentsMargins(0, 4, 0, 0);
        buttonRow->setSpacing(8);
        buttonRow->addWidget(new ui::SecondaryButton(
            texts.templatesTryIt(), [this, id] { m_navigation.pushTo(templatePath(id)); },
            ui::FocusIcons::play));
        buttonRow->addWidget(
            new ui::QuietButton(texts.templatesHowItWorks(), [this, id] { openHowItWorks(id); }));
        // The stretch takes the spare width, so the two buttons keep their natural size at the
        // start of the row.
        buttonRow->addStretch(1);
        parts.push_back(buttons);
        children.push_back(new ui::FocusCard(parts, 10, 16));
    }

    // An availability check that is not bound counts as yes: with only describe bound the button
    // shows, with a check that returns false it does not, and without describe the check is not
    // even called.
    if (extras.describe && (!extras.describeAvailable || extras.describeAvailable(m_container))) {
        // The callback holds its own copy of extras, since the local one ends with this method.
        auto* describe = new ui::QuietButton(texts.templatesDescribe(),
                                             [this, extras] { extras.describe(this); });
        describe->setIcon(ui::FocusIcons::keyboard);
        children.push_back(describe);
    }
    if (extras.pasteLink) {
        auto* paste = new ui::QuietButton(texts.templatesPasteLink(),
                                          [this, extras] { extras.pasteLink(this); });
        paste->setIcon(ui::FocusIcons::share);
        children.push_back(paste);
    }
    auto* own = new ui::QuietButton(texts.templatesBuildOwn(), [this] { buildOwn(); });
    own->setIcon(ui::FocusIcons::edit);
    children.push_back(own);

    // The list's scroll place and the focus stay where they were.
    const common::KeptPlace place = common::KeptPlace::of(m_page);
    // The order matters: the place is read while the old page still exists, and restored only once
    // the new page is in the layout.
    delete m_page;
    m_page = new common::ScreenWithFooter(
        new ui::TopBar(texts.templatesTitle(), {}, [this] { m_navigation.back(); }),
        {common::pageColumn(children, 12)});
    layout()->addWidget(m_page);
    place.restore(m_page);
}

// Opens the explanation sheet over this screen and returns what the sheet call gives, or null for
// an unknown id.
QWidget* TechniquesScreen::openHowItWorks(const std::string& id) {
    const engine::Template* technique = findTechnique(id);
    if (technique == nullptr) return nullptr;
    // The sheet's builder captures finished strings, not m_texts or the technique pointer, so it
    // depends on neither when it runs.
    const QString name = QString::fromStdString(technique->name);
    const QString summary = templateSummary(*m_texts, *technique);
    const QString note = techniqueNote(*m_texts, id);
    const QString tryText = m_texts->templatesTryIt();
    QPointer<TechniquesScreen> self(this);
    return ui::showFocusSheetAny(
        this,
        [self, id, name, summary, note, tryText](const ui::SheetHandle& handle) -> QWidget* {
            auto* tryIt = new ui::PrimaryButton(
                tryText,
                [self, handle, id] {
                    // The sheet closes before the template page is pushed, so it does not stay
                    // open over the new page. The handler then checks self, because the screen may
                    // be gone by the time of the tap.
                    handle.dismiss();
                    if (self) self->m_navigation.pushTo(templatePath(id));
                },
                ui::FocusIcons::play);
            return new ui::Gap({new ui::SheetTitle(name, summary),
                                new ui::KitLabel(note, type::body(), &Palette::ink), tryIt},
                               16);
        },
        {});
}

void TechniquesScreen::buildOwn() {
    m_navigation.pushWith(QStringLiteral("/edit"), buildOwnDraft(*m_texts));
}

// ---------------------------------------------------------------------------
// The template screen

TemplateScreen::TemplateScreen(platform::ProviderContainer& container,
                               common::Navigation navigation, std::string id, QWidget* parent)
    : QWidget(parent),
      m_container(container),
      m_navigation(std::move(navigation)),
      m_id(std::move(id)) {
    auto* column = ui::columnLayout(this, ui::kStyleSpacing);
    const engine::Template* technique = findTechnique(m_id);
    // m_document stays null for an unknown id and also when the engine cannot build the technique;
    // both cases get the same empty frame below.
    if (technique != nullptr) {
        try {
            m_document = makeJson(engine::buildTemplate(m_id));
        } catch (const engine::SeqError&) {
            m_document = nullptr;
        }
    }
    if (!m_document) {
        // Not one of the techniques: an empty frame with its way back.
        column->addWidget(new common::ScreenWithFooter(
            new ui::TopBar(std::nullopt, {}, [this] { m_navigation.back(); }), {}));
        // Returning before the consumer is made means rebuild never runs without a document. That
        // is why rebuild can dereference the technique and m_document unchecked.
        return;
    }
    m_name = technique->name;
    // A new language builds the page again in its words.
    m_consumer.emplace(container,
                       [this](platform::Ref& ref) { rebuild(*ref.watch(l10n::textsProvider)); });
}

// Builds the page from m_id and m_document, which do not change after the constructor; only the
// words differ from one call to the next.
void TemplateScreen::rebuild(const l10n::AppLocalizations& texts) {
    auto onBack = [this] { m_navigation.back(); };
    const engine::Template* technique = findTechnique(m_id);
    const std::optional<engine::Timeline> timeline = state::tryExpand(*m_document);

    QList<QWidget*> children;
    children.push_back(
        new ui::KitLabel(templateSummary(texts, *technique), type::body(), &Palette::ink));
    // A document that does not expand loses the card with the strip and facts, but its summary,
    // note and sequence text are still shown.
    if (timeline) {
        children.push_back(new ui::FocusCard(
            {stripOf(*timeline, ui::StripSize::run), new common::SequenceFacts(texts, *timeline)},
            12, 16));
    }
    children.push_back(new ui::SectionLabel(texts.templatesHowItWorks()));
    children.push_back(new ui::KitLabel(techniqueNote(texts, m_id), type::body(), &Palette::ink));
    children.push_back(new common::SequenceText(texts, *m_document));

    m_startLabel = texts.presetStartTotal(common::totalLabel(texts, timeline));
    auto* startButton = new ui::PrimaryButton(m_startLabel, {}, ui::FocusIcons::play);
    // Without a timeline the button keeps its label, with "–" as the total, but gets no tap
    // handler, so no session can be started from it. Customising and saving stay possible, as they
    // need only the document.
    if (timeline) startButton->setOnTap([this] { start(); });
    auto* customiseButton = new ui::SecondaryButton(
        texts.templatesCustomise(), [this] { customise(); }, ui::FocusIcons::edit);
    customiseButton->setExpand(true);
    auto* save = new ui::QuietButton(texts.presetSaveAs(), [this] { saveAsPreset(); });
    save->setExpand(true);
    // The list's scroll place and the focus stay where they were.
    const common::KeptPlace place = common::KeptPlace::of(m_page);
    delete m_page;
    m_page = new common::ScreenWithFooter(
        new ui::TopBar(QString::fromStdString(m_name), {}, onBack),
        {common::pageColumn(children, 12)}, new ui::Footer({startButton, customiseButton, save}));
    layout()->addWidget(m_page);
    place.restore(m_page);
}

// Shared by start, customise and saveAsPreset. It counts the tap itself, before it is known
// whether a session starts or a preset is stored.
void TemplateScreen::countUse() {
    // Counted on the side: nothing waits for it.
    common::launch(
        this, m_container.read(quill::run::usageCountsProvider)->record("template_used", m_id));
}

void TemplateScreen::start() {
    if (!m_document) return;
    countUse();
    common::launch(this, run::startSession(this, m_container, m_navigation, *m_document, m_name));
}

// The draft carries no id, so the editor receives it as something new and not as a stored preset.
void TemplateScreen::customise() {
    if (!m_document) return;
    countUse();
    m_navigation.pushWith(QStringLiteral("/edit"),
                          common::Draft(std::nullopt, m_name, m_document, "lamp", "none"));
}

// Passes the same kind of draft as customise, but straight to the save page. Because it has no id,
// SaveScreen::save treats the result as a new preset and counts it as created.
void TemplateScreen::saveAsPreset() {
    if (!m_document) return;
    countUse();
    m_navigation.pushWith(QStringLiteral("/save"),
                          common::Draft(std::nullopt, m_name, m_document, "lamp", "none"));
}

}  // namespace quill::features::presets
