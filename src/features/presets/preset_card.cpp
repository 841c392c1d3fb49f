/*
 * Builds the preset section of the editor and turns each user action into a callback with a new
 * draft or a changed document. The rows are rebuilt from m_inputs whenever update brings a
 * different document, colour, icon or editable flag, while one name field is carried from body to
 * body. Building the rows also sets the verdict and the target text that the getters and the fix
 * action read. Callbacks build on the draft held at that moment, so update must store each new
 * draft even when no row changes. The two sheet actions share one busy flag and may outlive the
 * card.
 */
#include "features/presets/preset_card.h"

#include "editing/document_edits.h"
#include "engine/duration.h"
#include "engine/prepare.h"
#include "features/common/screen_actions.h"
#include "features/editor/editor_views.h"
#include "features/scenes/scene_texts.h"
#include "l10n/l10n.h"
#include "theme/focus_context.h"
#include "ui/buttons.h"
#include "ui/choice.h"
#include "ui/input.h"
#include "ui/label.h"
#include "ui/layout_builder.h"
#include "ui/preset_icons.h"
#include "ui/rows.h"
#include "ui/sheet.h"
#include "util/format.h"

#include <QEvent>
#include <QHBoxLayout>
#include <QVBoxLayout>

namespace quill::features::presets {

using theme::Palette;
namespace type = theme::FocusType;

namespace {

// Commits the description when the field loses focus with a changed text.
class CommitOnLeave : public QObject {
public:
    // The filter is a child of the field and goes with it, so callers need not keep the pointer.
    // It watches the inner editor, since that is the widget whose focus events count. The starting
    // text is taken from the field, so the text must be set before this object is made.
    CommitOnLeave(ui::FocusInput* field, std::function<void(const QString&)> commit)
        : QObject(field), m_field(field), m_commit(std::move(commit)), m_last(field->text()) {
        if (QWidget* editor = field->editor()) editor->installEventFilter(this);
    }
    void reset(const QString& text) { m_last = text; }

protected:
    bool eventFilter(QObject*, QEvent* event) override {
        if (event->type() == QEvent::FocusOut && m_field->text() != m_last) {
            // The new text is recorded before the commit runs, so a second focus loss caused by
            // the commit finds nothing changed and does not commit again.
            m_last = m_field->text();
            if (m_commit) m_commit(m_last);
        }
        // The event is only observed; returning false lets the editor handle its own focus loss.
        return false;
    }

private:
    ui::FocusInput* m_field;
    std::function<void(const QString&)> m_commit;
    QString m_last;
};

// A missing description, or one that is not a string, reads as empty text instead of throwing.
QString descriptionOf(const Json& definition) {
    if (!definition.is_object()) return {};
    const auto it = definition.find("description");
    return it != definition.end() && it->is_string()
               ? QString::fromStdString(it->get<std::string>())
               : QString();
}

}  // namespace

// Parameters are resolved first, so a duration given through a parameter can be read like a plain
// one. An engine error in either step counts as no target; other exceptions pass through.
std::optional<int64_t> presetTarget(const Json& definition) {
    try {
        const JsonPtr plain = engine::plainOf(std::make_shared<const Json>(definition));
        if (!plain->is_object()) return std::nullopt;
        const auto it = plain->find("target");
        if (it == plain->end() || !it->is_object() || !it->contains("duration"))
            return std::nullopt;
        return engine::parseDuration((*it)["duration"]);
    } catch (const engine::SeqError&) {
        return std::nullopt;
    }
}

std::optional<TargetVerdict> targetVerdict(const l10n::AppLocalizations& t,
                                           const engine::Timeline& timeline,
                                           std::optional<int64_t> target) {
    if (!target) return std::nullopt;
    engine::TargetCheck check = engine::checkTarget(timeline, *target);
    // An exact match gives no verdict, so the card shows neither the line nor the fix button.
    if (check.total == check.target) return std::nullopt;
    const auto* texts = &t;
    // Negative when the timeline is too short: a total of 1500 against a target of 1800 gives
    // -300, worded as 300 under. The sign is dropped before formatting.
    const int64_t diff = check.total - check.target;
    const QString targetText = util::fmtShort(static_cast<double>(check.target));
    QString text =
        diff < 0
            ? texts->templatesRunsUnder(util::fmtDuration(static_cast<double>(-diff)), targetText)
            : texts->templatesRunsOver(util::fmtDuration(static_cast<double>(diff)), targetText);
    return TargetVerdict{std::move(text), std::move(check)};
}

// One of three forms is built. With onOpen there is only the closed row, and m_name, m_body and
// m_card stay null. In the sheet there is a title and no m_card; inline, m_card holds the fold
// head and the body. The later methods tell the forms apart by these null pointers.
PresetCard::PresetCard(Inputs inputs, QWidget* parent)
    : QWidget(parent), m_inputs(std::move(inputs)) {
    const auto& texts = m_inputs.texts;
    auto* column = ui::columnLayout(this);

    if (m_inputs.onOpen) {
        // The closed form: one row that opens the card in a sheet.
        auto onOpen = m_inputs.onOpen;
        column->addWidget(new ui::ListGroup({new ui::NavRow(
            std::nullopt, texts->editorPresetSection(), texts->editorPresetSectionCaption(),
            std::nullopt, [onOpen] { onOpen(); })}));
        return;
    }

    m_name = new ui::FocusInput({}, [this](const QString& text) {
        common::guarded(this, [&] {
            if (m_inputs.onDraft)
                m_inputs.onDraft(m_inputs.draft.copyWith({.name = text.toStdString()}));
        });
    });
    m_name->setText(QString::fromStdString(m_inputs.draft.name()));

    if (m_inputs.inSheet) {
        column->addWidget(new ui::SheetTitle(texts->editorPresetSection()));
        column->addSpacing(12);
    } else {
        // Inline: a card holding the fold, whose head opens and closes the rows.
        m_card = new ui::FocusCard({}, 12);
        column->addWidget(m_card);
    }
    rebuild();
}

QString PresetCard::verdictText() const {
    return m_verdict ? m_verdict->text : QString();
}

// In the sheet the body stays visible whatever the flag says, and there is no head to replace.
// Inline, a Fold is given its open state when it is made, so each call builds a new head.
void PresetCard::setOpen(bool open) {
    m_open = open;
    if (m_body) m_body->setVisible(m_open || m_inputs.inSheet);
    if (!m_card) return;
    // The head shows the summary only while closed and turns its chevron.
    const auto& texts = m_inputs.texts;
    auto* head = new editor::Fold(texts->editorPresetSection(), texts->editorPresetSectionCaption(),
                                  m_open, [this] { setOpen(!m_open); }, {});
    if (m_fold) {
        m_fold->hide();
        // This call may come from the old head's own press handler, so the head is deleted later
        // and only hidden now.
        m_fold->deleteLater();
    }
    m_fold = head;
    // Index 0 keeps the head above the body, which is already in the card when rebuild calls this.
    static_cast<QVBoxLayout*>(m_card->layout())->insertWidget(0, head);
}

// setOpen stores nothing but a Fold in m_fold, so the cast holds. Each setOpen replaces the head,
// so ask again instead of keeping the pointer.
ui::Pressable* PresetCard::foldHead() const {
    return m_fold ? static_cast<editor::Fold*>(m_fold.data())->head() : nullptr;
}

void PresetCard::update(const common::Draft& draft, const engine::Timeline& timeline,
                        bool editable) {
    // A new name alone leaves the rows as they are: rebuilding them under the name
    // field would take the focus from it while the user types.
    const bool rowsChange = draft.definitionPtr() != m_inputs.draft.definitionPtr() ||
                            draft.color() != m_inputs.draft.color() ||
                            draft.icon() != m_inputs.draft.icon() || editable != m_inputs.editable;
    m_inputs.draft = draft;
    m_inputs.timeline = timeline;
    m_inputs.editable = editable;
    // The closed form has no name field and no rows to rebuild.
    if (m_name && rowsChange) rebuild();
}

void PresetCard::rebuild() {
    if (m_body) {
        // The name field lives on in the new body.
        if (m_name) m_name->setParent(nullptr);
        // Deletion waits for the event loop, because a rebuild can start in a handler of a row
        // inside this body, such as a colour pick. Hiding it keeps the old and new rows from
        // showing together until then.
        m_body->hide();
        m_body->deleteLater();
    }
    m_body = rows();
    if (m_card)
        m_card->addChild(m_body);
    else
        layout()->addWidget(m_body);
    // A fresh body knows nothing of the open state, so it is applied again; inline this also puts
    // a new head above it.
    setOpen(m_open);
}

// Besides building the body, this refreshes m_verdict and m_targetText. It also places m_name in a
// new Field, so the previous body must have let go of it first.
QWidget* PresetCard::rows() {
    const auto& texts = m_inputs.texts;
    const Json& definition = m_inputs.draft.definition();
    const std::optional<int64_t> target = presetTarget(definition);
    m_verdict = targetVerdict(*texts, m_inputs.timeline, target);
    m_targetText = target ? util::fmtShort(static_cast<double>(*target)) : texts->templatesNone();

    auto* body = new QWidget();
    // Inline, the card around the fold gives the margins.
    auto* column = ui::columnLayout(body, 12);
    column->addWidget(new ui::Field(texts->commonName(), m_name));

    const QString color = QString::fromStdString(m_inputs.draft.color());
    const QString icon = QString::fromStdString(m_inputs.draft.icon());
    // The handlers read m_inputs.draft when they run, not when the row is built. A name typed
    // since then has not rebuilt the rows, and a draft captured here would undo it.
    column->addWidget(new ui::Field(
        texts->presetColourOnHome(), new ui::SwatchRow(color, [this](const QString& picked) {
            if (m_inputs.onDraft)
                m_inputs.onDraft(m_inputs.draft.copyWith({.color = picked.toStdString()}));
        })));
    column->addWidget(new ui::Field(
        texts->presetIcon(), new ui::PresetIconPicker(icon, color, [this](const QString& picked) {
            if (m_inputs.onDraft)
                m_inputs.onDraft(m_inputs.draft.copyWith({.icon = picked.toStdString()}));
        })));

    auto* description = new ui::FocusInput({.hint = texts->editorDescriptionHint(), .lines = 3});
    description->setText(descriptionOf(definition));
    new CommitOnLeave(description, [this](const QString& text) {
        common::guarded(this, [&] {
            // Text of spaces alone counts as no description; other text is passed on untrimmed.
            const std::optional<std::string> value =
                text.trimmed().isEmpty() ? std::nullopt : std::optional(text.toStdString());
            if (m_inputs.onChange)
                m_inputs.onChange(editing::setDescription(m_inputs.draft.definitionPtr(), value));
        });
    });
    column->addWidget(new ui::Field(texts->editorDescription(), description));

    auto* targetRow =
        new ui::NavRow(std::nullopt, texts->templatesTarget(), std::nullopt, m_targetText,
                       [this] { common::launch(this, chooseTarget()); });
    targetRow->setMinimumHeight(48);
    column->addWidget(targetRow);

    if (m_verdict) {
        auto* verdictRow = new QWidget();
        auto* row = ui::rowLayout(verdictRow, 8);
        row->addWidget(new ui::KitLabel(m_verdict->text, type::body(), &Palette::ink), 1);
        if (m_inputs.editable) {
            row->addWidget(new ui::QuietButton(texts->templatesSeeFixes(),
                                               [this] { common::launch(this, chooseFix()); }));
        }
        column->addWidget(verdictRow);
    }

    const surfaces::PresetScenes scenes = surfaces::PresetScenes::of(definition);
    QString subtitle = m_inputs.describeScene ? m_inputs.describeScene(scenes.focus)
                                              : scenes::describeScene(scenes.focus, *texts);
    if (!scenes.overrides.empty())
        subtitle += texts->scenesForSomeCount(static_cast<int64_t>(scenes.overrides.size()));
    column->addWidget(new ui::ListGroup({new ui::NavRow(
        ui::FocusIcons::dnd, texts->scenesHeading(),
        subtitle.isEmpty() ? std::nullopt : std::optional<QString>(subtitle), std::nullopt, [this] {
            if (m_inputs.onScenes) m_inputs.onScenes();
        })}));
    return body;
}

// A second call does nothing while either sheet is open, as chooseFix shares m_busy. The card can
// be destroyed during the wait, so afterwards members are reached only through self, once it is
// checked.
QCoro::Task<> PresetCard::chooseTarget() {
    if (!m_inputs.pickTarget || m_busy) co_return;
    m_busy = true;
    QPointer<PresetCard> self(this);
    auto picking = m_inputs.pickTarget(this, presetTarget(m_inputs.draft.definition()));
    const std::optional<int64_t> picked = co_await std::move(picking);
    if (!self) co_return;
    self->m_busy = false;
    if (!picked) co_return;
    // Two kinds of none meet here: a dismissed sheet has already returned, while a negative pick
    // such as -1 clears the target. A pick of 1500 sets 1500.
    const std::optional<int64_t> seconds =
        *picked < 0 ? std::nullopt : std::optional<int64_t>(*picked);
    // The draft is read after the wait, so a document that changed while the sheet was open is the
    // one edited.
    if (self->m_inputs.onChange)
        self->m_inputs.onChange(editing::setTarget(self->m_inputs.draft.definitionPtr(), seconds));
}

// Needs a verdict, since its check is what the sheet works from. The sheet returns a whole
// document based on the one passed in here, so it is handed on as it is; null means dismissed.
QCoro::Task<> PresetCard::chooseFix() {
    if (!m_inputs.pickTargetFix || !m_verdict || m_busy) co_return;
    m_busy = true;
    QPointer<PresetCard> self(this);
    auto picking = m_inputs.pickTargetFix(this, m_inputs.draft.definitionPtr(), m_inputs.timeline,
                                          m_verdict->check);
    const JsonPtr fixed = co_await std::move(picking);
    if (!self) co_return;
    self->m_busy = false;
    if (fixed && self->m_inputs.onChange) self->m_inputs.onChange(fixed);
}

}  // namespace quill::features::presets
