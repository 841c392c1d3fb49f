/*
 * Runs the assistant's three requests: a preset from a description, topics from a syllabus, and
 * ideas for the coach card. Both sheets go through AskSheet::ask, which marks the sheet busy,
 * awaits the subclass's answer and turns whatever that throws into a toast; CoachCard::ask follows
 * the same pattern for itself. These coroutines can outlive their widget, so each holds a QPointer
 * to it and tests that after a wait before touching members again. What is needed past that point
 * is copied into locals first.
 */
#include "features/assistant/assistant_sheets.h"

#include "cloud/account_notifier.h"
#include "cloud/ai_help.h"
#include "cloud/api_errors.h"
#include "cloud/sync_notifier.h"
#include "engine/expand.h"
#include "engine/types.h"
#include "exams/exam_plan_notifier.h"
#include "features/common/age_gate.h"
#include "features/common/cloud_failure.h"
#include "features/common/draft.h"
#include "l10n/texts_entry.h"
#include "theme/tokens.h"
#include "ui/banners.h"
#include "ui/buttons.h"
#include "ui/focus_icons.h"
#include "ui/input.h"
#include "ui/label.h"
#include "ui/layout_builder.h"
#include "ui/toast.h"

#include <QVBoxLayout>

#include <set>

namespace quill::features::assistant {

namespace {

namespace type = theme::FocusType;
using theme::Palette;

// The widget has no parent yet; the layout it is put into takes it over.
ui::KitLabel* caption(const QString& text) {
    return new ui::KitLabel(text, type::caption(), &Palette::inkSoft);
}

}  // namespace

const platform::Provider<bool> aiOnProvider{[](platform::Ref& ref) {
                                                // Watching, rather than reading, makes the value
                                                // follow later sign-ins, sign-outs and account
                                                // changes. With no account the answer is false.
                                                const auto& account =
                                                    ref.watch(cloud::accountProvider);
                                                return account.has_value() && account->ai;
                                            },
                                            {.name = "aiOnProvider"}};

bool enoughText(const QString& text) {
    // Outer spaces do not count: "  ab " trims to 2 characters and is refused, "abc" passes.
    return text.trimmed().size() >= 3;
}

std::vector<quill::exams::Topic> mergedTopics(const std::vector<quill::exams::Topic>& current,
                                              const std::vector<quill::exams::Topic>& answered) {
    // Holds the names of `current` only and is not extended in the loop below. With Algebra
    // present, an answer of algebra, Limits, Limits gives Algebra, Limits, Limits.
    std::set<QString> known;
    for (const quill::exams::Topic& topic : current)
        known.insert(QString::fromStdString(topic.name).toLower());
    std::vector<quill::exams::Topic> out = current;
    for (const quill::exams::Topic& topic : answered) {
        if (known.count(QString::fromStdString(topic.name).toLower())) continue;
        // Only the name is taken from the answer; a new topic starts at the middle setting `okay`,
        // whatever the answer carried.
        out.push_back(quill::exams::Topic{topic.name, quill::exams::Confidence::okay});
    }
    return out;
}

// ---- Asking ----

AskSheet::AskSheet(platform::ProviderContainer& container, ui::SheetHandle handle, Look look,
                   QWidget* parent)
    : QWidget(parent),
      m_container(container),
      m_handle(std::move(handle)),
      m_look(std::move(look)),
      m_inSheet(m_handle.sheet() != nullptr) {
    // The handler runs follow(), which uses m_button, so the first explicit follow() comes only
    // after both widgets exist.
    m_field = new ui::FocusInput({.hint = m_look.hint, .autofocus = true, .lines = m_look.lines},
                                 [this](const QString&) { follow(); });
    m_button = new ui::PrimaryButton(m_look.idle, {}, ui::FocusIcons::check);
    auto* column = ui::columnLayout(this);
    column->addWidget(new ui::Gap({new ui::SheetTitle(m_look.title, m_look.subtitle), m_field,
                                   caption(m_look.privacy), m_button},
                                  16));
    follow();
}

// Derives the button's label and handler from m_busy and the typed text. It has to run after
// either changes: the field calls it on edits, ask() around the request.
void AskSheet::follow() {
    m_button->setLabel(m_busy ? m_look.working : m_look.idle);
    if (!m_busy && enoughText(m_field->text())) {
        m_button->setOnTap([this] { common::launch(this, ask()); });
    } else {
        // An empty handler is what stops a second request while one is running or the text is too
        // short.
        m_button->setOnTap({});
    }
}

QCoro::Task<> AskSheet::ask() {
    // The caller may close the sheet during any co_await below, which would leave `this` dangling;
    // the QPointer turns null instead.
    QPointer<AskSheet> self(this);
    const QPointer<QWidget> context(this);
    const bool allowed = co_await common::passAgeGate(context, m_container);
    if (!self || !allowed) co_return;
    m_busy = true;
    follow();
    // Read after the gate, so the text sent is what the field holds once the gate has been passed.
    const QString text = m_field->text().trimmed();
    try {
        co_await answer(text);
    } catch (...) {
        // The failure may arrive after the sheet was deleted, and then m_container must not be
        // read and there is nowhere to show a toast.
        if (self) {
            const auto texts = m_container.read(l10n::textsProvider);
            common::showCloudFailure(self, std::current_exception(), *texts,
                                     texts->aiCouldNotReach());
        }
    }
    // Reached after success, failure and an early return of answer() alike, so the button comes
    // back in each case while the sheet exists.
    if (!self) co_return;
    m_busy = false;
    follow();
}

bool AskSheet::closedSince(const QPointer<AskSheet>& sheet) {
    if (!sheet) return true;
    // Outside a sheet there is no panel to inspect, so a living widget counts as open.
    if (!sheet->m_inSheet) return false;
    const QWidget* panel = sheet->m_handle.sheet();
    // A closing panel still exists while it slides away, so the pointer test alone would let a
    // late answer through; the property covers that interval.
    return !panel || panel->property("quillSheetClosing").toBool();
}

// ---- Describe ----

DescribeSheet::DescribeSheet(platform::ProviderContainer& container,
                             const l10n::AppLocalizations& texts, common::Navigation navigation,
                             ui::SheetHandle handle, QWidget* parent)
    : AskSheet(container, std::move(handle),
               {.hint = texts.aiDescribeHint(),
                .lines = 3,
                .title = texts.aiDescribeIt(),
                .subtitle = texts.aiDescribeSubtitle(),
                .privacy = texts.aiPrivacyDescribe(),
                .idle = texts.aiMakePreset(),
                .working = texts.aiMaking()},
               parent),
      m_navigation(std::move(navigation)) {}

QCoro::Task<> DescribeSheet::answer(QString text) {
    QPointer<DescribeSheet> self(this);
    // Copied because it is used after dismiss(), when the sheet and its m_navigation may already
    // be gone.
    const common::Navigation navigation = m_navigation;
    const cloud::AiHelp ai = m_container.read(cloud::aiHelpProvider);
    const Json preset = co_await ai.describe(text);
    if (closedSince(self.data())) co_return;
    // The answered document is outside input: the engine reads it before the editor
    // shows it, and a document it refuses shows its message.
    try {
        // Called only for its check: the result is dropped and a refusal arrives as SeqError.
        engine::expand(preset);
    } catch (const engine::SeqError& refused) {
        // Handled here instead of in ask(), which would not show the engine's own message. The
        // sheet stays open, so the typed description can be changed and sent again.
        ui::showErrorToast(self, QString::fromStdString(refused.message()));
        co_return;
    }
    // From here on only locals are used, since the sheet may be deleted at any later wait.
    m_handle.dismiss();
    const auto name = preset.find("name");
    if (name == preset.end() || !name->is_string())
        throw cloud::BadReplyError("the preset has no name");
    // The absent id marks a draft that does not come from a stored preset.
    common::Draft draft(std::nullopt, name->get<std::string>(), makeJson(Json(preset)), "lamp",
                        "none");
    // With pushForResult the coroutine, and so ask(), stays suspended until the pushed route
    // completes; otherwise the route is pushed without waiting.
    if (navigation.pushForResult) {
        const QString location = QStringLiteral("/edit");
        std::any extra = std::move(draft);
        co_await navigation.pushForResult(location, std::move(extra));
    } else {
        navigation.pushWith(QStringLiteral("/edit"), std::move(draft));
    }
}

void showDescribeSheet(QWidget* context, platform::ProviderContainer& container,
                       common::Navigation navigation) {
    // The builder captures a pointer to the container, not a copy, so the container has to outlive
    // the sheet.
    platform::ProviderContainer* c = &container;
    // The sheet speaks the language on screen.
    const auto texts = container.read(l10n::textsProvider);
    ui::showFocusSheetAny(context,
                          [c, texts, navigation](const ui::SheetHandle& handle) -> QWidget* {
                              return new DescribeSheet(*c, *texts, navigation, handle);
                          },
                          {});
}

// ---- Syllabus ----

SyllabusSheet::SyllabusSheet(platform::ProviderContainer& container,
                             std::shared_ptr<const l10n::AppLocalizations> texts,
                             quill::exams::Exam exam, ui::SheetHandle handle, QWidget* parent)
    : AskSheet(container, std::move(handle),
               {.hint = texts->aiSyllabusHint(),
                .lines = 8,
                .title = texts->aiPasteSyllabus(),
                .subtitle = texts->aiSyllabusSubtitle(QString::fromStdString(exam.subject)),
                .privacy = texts->aiPrivacySyllabus(),
                .idle = texts->aiFindTopics(),
                .working = texts->aiReading()},
               parent),
      m_texts(std::move(texts)),
      m_exam(std::move(exam)) {}

QCoro::Task<> SyllabusSheet::answer(QString text) {
    QPointer<SyllabusSheet> self(this);
    const quill::exams::Exam exam = m_exam;
    // Refers to the container itself, not to the member, so it stays usable if the sheet is
    // deleted during a wait.
    platform::ProviderContainer& container = m_container;
    const cloud::AiHelp ai = container.read(cloud::aiHelpProvider);
    const std::vector<quill::exams::Topic> answered = co_await ai.syllabus(text, exam.date);
    // A sheet closed while the assistant read stores nothing.
    if (closedSince(self.data())) co_return;
    const std::vector<quill::exams::Topic> topics = mergedTopics(exam.topics, answered);
    // Never negative, because mergedTopics keeps all existing topics: 4 topics plus 6 answered, 1
    // of them known, gives 9 - 4 = 5.
    const int added = static_cast<int>(topics.size() - exam.topics.size());
    quill::exams::Exam next = exam.copyWith(std::nullopt, std::nullopt, topics);
    // Saving is awaited before the toast, so a failed save goes to ask() and no success is
    // announced. Closing the sheet during this wait does not undo the save.
    co_await container.read(quill::exams::examPlanProvider.notifier()).saveExam(std::move(next));
    if (!self) co_return;
    // Shown before dismiss() because the toast uses the sheet as its context.
    ui::showToast(self, m_texts->aiTopicsAdded(added), {}, false, ui::FocusIcons::check);
    m_handle.dismiss();
}

void showSyllabusSheet(QWidget* context, platform::ProviderContainer& container,
                       quill::exams::Exam exam) {
    // Captured by pointer, so the container must outlive the sheet; `texts` is shared and `exam`
    // copied into the builder.
    platform::ProviderContainer* c = &container;
    // The sheet speaks the language on screen.
    const auto texts = container.read(l10n::textsProvider);
    ui::showFocusSheetAny(context,
                          [c, texts, exam](const ui::SheetHandle& handle) -> QWidget* {
                              return new SyllabusSheet(*c, texts, exam, handle);
                          },
                          {});
}

// ---- Coach ----

CoachCard::CoachCard(platform::ProviderContainer& container,
                     std::shared_ptr<const l10n::AppLocalizations> texts, QWidget* parent)
    : ui::FocusCard({}, 10, 16, parent), m_container(container), m_texts(std::move(texts)) {
    addChild(new ui::KitLabel(m_texts->aiCoachTitle(), type::title(), &Palette::ink));
    render();
}

// Rebuilds everything below the title from m_busy and m_ideas. An unset m_ideas shows the button,
// an empty list the note, and a filled list one label per idea.
void CoachCard::render() {
    const auto& texts = m_texts;
    if (m_body) {
        m_body->hide();
        // Deletion is deferred because render() can be reached from a tap on the button inside
        // this body. Hiding it first keeps old and new from showing together.
        m_body->deleteLater();
    }
    // The old button goes with the old body, so the pointer is cleared; it stays null once ideas
    // have arrived.
    m_button = nullptr;
    QList<QWidget*> parts;
    if (!m_ideas) {
        m_button = new ui::SecondaryButton(m_busy ? texts->aiThinking() : texts->aiGetIdeas());
        if (!m_busy) m_button->setOnTap([this] { common::launch(this, ask()); });
        parts << new ui::KitLabel(texts->aiCoachIntro(), type::body(), &Palette::inkSoft)
              << caption(texts->aiPrivacyCoach()) << ui::row({m_button}, {.stretchAtEnd = true});
    } else if (m_ideas->isEmpty()) {
        parts << new ui::EmptyNote(ui::FocusIcons::bars, std::nullopt, texts->aiCoachEmpty());
    } else {
        for (const QString& idea : *m_ideas)
            parts << new ui::KitLabel(idea, type::body(), &Palette::ink);
    }
    m_body = ui::column(parts, {.spacing = 10});
    addChild(m_body);
}

QCoro::Task<> CoachCard::ask() {
    QPointer<CoachCard> self(this);
    platform::ProviderContainer& container = m_container;
    const QPointer<QWidget> context(this);
    const bool allowed = co_await common::passAgeGate(context, container);
    if (!self || !allowed) co_return;
    m_busy = true;
    render();
    try {
        // The server sees the latest sessions first; the sync keeps its own failures.
        try {
            // A failed sync is swallowed by the inner catch, so the ideas are still requested.
            co_await container.read(cloud::syncProvider.notifier()).syncNow();
        } catch (...) {
        }
        const cloud::AiHelp ai = container.read(cloud::aiHelpProvider);
        const std::vector<QString> ideas = co_await ai.coach();
        // Set only on success: after a failure it keeps its value, so a first attempt that fails
        // brings the button back.
        if (self) self->m_ideas = QStringList(ideas.begin(), ideas.end());
    } catch (...) {
        if (self) {
            const auto texts = container.read(l10n::textsProvider);
            common::showCloudFailure(self, std::current_exception(), *texts,
                                     texts->aiCouldNotReach());
        }
    }
    if (!self) co_return;
    m_busy = false;
    render();
}

}  // namespace quill::features::assistant
