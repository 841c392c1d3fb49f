/*
 * Shows the set-up progress twice, as a card that can be hidden and as a full screen, and leads
 * from an open step to the place where it gets done. Both widgets work the same way: a Consumer
 * callback watches the texts and the progress, empties the layout and builds the content anew, so
 * no row is ever updated in place. Button pointers kept in members belong to the current build and
 * are reset at the start of each run. A tap on a step goes through goToStep(), which picks the
 * route from the stored presets at that moment. No step is marked done here; the one thing stored
 * is the hidden flag.
 */
#include "features/onboarding/setup_checklist.h"

#include "cloud/account_server.h"
#include "features/common/draft.h"
#include "features/common/layout_helpers.h"
#include "features/common/page_column.h"
#include "features/common/shared_views.h"
#include "features/onboarding/setup_marks.h"
#include "l10n/texts_entry.h"
#include "platform/location.h"
#include "platform/router.h"
#include "state/app_state.h"
#include "state/settings_notifier.h"
#include "theme/focus_context.h"
#include "theme/tokens.h"
#include "ui/accessibility.h"
#include "ui/buttons.h"
#include "ui/choice.h"
#include "ui/flow_layout.h"
#include "ui/focus_icons.h"
#include "ui/label.h"
#include "ui/layout_builder.h"
#include "ui/rows.h"
#include "ui/toast.h"

#include <QPainter>
#include <QPointer>
#include <QVBoxLayout>

#include <algorithm>

