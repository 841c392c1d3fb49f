/*
 * Shows one preset draft as a rhythm strip with cards for the selected period and the preset, and
 * routes changes from the controls through m_state. A change accepted there calls onChanged, which
 * redraws the widgets from the state and emits revisionChanged, so open period sheets rebuild too.
 * Width picks the layout: a wide screen edits the period in a side column, a narrow one in a
 * sheet. Sheets, text mode, scenes and saving are coroutines that wait for a result and check that
 * the screen still exists before they touch it. editorScreen at the end supplies the hooks that
 * tie all this to the router, the store and the run.
 */
#include "features/editor/editor_screen.h"

#include "editing/document_edits.h"
#include "editing/editor_model.h"
#include "editing/state_error.h"
#include "engine/duration.h"
#include "engine/prepare.h"
#include "features/common/router_navigation.h"
#include "features/common/screen_actions.h"
#include "features/common/shared_views.h"
#include "features/editor/editor_sheets.h"
#include "features/editor/editor_views.h"
#include "features/editor/period_card.h"
#include "features/run/run_screen.h"
#include "features/run/start_session.h"
#include "l10n/texts_entry.h"
#include "platform/consumer.h"
#include "platform/router.h"
#include "platform/router_result.h"
#include "run/reschedule.h"
#include "state/preset_actions.h"
#include "state/settings_notifier.h"
#include "theme/focus_context.h"
#include "theme/tokens.h"
#include "ui/banners.h"
#include "ui/buttons.h"
#include "ui/focus_icons.h"
#include "ui/input.h"
#include "ui/kit_paint.h"
#include "ui/label.h"
#include "ui/layout_builder.h"
#include "ui/rhythm_strip.h"
#include "ui/rows.h"
#include "ui/scroll_area.h"
#include "ui/sheet.h"
#include "ui/strip_model.h"
#include "util/format.h"

#include <QHBoxLayout>
#include <QPainter>
#include <QResizeEvent>
#include <QScrollArea>
#include <QVBoxLayout>

namespace quill::features::editor {

using theme::FocusContext;
using theme::Palette;

namespace {

QString q(const std::string& s) {
    return QString::fromStdString(s);
}

// The raised, rounded panel around the strip.
class StripPanel : public QWidget {
public:
    StripPanel() {
        auto* layout = new QVBoxLayout(this);
        layout->setContentsMargins(12, 12, 12, 12);
    }

protected:
    void paintEvent(QPaintEvent*) override {
        QPainter p(this);
        p.setRenderHint(QPainter::Antialiasing);
        // The colour is looked up on every paint, so a change of theme needs a repaint and no
        // stored state here.
        ui::paintBox(p, QRectF(rect()), 12, FocusContext::c(this).raised, QColor(), 0);
    }
};

// A sheet's content that is rebuilt whenever the editor's revision moves on.
class LiveSheet : public QWidget {
public:
    // The builder runs once here and again on each revisionChanged. The connection has the sheet
    // as its context object, so Qt drops it when the sheet is destroyed and the lambda cannot run
    // on a dead sheet.
    LiveSheet(EditorScreen* screen, std::function<QWidget*()> build) : m_build(std::move(build)) {
        m_column = ui::columnLayout(this, ui::kStyleSpacing);
        rebuild();
        connect(screen, &EditorScreen::revisionChanged, this, [this] { rebuild(); });
    }

private:
    void rebuild() {
        // The rebuild may have been set off by a control inside the old content, for example a
        // button that edits the document. Deleting at once would destroy that control while its
        // handler is still running, so the content is taken out of the layout, hidden and left for
        // the event loop to delete.
        if (m_content) {
            m_column->removeWidget(m_content);
            m_content->hide();
            m_content->deleteLater();
        }
        QWidget* content = m_build ? m_build() : nullptr;
        // A builder may return null, as makePeriodCard does once nothing is selected. An empty
        // widget then takes the place, so the sheet shows nothing until it closes or the next
        // revision brings a card.
        if (!content) content = new QWidget();
        m_content = content;
        m_column->addWidget(content);
    }