namespace quill::features::onboarding {

namespace {

// The progress bar: an 8 px track with the done share filled.
class ProgressBar : public QWidget {
public:
    // Dividing by 100.0 keeps the fraction: 38 becomes 0.38, where whole-number division would
    // give 0. The clamp keeps the fill inside the track for a percentage outside 0 to 100.
    explicit ProgressBar(int percent) : m_share(std::clamp(percent / 100.0, 0.0, 1.0)) {
        setFixedHeight(8);
        // The bar stays silent for assistive technology because titleOf() puts the same progress
        // into words beside it.
        ui::hideFromAccessibility(this);
    }

protected:
    void paintEvent(QPaintEvent*) override {
        QPainter p(this);
        p.setRenderHint(QPainter::Antialiasing);
        // Colours are looked up at each paint and not stored, so a repaint is enough to follow a
        // change of palette.
        const auto& c = theme::FocusContext::c(this);
        p.setPen(Qt::NoPen);
        p.setBrush(c.sunken);
        p.drawRoundedRect(QRectF(rect()), 4, 4);
        p.setBrush(c.focus);
        // Painted over the full track, from the left edge: at 38 percent a bar 200 px wide is
        // filled for 76 px.
        p.drawRoundedRect(QRectF(0, 0, width() * m_share, height()), 4, 4);
    }

private:
    double m_share;
};

// Shared by the card and the screen, so both word the progress alike. The percentage text is used
// up to seven steps, which is 88 percent; the eighth switches to the closing text.
QString titleOf(const SetupProgress& progress, const l10n::AppLocalizations& texts) {
    return progress.complete() ? texts.setupAllDone() : texts.setupPercent(progress.percent());
}

// A step title struck through (done steps).
class StruckTitle : public ui::KitLabel {
public:
    explicit StruckTitle(const QString& text)
        : ui::KitLabel(text, theme::FocusType::bodyStrong(), &theme::Palette::inkSoft) {}

protected:
    void paintEvent(QPaintEvent* event) override {
        // The label paints first, so the line lies over the letters and not under them.
        ui::KitLabel::paintEvent(event);
        QPainter p(this);
        p.setPen(QPen(theme::FocusContext::c(this).inkSoft, 1.5));
        const QFontMetricsF metrics(theme::FocusType::bodyStrong().font());
        // The line is as long as the text, not the label: 120 px of text in a label stretched to
        // 300 px gets a 120 px line. A label narrower than its text limits the line to its own
        // width.
        const double w = std::min<double>(width(), metrics.horizontalAdvance(text()));
        // Half the height of one text line plus 1 px, measured from the top: a line height of 20
        // puts the stroke at 11. A lower label uses its own height instead.
        const double y = std::min<double>(height(), metrics.height()) / 2.0 + 1;
        p.drawLine(QPointF(0, y), QPointF(w, y));
    }
};

}  // namespace

// Both functions hold a reference to the router, so it must outlive the returned object and every
// widget that keeps a copy.
ChecklistNavigation routerChecklistNavigation(platform::Router& router) {
    ChecklistNavigation nav;
    nav.go = [&router](const QString& l) { router.go(l); };
    nav.push = [&router](const QString& l, std::any extra) { router.push(l, std::move(extra)); };
    return nav;
}

QString setupStepTitle(SetupStep step, const l10n::AppLocalizations& t) {
    // Every enum value has a case and there is no default, which lets a compiler warn when a new
    // step lacks a title. The empty string after the switch is reached only by a value outside the
    // enum.
    switch (step) {
        case SetupStep::session:
            return t.setupSessionTitle();
        case SetupStep::period:
            return t.setupPeriodTitle();
        case SetupStep::task:
            return t.setupTaskTitle();
        case SetupStep::plan:
            return t.setupPlanTitle();
        case SetupStep::alarms:
            return t.setupAlarmsTitle();
        case SetupStep::scene:
            return t.setupSceneTitle();
        case SetupStep::backup:
            return t.setupBackupTitle();
        case SetupStep::together:
            return t.setupTogetherTitle();
    }
    return {};
}

// SetupScreen asks for this text only for steps it gives a button. Done steps show the title
// alone, and backup without an account server shows another text.
QString setupStepBody(SetupStep step, const l10n::AppLocalizations& t) {
    switch (step) {
        case SetupStep::session:
            return t.setupSessionBody();
        case SetupStep::period:
            return t.setupPeriodBody();
        case SetupStep::task:
            return t.setupTaskBody();
        case SetupStep::plan:
            return t.setupPlanBody();
        case SetupStep::alarms:
            return t.setupAlarmsBody();
        case SetupStep::scene:
            return t.setupSceneBody();
        case SetupStep::backup:
            return t.setupBackupBody();
        case SetupStep::together:
            return t.setupTogetherBody();
    }
    return {};
}

// Two passes over kSetupSteps keep the fixed order within each group. With session and plan done
// the result is period, task, alarms, scene, backup, together, session, plan. It always holds all
// eight steps.
std::vector<SetupStep> checklistOrder(const SetupProgress& progress) {
    std::vector<SetupStep> out;
    for (SetupStep s : kSetupSteps)
        if (!progress.isDone(s)) out.push_back(s);
    for (SetupStep s : kSetupSteps)
        if (progress.isDone(s)) out.push_back(s);
    return out;
}

void goToStep(platform::ProviderContainer& container, const ChecklistNavigation& nav,
              SetupStep step) {
    // Stays empty while the presets are loading, after a failed load, and for a null or empty
    // list. The steps that need a preset then lead to "/techniques". The presets are read once per
    // tap, not watched, as this runs outside a Consumer callback.
    std::optional<state::StoredPreset> first;
    const auto loaded = container.read(state::presetsProvider);
    if (const auto* presets = loaded.valueOrNull()) {
        if (*presets && !(*presets)->empty()) first = (*presets)->front();
    }
    // Calling an empty std::function throws, so a navigation without go or push makes the tap do
    // nothing.
    auto go = [&](const char* l) {
        if (nav.go) nav.go(QString::fromLatin1(l));
    };
    auto push = [&](const QString& l, std::any extra = {}) {
        if (nav.push) nav.push(l, std::move(extra));
    };
    switch (step) {
        case SetupStep::session:
            go("/focus");
            break;
        case SetupStep::period:
        case SetupStep::scene:
            // Period and scene are both set in the editor, which gets a draft of the first preset
            // as the extra of the push.
            if (first)
                push(QStringLiteral("/edit"), features::common::Draft::of(*first));
            else
                push(QStringLiteral("/techniques"));
            break;
        case SetupStep::task:
            if (first)
                push(platform::Location::of({QStringLiteral("preset"),
                                             QString::fromStdString(first->id()),
                                             QStringLiteral("tasks")})
                         .toString());
            else
                push(QStringLiteral("/techniques"));
            break;
        case SetupStep::plan:
            go("/plan");
            break;
        case SetupStep::alarms:
            push(QStringLiteral("/setup/battery"));
            break;
        case SetupStep::backup:
            push(QStringLiteral("/signin"));
            break;
        case SetupStep::together:
            go("/together");
            break;
    }
}

// ---------------------------------------------------------------------------

SetupCard::SetupCard(platform::ProviderContainer& container,
                     std::function<void(const QString&)> push, QWidget* parent)
    : QWidget(parent), m_container(container), m_push(std::move(push)) {
    auto* layout = ui::columnLayout(this, ui::kStyleSpacing);
    // The callback keeps the raw layout pointer. That holds because the layout belongs to this
    // widget and m_consumer, the last member, is destroyed before the widget's base.
    m_consumer.emplace(container, [this, layout](platform::Ref& ref) {
        const auto texts = ref.watch(l10n::textsProvider);
        // All three sources and the hidden flag are watched before the early return below, so a
        // hidden card still listens and can come back when the flag is cleared.
        const bool hidden = ref.watch(state::settingsProvider.select(
            [](const state::AppSettingsPtr& s) { return s->setupHidden; }));
        const SetupProgress progress = watchSetup(ref);
        // The old content goes first, and the pointers and the caption are reset with it.
        // Otherwise they would describe widgets of an earlier build whenever this run returns
        // early or leaves a button out.
        common::clearLayout(layout);
        m_see = nullptr;
        m_hide = nullptr;
        m_caption.clear();
        setVisible(!hidden);
        if (hidden) return;
        const QString title = titleOf(progress, *texts);
        auto* card = new ui::FocusCard();
        card->addChild(
            new ui::KitLabel(title, theme::FocusType::bodyStrong(), &theme::Palette::ink));
        card->addChild(new ProgressBar(progress.percent()));
        // With three steps done the caption counts five left. Once all are done there is no
        // caption and no button to the steps, and only hiding remains.
        if (!progress.complete()) {
            m_caption = texts->setupStepsLeft(progress.left());
            card->addChild(
                new ui::KitLabel(m_caption, theme::FocusType::caption(), &theme::Palette::inkSoft));
        }
        auto* buttons = new QWidget();
        auto* flow = new ui::FlowLayout(8, 8, false, buttons);
        if (!progress.complete()) {
            m_see = new ui::SecondaryButton(texts->setupSeeSteps(), [this] {
                if (m_push) m_push(QStringLiteral("/setup-checklist"));
            });
            flow->addWidget(m_see);
        }
        platform::ProviderContainer* c = &m_container;
        m_hide = new ui::QuietButton(texts->setupHide(), [this, c] {
            QPointer<SetupCard> self(this);
            // The coroutine takes its values as parameters and captures nothing. Parameters are
            // copied into the coroutine frame, while captures would live in this temporary lambda,
            // which is gone by the time the coroutine resumes after its first wait.
            common::launch(
                this,
                [](platform::ProviderContainer* c, QPointer<SetupCard> self) -> QCoro::Task<> {
                    // Storing the flag makes the Consumer callback run again and clear the card,
                    // this button included. The code after the wait must therefore not rely on
                    // anything from the current build.
                    co_await c->read(state::settingsProvider.notifier())
                        .update([](const state::AppSettings& s) {
                            state::AppSettings next = s;
                            next.setupHidden = true;
                            return next;
                        });
                    // Null when the card was destroyed during the wait. The flag is stored by
                    // then; only the toast is dropped.
                    if (!self) co_return;
                    // The card itself is hidden now: the toast goes to the window's host.
                    ui::showToast(self->window(), c->read(l10n::textsProvider)->setupHiddenNote(),
                                  std::nullopt, false, ui::FocusIcons::check);
                }(c, self));
        });
        flow->addWidget(m_hide);
        card->addChild(buttons);
        layout->addWidget(card);
    });
}

SetupCard::~SetupCard() = default;

// ---------------------------------------------------------------------------

SetupScreen::SetupScreen(platform::ProviderContainer& container, ChecklistNavigation nav,
                         std::function<void()> onBack, QWidget* parent)
    : QWidget(parent), m_container(container), m_nav(std::move(nav)) {
    QWidget* host = common::hostIn(this);
    QLayout* hostLayout = host->layout();
    // onBack is captured by value because every rebuild hands it to a new top bar, long after the
    // constructor has returned.
    m_consumer.emplace(container, [this, hostLayout, onBack](platform::Ref& ref) {
        const auto texts = ref.watch(l10n::textsProvider);
        const SetupProgress progress = watchSetup(ref);
        const bool server = ref.watch(cloud::accountServerProvider);
        common::clearLayout(hostLayout);
        // The buttons in this map are part of the layout just cleared, so goButton() would return
        // dangling pointers without this.
        m_go.clear();
        const std::vector<SetupStep> shown = checklistOrder(progress);
        QList<QWidget*> rows;
        for (SetupStep step : shown) {
            const QString title = setupStepTitle(step, *texts);
            if (progress.isDone(step)) {
                auto* icon = new ui::FocusIcon(ui::FocusIcons::checkCircle, 24);
                icon->setColorRole(ui::kCheckMarkRole);
                // The joined text says in words what the tick and the struck title show only
                // visually.
                auto* row = new ui::ListRow({icon, new StruckTitle(title)}, {}, std::nullopt,
                                            title + QStringLiteral(", ") + texts->setupStepDone());
                // Index 1 is the text between icon and button. It takes the spare width, which
                // lines up the row ends.
                row->row()->setStretch(1, 1);
                rows.push_back(row);
            } else if (step == SetupStep::backup && !server) {
                // Nothing to sign in to in this build: the step says so and leads nowhere.
                auto* row = new ui::ListRow(
                    {new EmptyRing(24), new ui::TextCol(title, texts->cloudNoServer())});
                row->row()->setStretch(1, 1);
                rows.push_back(row);
            } else {
                auto* icon = new EmptyRing(24);
                // The step is copied into the handler since the loop variable changes. The
                // container and navigation are reached through the screen, which owns the button.
                auto* go = new ui::QuietButton(
                    texts->setupGo(), [this, step] { goToStep(m_container, m_nav, step); });
                // Only this branch fills the map, so a step that is done, or backup without a
                // server, has no entry.
                m_go[step] = go;
                auto* row = new ui::ListRow(
                    {icon, new ui::TextCol(title, setupStepBody(step, *texts)), go});
                row->row()->setStretch(1, 1);
                rows.push_back(row);
            }
        }
        hostLayout->addWidget(new common::ScreenWithFooter(
            new ui::TopBar(texts->setupTitle(), {}, onBack),
            {common::pageColumn(
                {new ui::KitLabel(texts->setupIntro(), theme::FocusType::body(),
                                  &theme::Palette::inkSoft),
                 new ui::KitLabel(titleOf(progress, *texts), theme::FocusType::bodyStrong(),
                                  &theme::Palette::ink),
                 new ProgressBar(progress.percent()), new ui::ListGroup(rows)},
                12)}));
    });
}

SetupScreen::~SetupScreen() = default;

// Null for a step without a button. A returned pointer is good only until the next rebuild, so
// callers should ask again instead of keeping it.
ui::QuietButton* SetupScreen::goButton(SetupStep step) const {
    const auto it = m_go.find(step);
    return it == m_go.end() ? nullptr : it->second;
}

QWidget* setupScreen(const platform::ScreenContext& ctx) {
    // The back handler keeps a pointer to the router and not the context, whose reference need not
    // last beyond this call. The widget is returned without a parent, so the caller has to take it
    // over.
    platform::Router* router = &ctx.router;
    return new SetupScreen(ctx.container, routerChecklistNavigation(ctx.router),
                           [router] { router->pop(); });
}

}  // namespace quill::features::onboarding