    std::function<QWidget*()> m_build;
    QVBoxLayout* m_column;
    // Null before the first build, which is why the first call of rebuild has nothing to remove.
    QPointer<QWidget> m_content;
};

// `current` with the name, colour and icon that `edited` changed from `built`.
common::Draft takeLook(const common::Draft& current, const common::Draft& built,
                       const common::Draft& edited) {
    // Fields left unset keep the value of `current`, and the definition is not touched at all.
    // Example: the card was built with name Run and colour red, the current draft has since turned
    // blue, and the card hands back Jog with red. Only the name differs from `built`, so the
    // result is Jog in blue.
    common::Draft::Changes changes;
    if (edited.name() != built.name()) changes.name = edited.name();
    if (edited.color() != built.color()) changes.color = edited.color();
    if (edited.icon() != built.icon()) changes.icon = edited.icon();
    return current.copyWith(std::move(changes));
}

// The editor's own preset card: the name and the target. Used when no other card
// was set.
QWidget* basicPresetCard(const PresetCardInputs& in, QWidget* context) {
    const auto* t = in.texts.get();
    // With onOpen the card shrinks to one row that leads to the full card; without it the fields
    // themselves are built. refreshCard passes onOpen for the narrow layout.
    if (in.onOpen) {
        return new ui::ListGroup(
            {new ui::NavRow(std::nullopt, t->editorPresetSection(), t->editorPresetSectionCaption(),
                            std::nullopt, in.onOpen)});
    }
    QList<QWidget*> rows;
    if (in.inSheet) rows << new ui::SheetTitle(t->editorPresetSection());
    // The inputs are captured by value because the callback outlives this call and its reference
    // parameter. It hands on a whole draft based on the one the card was built with; the onDraft
    // made by presetCardInputs picks out what differs.
    auto* name = new ui::FocusInput({}, [in](const QString& text) {
        if (in.onDraft) in.onDraft(in.draft.copyWith({.name = text.toStdString()}));
    });
    name->setText(q(in.draft.name()));
    rows << new ui::Field(t->commonName(), name);
    // Stays empty when the definition has no target, when the target is not an object or has no
    // duration, and when reading it throws SeqError. In each of these cases the row shows the text
    // for no target and the card is still built.
    std::optional<int64_t> target;
    try {
        const JsonPtr plain = engine::plainOf(in.draft.definitionPtr());
        const auto it = plain->find("target");
        if (it != plain->end() && it->is_object() && it->contains("duration"))
            target = engine::parseDuration(it->at("duration"));
    } catch (const engine::SeqError&) {
    }
    QPointer<QWidget> ctx(context);
    auto onChange = in.onChange;
    JsonPtr definition = in.draft.definitionPtr();
    const auto texts = in.texts;
    rows << new ui::ListGroup({new ui::NavRow(
        std::nullopt, t->templatesTarget(), std::nullopt,
        target ? util::fmtShort(static_cast<double>(*target)) : t->templatesNone(),
        [ctx, texts, target, onChange, definition] {
            // The row can be tapped later than this function runs, so the context widget is held
            // weakly and checked before a flow is started on it.
            if (!ctx) return;
            QWidget* c = ctx;
            // The values go in as parameters and not as captures: a coroutine copies its
            // parameters into its own frame, while captures stay in the lambda object, which is a
            // temporary here and gone by the time the wait ends.
            common::launch(
                c,
                [](QPointer<QWidget> ctx, std::shared_ptr<const l10n::AppLocalizations> texts,
                   std::optional<int64_t> target, std::function<void(const JsonPtr&)> onChange,
                   JsonPtr definition) -> QCoro::Task<> {
                    // Named before the wait: this compiler destroys a
                    // temporary inside a co_await expression twice.
                    auto picking = pickTarget(ctx, texts, target);
                    const auto picked = co_await picking;
                    // Checked again after the wait, since the widget may have gone while the
                    // picker was open. An empty result means nothing was picked and leaves the
                    // target as it is.
                    if (!ctx || !picked || !onChange) co_return;
                    // A negative pick stands for removing the target: -1 becomes nullopt, while 0
                    // and 600 are passed on as the values 0 and 600.
                    const std::optional<int64_t> value =
                        *picked < 0 ? std::nullopt : std::optional<int64_t>(*picked);
                    onChange(editing::setTarget(definition, value));
                }(ctx, texts, target, onChange, definition));
        })});
    return makeCard(in.inSheet, rows);
}

}  // namespace

EditorScreen::EditorScreen(common::Draft draft, EditorHooks hooks,
                           std::shared_ptr<const l10n::AppLocalizations> texts, QWidget* parent)
    : QWidget(parent),
      m_state(std::move(draft)),
      m_hooks(std::move(hooks)),
      m_texts(std::move(texts)) {
    m_root = ui::columnLayout(this);
    // Set before the first body is built. The screen redraws itself first and then emits the
    // signal, so listeners such as LiveSheet run after m_foldIdentity and the fold flags have been
    // brought up to date.
    m_state.onChanged = [this] {
        refresh();
        emit revisionChanged();
    };
    // Starts narrow because the real width is not known yet; the first resizeEvent with a wide
    // size builds the body again.
    buildBody(false);
}

EditorScreen::~EditorScreen() {
    // The callback captures `this`. Cutting it before the members and child widgets are torn down
    // keeps a late change of state from redrawing a screen that is partly destroyed.
    m_state.onChanged = nullptr;
}

void EditorScreen::setTexts(std::shared_ptr<const l10n::AppLocalizations> texts) {
    // The comparison is by pointer, so being handed the same texts again costs nothing. That is
    // the usual case right after editorScreen attaches its consumer, as the constructor was
    // already given texts from the same provider.
    if (!texts || texts == m_texts) return;
    const bool first = !m_texts;
    m_texts = std::move(texts);
    if (!first) buildBody(m_wide);
}

void EditorScreen::paintEvent(QPaintEvent*) {
    QPainter(this).fillRect(rect(), FocusContext::c(this).bg);
}

void EditorScreen::resizeEvent(QResizeEvent* event) {
    QWidget::resizeEvent(event);
    const bool wide = isWide(event->size().width());
    // The body is rebuilt only when the width crosses the boundary that isWide draws. Resizing
    // within one layout keeps the widgets, and with them the focus and the scroll positions.
    if (wide != m_wide) buildBody(wide);
}

void EditorScreen::refreshTopBar() {
    const auto* t = m_texts.get();
    const bool canUndo = m_state.canUndo();
    // The bar depends on two things that change with edits, the title and whether undo is offered.
    // Keeping it when both are the same avoids replacing its buttons on every edit; buildBody
    // clears the remembered title to force a new bar.
    if (m_topBar && m_topBarUndo == canUndo && m_topBarTitle == m_state.draft().name()) return;
    m_topBarUndo = canUndo;
    m_topBarTitle = m_state.draft().name();
    QList<QWidget*> actions;
    if (m_state.canUndo()) {
        actions << new ui::IconAction(ui::FocusIcons::repeat, t->editorUndo(), [this] { undo(); });
    }
    actions << new ui::IconAction(ui::FocusIcons::keyboard, t->textModeTitle(),
                                  [this] { openTextMode(); });
    actions << new ui::IconAction(ui::FocusIcons::check, t->commonSave(), [this] { save(); });
    auto* bar = new ui::TopBar(q(m_state.draft().name()), actions, [this] {
        if (m_hooks.leave) m_hooks.leave();
    });
    // Tapping undo leads through m_state back to this method while the tapped action still belongs
    // to the old bar, so that bar is hidden and deleted later. The new one takes the same place in
    // the layout; only the first bar is inserted, at index 0 above the body.
    if (m_topBar) {
        m_root->replaceWidget(m_topBar, bar);
        m_topBar->hide();
        m_topBar->deleteLater();
    } else {
        m_root->insertWidget(0, bar);
    }
    m_topBar = bar;
}

void EditorScreen::buildBody(bool wide) {
    const auto* t = m_texts.get();
    m_wide = wide;
    // An empty title equals no name, so the refresh at the end replaces the top bar even if name
    // and undo are unchanged. Without this, new texts would reach the body but not the labels of
    // the bar.
    m_topBarTitle.reset();
    if (m_body) {
        m_root->removeWidget(m_body);
        m_body->hide();
        m_body->deleteLater();
    }
    // Both cards are children of the old body and go away with it. Cleared here, they make
    // refreshCard build new ones in the new layout instead of updating widgets that are about to
    // be deleted.
    m_card = nullptr;
    m_presetCard = nullptr;
    m_foldIdentity.clear();

    auto* body = new QWidget();
    auto* bodyColumn = ui::columnLayout(body);

    // The controls over the strip: the toolbar, or the nested-groups banner.
    m_toolbar = new QWidget();
    {
        auto* row = ui::rowLayout(m_toolbar, 8);
        auto button = [this](const QString& label, ui::FocusIcons icon,
                             std::function<void()> action) {
            auto* b = new ui::SecondaryButton(
                label, [action] { action(); }, icon);
            b->setExpand(true);
            return b;
        };
        row->addWidget(
            button(t->editorAddPeriodButton(), ui::FocusIcons::add, [this] { addPeriod(); }), 1);
        row->addWidget(button(t->editorCue(), ui::FocusIcons::add, [this] { addCue(); }), 1);
        row->addWidget(button(t->editorRounds(), ui::FocusIcons::repeat, [this] { openRounds(); }),
                       1);
    }
    // Toolbar and banner are both created and sit in the same column; refreshOnce decides on each
    // pass which of them is visible, so a document can become editable or stop being so without a
    // new body.
    m_banner = new ui::AlertBanner(t->editorNestedGroups(), ui::FocusIcons::keyboard);
    m_stripPanel = new StripPanel();
    m_strip = new ui::RhythmStrip();
    m_stripPanel->layout()->addWidget(m_strip);
    auto* hint = new ui::KitLabel(t->editorHint(), theme::FocusType::caption(), &Palette::inkSoft);

    auto* left = new QWidget();
    auto* leftColumn = new QVBoxLayout(left);
    leftColumn->setContentsMargins(20, 8, 20, 24);
    leftColumn->setSpacing(12);
    leftColumn->addWidget(m_toolbar);
    leftColumn->addWidget(m_banner);
    leftColumn->addWidget(m_stripPanel);
    leftColumn->addWidget(hint);
    // Stays null in the narrow layout, and refreshOnce tests it before it fills the list.
    m_list = nullptr;
    if (wide) {
        m_list = new PeriodList();
        leftColumn->addWidget(m_list);
    }
    // An empty layout that marks where the preset card goes. refreshCard fills it, since the card
    // depends on the state and the hooks.
    m_presetSlot = new QVBoxLayout();
    leftColumn->addLayout(m_presetSlot);
    leftColumn->addStretch(1);
    auto* leftScroll = new ui::ScrollArea();
    leftScroll->setWidgetResizable(true);
    leftScroll->setFrameShape(QFrame::NoFrame);
    leftScroll->setHorizontalScrollBarPolicy(Qt::ScrollBarAlwaysOff);
    leftScroll->setWidget(left);
    leftScroll->viewport()->setAutoFillBackground(false);
    left->setAutoFillBackground(false);

    // Created without a label; refreshOnce sets it with the current total before buildBody
    // returns.
    m_start = new ui::PrimaryButton(
        QString(), [this] { start(); }, ui::FocusIcons::play);
    auto* footer = new ui::Footer({m_start});

    // In both layouts the footer stands outside the scroll area, so the start button stays in view
    // however long the content is. In the wide one it spans the left part alone.
    if (wide) {
        auto* columns = ui::rowLayout(nullptr);
        auto* leftPart = new QWidget();
        auto* leftPartColumn = ui::columnLayout(leftPart);
        leftPartColumn->addWidget(leftScroll, 1);
        leftPartColumn->addWidget(footer);
        columns->addWidget(leftPart, 1);

        auto* right = new QWidget();
        auto* rightColumn = new QVBoxLayout(right);
        rightColumn->setContentsMargins(0, 8, 20, 24);
        rightColumn->setSpacing(12);
        // The card's surface stays while its rows are rebuilt, so its shadow is
        // drawn once per size and not after every edit.
        auto* surface = new ui::FocusCard();
        m_cardSurface = surface;
        auto* holder = new QWidget();
        m_cardSlot = ui::columnLayout(holder, ui::kStyleSpacing);
        surface->addChild(holder);
        rightColumn->addWidget(surface);
        m_noCard =
            new ui::FocusCard({new ui::KitLabel(t->editorNoPeriodSelected(),
                                                theme::FocusType::bodyStrong(), &Palette::ink),
                               new ui::KitLabel(t->editorNoPeriodSelectedBody(),
                                                theme::FocusType::body(), &Palette::inkSoft)});
        rightColumn->addWidget(m_noCard);
        rightColumn->addStretch(1);
        auto* rightScroll = new ui::ScrollArea();
        rightScroll->setWidgetResizable(true);
        rightScroll->setFrameShape(QFrame::NoFrame);
        rightScroll->setHorizontalScrollBarPolicy(Qt::ScrollBarAlwaysOff);
        rightScroll->setWidget(right);
        rightScroll->viewport()->setAutoFillBackground(false);
        // The side column has a fixed width, and the left part, added with stretch 1, takes
        // whatever remains.
        rightScroll->setFixedWidth(kSideColumn);
        columns->addWidget(rightScroll);
        bodyColumn->addLayout(columns, 1);
    } else {
        // The side column exists only in the wide layout. These are cleared so that nothing points
        // into the previous wide body, and refreshCard returns before it uses them when the layout
        // is narrow.
        m_cardSlot = nullptr;
        m_cardSurface = nullptr;
        m_noCard = nullptr;
        bodyColumn->addWidget(leftScroll, 1);
        bodyColumn->addWidget(footer);
    }

    m_body = body;
    m_root->addWidget(body, 1);
    // Must come before the refresh, which does nothing while this is false. From here on the
    // widgets that refreshOnce uses without a null check exist.
    m_built = true;
    refresh();
}

void EditorScreen::refresh() {
    if (!m_built) return;
    if (m_refreshing) {
        // A change made while the screen was being brought up to date (a field that
        // commits as its card goes away): draw again once this pass is done.
        m_refreshAgain = true;
        return;
    }
    m_refreshing = true;
    // The flag is cleared before the pass and not after it, so a request made during the pass is
    // kept. Three nested calls within one pass lead to one further pass, and the loop ends with
    // the first pass that causes no change.
    do {
        m_refreshAgain = false;
        refreshOnce();
    } while (m_refreshAgain);
    m_refreshing = false;
}

void EditorScreen::refreshOnce() {
    const auto* t = m_texts.get();
    refreshTopBar();
    const Expanded* e = m_state.expanded();
    const bool editable = m_state.editable();
    m_toolbar->setVisible(editable);
    // The banner needs a timeline that exists but cannot be edited here. A draft that does not
    // expand at all shows no banner, and its strip panel is hidden further down.
    m_banner->setVisible(e && !editable);

    if (e) {
        // An unreadable target costs the strip only its target mark: the SeqError is caught here
        // and the timeline is drawn without it.
        std::optional<double> target;
        try {
            const JsonPtr plain = engine::plainOf(e->doc);
            const auto it = plain->find("target");
            if (it != plain->end() && it->is_object() && it->contains("duration"))
                target = static_cast<double>(engine::parseDuration(it->at("duration")));
        } catch (const engine::SeqError&) {
        }
        m_strip->setModel(std::make_shared<const ui::StripModel>(
            ui::StripModel::fromTimeline(e->timeline, target)));
        m_strip->setOptions(
            {.size = ui::StripSize::editor, .selected = m_state.selected(), .showTarget = true});
        m_strip->setSemanticLabel(
            t->editorTimelineLabel(static_cast<int64_t>(e->timeline.periods.size()),
                                   util::fmtDuration(static_cast<double>(e->timeline.total))));
        // The handler is set on each pass because an edit can change whether the document is
        // editable. An empty handler takes the earlier one away, so a block that was tappable
        // before does not stay so.
        if (editable)
            m_strip->setOnTap([this](int i) { common::guarded(this, [this, i] { tapBlock(i); }); });
        else
            m_strip->setOnTap({});
        if (m_list) {
            m_list->setTimeline(*t, e->timeline, m_state.selected(),
                                editable
                                    ? std::function<void(int)>([this](int i) { m_state.select(i); })
                                    : std::function<void(int)>());
        }
        m_start->setLabel(t->runWithStartTotal(common::totalLabel(*t, &e->timeline)));
    } else {
        m_start->setLabel(t->runWithStartTotal(common::totalLabel(*t, nullptr)));
    }
    // Without a timeline the strip still holds its last model, so the whole panel is hidden and no
    // outdated rhythm is seen.
    m_stripPanel->setVisible(e != nullptr);
    refreshCard();
}

void EditorScreen::refreshCard() {
    // The preset card: built once per layout (it keeps its own fields), then shown
    // the new draft.
    const PresetCardParts& parts = m_hooks.presetCard;
    // A card is updated in place only when the hooks supply both the factory that made it and the
    // matching update function. The same goes for the copy in the sheet, which openPreset records
    // in m_sheetPresetCard.
    if (m_presetCard && parts.factory && parts.update)
        parts.update(m_presetCard, presetCardInputs(false, {}));
    if (m_sheetPresetCard && parts.factory && parts.update)
        parts.update(m_sheetPresetCard, presetCardInputs(true, {}));
    // Built on the first pass after buildBody. The wide layout has room for the fields themselves;
    // the narrow one gets a card whose onOpen leads to them in a sheet.
    if (!m_presetCard) {
        QWidget* preset =
            m_wide ? makePresetCard(false, {}) : makePresetCard(false, [this] { openPreset(); });
        if (preset) {
            m_presetSlot->addWidget(preset);
            m_presetCard = preset;
        }
    }
    if (!m_wide) return;
    // The side column's card stays and shows the change in place: only its changed
    // rows are built again, and the focus stays on the control being used.
    std::optional<PeriodCardInputs> inputs = periodCardInputs({}, true);
    if (m_card && inputs) {
        // The cast holds because the only widget stored in m_card is the PeriodCard created below.
        static_cast<PeriodCard*>(m_card.data())->update(std::move(*inputs));
    } else if (m_card) {
        // The selection has gone, or the document no longer expands. The removal may come from a
        // button on this very card, such as remove, so the card is deleted later and not at once.
        m_cardSlot->removeWidget(m_card);
        m_card->hide();
        m_card->deleteLater();
        m_card = nullptr;
    } else if (inputs) {
        auto* card = new PeriodCard(std::move(*inputs));
        m_cardSlot->addWidget(card);
        m_card = card;
    }
    m_cardSurface->setVisible(m_card != nullptr);
    m_noCard->setVisible(m_card == nullptr);
}

void EditorScreen::edit(const std::function<JsonPtr(const JsonPtr&)>& build) {
    m_state.edit(build);
}

QWidget* EditorScreen::makePeriodCard(std::function<void()> close, bool bare) {
    std::optional<PeriodCardInputs> inputs = periodCardInputs(std::move(close), bare);
    if (!inputs) return nullptr;
    return new PeriodCard(std::move(*inputs));
}

std::optional<PeriodCardInputs> EditorScreen::periodCardInputs(std::function<void()> close,
                                                               bool bare) {
    const Expanded* e = m_state.expanded();
    const auto selected = m_state.selected();
    const auto ref = m_state.selectedRef();
    // A card needs all three: the expanded timeline, a selected block and the place in the
    // document that the block comes from. Callers take nullopt to mean that there is no card to
    // show.
    if (!e || !selected || !ref) return std::nullopt;
    const engine::Period& period = e->timeline.periods.at(static_cast<size_t>(*selected));
    const QString identity = periodCardIdentity(period);
    // Selecting another period closes both folds. An edit that leaves the identity as it was keeps
    // them open, so the section being worked in does not shut under the user.
    if (identity != m_foldIdentity) {
        m_foldIdentity = identity;
        m_timingOpen = false;
        m_lookOpen = false;
    }
    // Having a close function is what marks a card as living in a sheet; the side column passes
    // none.
    const bool inSheet = static_cast<bool>(close);
    PeriodCardInputs in;
    in.texts = m_texts;
    in.definition = e->doc;
    in.period = period;
    in.ref = *ref;
    in.inSheet = inSheet;
    in.bare = bare;
    in.roundOnly = m_state.roundOnly();
    in.timingOpen = m_timingOpen;
    in.lookOpen = m_lookOpen;
    in.onRoundOnly = [this](bool on) { m_state.setRoundOnly(on); };
    in.onChange = [this](const DocEdit& build) {
        common::guarded(this, [this, build] { edit(build); });
    };
    in.onMove = [this](int offset) { moveSelected(offset); };
    in.onSkip = [this, close] {
        if (close) close();
        skipSelected();
    };
    in.onCue = [this](std::optional<int> index) {
        // Read when the button is pressed and not when the card was built, so an edit made in
        // between cannot leave the flow with an old position. The period is passed to cueFlow by
        // value, as the timeline may be replaced while the sheet is open.
        const auto ref = m_state.selectedRef();
        const Expanded* e = m_state.expanded();
        const auto selected = m_state.selected();
        if (!ref || !e || !selected) return;
        common::launch(
            this, cueFlow(*ref, e->timeline.periods.at(static_cast<size_t>(*selected)), index));
    };
    // When the period may not be removed, onRemove stays empty, which tells the card that the
    // action is not available.
    if (canRemove(*e->doc, e->timeline, *ref)) {
        in.onRemove = [this, close] {
            if (close) close();
            removeSelected();
        };
    }
    in.onToggleTiming = [this] {
        // The flag belongs to the screen, so m_state does not see it change. Setting the selection
        // to its present value sends the redraw down the same path as any other change of state.
        m_timingOpen = !m_timingOpen;
        m_state.setSelected(m_state.selected());
    };
    in.onToggleLook = [this] {
        m_lookOpen = !m_lookOpen;
        m_state.setSelected(m_state.selected());
    };
    return in;
}

QWidget* EditorScreen::makePresetCard(bool inSheet, std::function<void()> onOpen) {
    const PresetCardInputs in = presetCardInputs(inSheet, std::move(onOpen));
    // The card from the hooks takes precedence; basicPresetCard is the fallback when no factory
    // was given.
    if (m_hooks.presetCard.factory) return m_hooks.presetCard.factory(in);
    return basicPresetCard(in, this);
}

PresetCardInputs EditorScreen::presetCardInputs(bool inSheet, std::function<void()> onOpen) {
    const Expanded* e = m_state.expanded();
    PresetCardInputs in{.draft = m_state.draft(),
                        .timeline = e ? &e->timeline : nullptr,
                        .editable = m_state.editable(),
                        .inSheet = inSheet,
                        .onOpen = std::move(onOpen)};
    // A card edits from the draft it was built with, which later edits (text mode,
    // scenes, rounds, another field of the card) have moved on from: only what the
    // card itself changed is taken into the current draft.
    in.onDraft = [this, built = in.draft](const common::Draft& edited) {
        // `built` and `edited` are captured by reference, which relies on guarded running the
        // callable before it returns. The current draft is read inside, at the moment of the
        // change.
        common::guarded(this, [this, &built, &edited] {
            m_state.setDraft(takeLook(m_state.draft(), built, edited));
        });
    };
    in.onChange = [this](const JsonPtr& doc) {
        common::guarded(this, [this, doc] { m_state.change(doc); });
    };
    in.onScenes = [this] { openScenes(); };
    in.texts = m_texts;
    return in;
}

// ---- Actions

void EditorScreen::undo() {
    m_state.undo();
}

void EditorScreen::tapBlock(int index) {
    if (!m_state.editable()) return;
    if (m_wide)
        m_state.select(index);
    else
        openPeriod(index);
}

double EditorScreen::sheetFraction() const {
    const QWidget* win = window();
    std::optional<double> bottom;
    // The bottom edge of the strip panel in window coordinates: a panel that starts at y 120 and
    // is 200 high gives 320. sheetHeight gets it together with the window height, or gets no edge
    // while the panel is hidden or has no size yet.
    if (m_stripPanel && m_stripPanel->isVisible() && m_stripPanel->height() > 0 &&
        m_stripPanel->width() > 0)
        bottom = m_stripPanel->mapTo(win, QPoint(0, m_stripPanel->height())).y();
    return sheetHeight(win->height(), bottom);
}

void EditorScreen::openPeriod(int index) {
    // The selection has to be set before the sheet is built, because makePeriodCard reads the
    // period from it. The closing callback clears it again, so the narrow layout has a selected
    // block only while its sheet is up.
    m_state.setSelected(index);
    QPointer<EditorScreen> self(this);
    ui::showFocusSheetAny(
        this,
        [self](const ui::SheetHandle& handle) -> QWidget* {
            if (!self) return new QWidget();
            // Each edit makes a new card inside the same sheet. The builder holds the screen
            // weakly, as the sheet may outlast it.
            return new LiveSheet(self, [self, handle]() -> QWidget* {
                if (!self) return nullptr;
                return self->makePeriodCard([handle] { handle.dismiss(); });
            });
        },
        [self](std::any) {
            if (self) self->m_state.setSelected(std::nullopt);
        },
        sheetFraction());
}

void EditorScreen::openPreset() {
    QPointer<EditorScreen> self(this);
    ui::showFocusSheetAny(
        this,
        [self](const ui::SheetHandle&) -> QWidget* {
            if (!self) return new QWidget();
            // The card keeps its name field while the sheet is open: it is built once
            // and only the editor's own redraws change what it shows.
            QWidget* card = self->makePresetCard(true, {});
            // Remembered so that refreshCard can show later edits in this card as well.
            self->m_sheetPresetCard = card;
            return card;
        },
        {}, sheetFraction());
}

void EditorScreen::addPeriod() {
    if (!m_state.editable()) return;
    common::launch(this, addPeriodFlow(m_state.selectedRef()));
}

void EditorScreen::addCue() {
    const Expanded* e = m_state.expanded();
    if (!e || !e->refs || e->timeline.periods.empty()) return;
    const auto selected = m_state.selected();
    // With no block selected the cue goes to the first period. One index serves both lists, since
    // refs and periods run in parallel.
    const int i = selected ? *selected : 0;
    common::launch(this, cueFlow((*e->refs)[static_cast<size_t>(i)],
                                 e->timeline.periods[static_cast<size_t>(i)], std::nullopt));
}

void EditorScreen::openRounds() {
    if (!m_state.editable()) return;
    common::launch(this, roundsFlow(m_state.selectedRef()));
}

void EditorScreen::openTextMode() {
    common::launch(this, textModeFlow());
}
void EditorScreen::openScenes() {
    common::launch(this, scenesFlow());
}
void EditorScreen::save() {
    common::launch(this, saveFlow());
}

void EditorScreen::start() {
    if (m_hooks.start) m_hooks.start(m_state.draft());
}

void EditorScreen::removeSelected(bool) {
    const auto ref = m_state.selectedRef();
    if (!ref) return;
    const editing::SourceRef at = *ref;
    // The place is copied first, because the edit changes the document and triggers a redraw
    // before it returns. Afterwards the old index would point at whichever block moved up, so the
    // selection is cleared.
    m_state.edit([at](const JsonPtr& doc) { return editing::removePeriod(doc, at); });
    m_state.setSelected(std::nullopt);
}

void EditorScreen::skipSelected(bool) {
    const auto ref = m_state.selectedRef();
    // Skipping applies to a period inside a repeated body, where both the position in the body and
    // the round are known. For any other period this does nothing.
    if (!ref || !ref->body || !ref->round) return;
    const editing::SourceRef at = *ref;
    m_state.edit([at](const JsonPtr& doc) {
        return editing::skipInRound(doc, at.node, *at.body, *at.round, true);
    });
    m_state.setSelected(std::nullopt);
}

void EditorScreen::moveSelected(int offset) {
    const auto ref = m_state.selectedRef();
    if (ref) m_state.move(*ref, offset);
}

// ---- Flows

QCoro::Task<> EditorScreen::addPeriodFlow(std::optional<editing::SourceRef> ref) {
    // The screen may be closed while the sheet is open, and then `this` dangles when the coroutine
    // resumes. The weak pointer is made before the wait and tested before the first use of a
    // member after it; the other flows keep the same order.
    QPointer<EditorScreen> self(this);
    // Made before the wait: this compiler destroys a temporary inside a co_await
    // expression twice.
    const auto makeSheet = [texts = m_texts](const ui::SheetHandle& h) -> QWidget* {
        return new AddPeriodSheet(texts, [h](const Json& period) { h.close(period); });
    };
    const auto result = co_await ui::awaitFocusSheet<Json>(this, makeSheet);
    if (!self || !result) co_return;
    const Json period = *result;
    m_state.edit(
        [period, ref](const JsonPtr& doc) { return editing::addPeriod(doc, period, ref); });
}

QCoro::Task<> EditorScreen::cueFlow(editing::SourceRef ref, engine::Period period,
                                    std::optional<int> index) {
    QPointer<EditorScreen> self(this);
    std::optional<Json> cue;
    // An index means that an existing cue is edited, so its present value is read from the
    // document to fill the sheet. If the cue is no longer there, for example index 2 in a list of
    // two, the flow ends without opening anything.
    if (index) {
        const Json map = editing::periodAt(m_state.draft().definition(), ref);
        const auto cues = map.find("cues");
        if (cues == map.end() || !cues->is_array() || *index >= static_cast<int>(cues->size()))
            co_return;
        cue = (*cues)[static_cast<size_t>(*index)];
    }
    // Made before the wait: this compiler destroys a temporary inside a co_await
    // expression twice.
    const ui::SheetBuilder build = [texts = m_texts, period,
                                    cue](const ui::SheetHandle& h) -> QWidget* {
        return new CueSheet(texts, period, cue, [h](const CueResult& r) { h.close(r); });
    };
    const auto result = co_await ui::awaitFocusSheet<CueResult>(this, build);
    if (!self || !result) co_return;
    const Json value = result->cue;
    // The same index decides how the result is stored: with one the cue is replaced in its place,
    // without one it is added to the period.
    m_state.edit([ref, index, value](const JsonPtr& doc) {
        return index ? editing::setCue(doc, ref, *index, value) : editing::addCue(doc, ref, value);
    });
}

QCoro::Task<> EditorScreen::roundsFlow(std::optional<editing::SourceRef> ref) {
    QPointer<EditorScreen> self(this);
    RoundsForm form;
    try {
        const auto texts = m_texts;
        form =
            RoundsForm::of(m_state.draft().definitionPtr(), ref, [texts](const std::string& kind) {
                return l10n::kindName(QString::fromStdString(kind), texts.get()).toStdString();
            });
    } catch (const engine::SeqError&) {
        // A document or place that cannot be turned into a form ends the flow before a sheet
        // opens, and the draft stays unchanged.
        co_return;
    } catch (const editing::StateError&) {
        co_return;
    }
    // Made before the wait: this compiler destroys a temporary inside a co_await
    // expression twice.
    const ui::SheetBuilder build = [texts = m_texts, form](const ui::SheetHandle& h) -> QWidget* {
        return new RoundsSheet(texts, form, [h](const RoundsOutcome& r) { h.close(r); });
    };
    const auto result = co_await ui::awaitFocusSheet<RoundsOutcome>(this, build);
    if (!self || !result) co_return;
    const RoundsOutcome outcome = *result;
    const bool accepted = m_state.edit(
        [outcome](const JsonPtr& doc) { return outcome.form.apply(doc, outcome.once); });
    // Cleared only after an accepted edit; a refused one leaves the document as it was, so the
    // selected block is still the right one.
    if (accepted && outcome.once) m_state.setSelected(std::nullopt);
}

QCoro::Task<> EditorScreen::textModeFlow() {
    if (!m_hooks.textMode) co_return;
    QPointer<EditorScreen> self(this);
    const common::Draft draft = m_state.draft();
    const std::optional<common::Draft> result = co_await m_hooks.textMode(draft);
    if (!self || !result) co_return;
    // Only the definition is taken from the returned draft. Name, colour and icon stay as they are
    // in the editor, whatever the result carries.
    m_state.change(result->definitionPtr());
}

QCoro::Task<> EditorScreen::scenesFlow() {
    if (!m_hooks.scenes) co_return;
    QPointer<EditorScreen> self(this);
    // Must come before the draft is copied, so that the copy handed to the scenes hook carries the
    // ids.
    m_state.stampPeriodIds();
    const common::Draft draft = m_state.draft();
    const std::optional<Json> result = co_await m_hooks.scenes(draft);
    if (!self || !result) co_return;
    m_state.change(makeJson(*result));
}

QCoro::Task<> EditorScreen::saveFlow() {
    QPointer<EditorScreen> self(this);
    const common::Draft draft = m_state.draft();
    // A draft without an id has not been stored as a preset yet, so the hook for new ones takes
    // over and the editor does not leave by itself. One with an id is stored directly and the
    // editor is left afterwards.
    if (!draft.id()) {
        if (m_hooks.saveNew) co_await m_hooks.saveNew(draft);
        co_return;
    }
    QString name = q(draft.name()).trimmed();
    // A name of nothing but spaces falls back to the one the preset was opened with; otherwise the
    // trimmed name is stored, so "  Run " becomes "Run".
    const std::string stored = name.isEmpty() ? m_state.openedName() : name.toStdString();
    if (m_hooks.store) co_await m_hooks.store(draft, stored);
    if (!self) co_return;
    if (m_hooks.leave) m_hooks.leave();
}

// ---- Route

namespace {

// The hand-offs as plain coroutines: their values live in their own frames.
QCoro::Task<std::optional<common::Draft>> textModeVia(platform::Router* router,
                                                      common::Draft draft) {
    const platform::Location location = platform::Location::of({QStringLiteral("text")});
    std::any extra(std::move(draft));
    const std::any result = co_await platform::pushForResult(*router, location, std::move(extra));
    // The pointer form of any_cast gives null instead of throwing when the result is empty or of
    // another type. Going back without a result therefore becomes nullopt, which the flow treats
    // as no change.
    if (const common::Draft* out = std::any_cast<common::Draft>(&result)) co_return *out;
    co_return std::nullopt;
}

QCoro::Task<std::optional<Json>> scenesVia(platform::Router* router, common::Draft draft) {
    const platform::Location location = platform::Location::of({QStringLiteral("scenes")});
    std::any extra(std::move(draft));
    const std::any result = co_await platform::pushForResult(*router, location, std::move(extra));
    if (const Json* out = std::any_cast<Json>(&result)) co_return *out;
    co_return std::nullopt;
}

QCoro::Task<> saveVia(platform::Router* router, common::Draft draft) {
    const platform::Location location = platform::Location::of({QStringLiteral("save")});
    std::any extra(std::move(draft));
    // The result is not used; waiting for it keeps the save flow open until the pushed page is
    // done.
    co_await platform::pushForResult(*router, location, std::move(extra));
}

QCoro::Task<> storeVia(platform::ProviderContainer* container, common::Draft draft,
                       std::string name) {
    state::PresetActions::SaveOptions options;
    options.id = draft.id();
    options.color = draft.color();
    options.icon = draft.icon();
    Json definition = draft.definition();
    co_await quill::run::savePresetAndReschedule(*container, std::move(definition), std::move(name),
                                                 std::move(options));
    // Runs after the preset has been saved, so a save that throws does not mark the setup step.
    co_await container->read(state::settingsProvider.notifier()).markSetup("period");
}

}  // namespace

QWidget* editorScreen(const platform::ScreenContext& ctx) {
    // The draft travels as the route's extra value. A location opened without one, or with a value
    // of another type, has nothing to edit.
    const common::Draft* draft = std::any_cast<common::Draft>(&ctx.match.extra);
    if (!draft) return nullptr;  // the not-found page
    platform::Router* router = &ctx.router;
    platform::ProviderContainer* container = &ctx.container;
    EditorHooks hooks;
    // The hooks keep plain pointers to the router and the container, so both must outlive the
    // screen and any flow it has started.
    hooks.textMode = [router](common::Draft d) { return textModeVia(router, std::move(d)); };
    hooks.scenes = [router](common::Draft d) { return scenesVia(router, std::move(d)); };
    hooks.saveNew = [router](common::Draft d) { return saveVia(router, std::move(d)); };
    hooks.store = [container](common::Draft d, std::string name) {
        return storeVia(container, std::move(d), std::move(name));
    };
    hooks.leave = [router] { router->pop(); };
    hooks.presetCard = ctx.container.read(presetCardPartsProvider);
    auto* screen =
        new EditorScreen(*draft, std::move(hooks), ctx.container.read(l10n::textsProvider));
    common::Navigation navigation =
        common::routerNavigation(*router, std::make_shared<QPointer<QWidget>>(screen));
    QPointer<EditorScreen> guard(screen);
    // Start from the current draft through the shared start flow.
    auto startHook = [guard, container, navigation](common::Draft d) {
        if (!guard) return;
        common::launch(guard, run::startSession(guard, *container, navigation, d.definition(),
                                                d.name(), d.id()));
    };
    // Set after construction because the hook needs the finished screen, both for its weak guard
    // and for the navigation built on it.
    screen->setStartHook(startHook);
    // Watching the texts calls setTexts again when they change, which rebuilds the body in the new
    // language while m_state keeps the draft and its edits.
    platform::Consumer::attach(ctx.container, screen, [screen](platform::Ref& ref) {
        screen->setTexts(ref.watch(l10n::textsProvider));
    });
    return screen;
}

}  // namespace quill::features::editor
