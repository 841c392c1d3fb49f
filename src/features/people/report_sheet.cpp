/*
 * Builds the report form, sends it, then swaps it for a thank-you in the same sheet.
 * showReportSheet() opens it only when there is an account. The constructor draws the form through
 * renderChoosing(); choose() stores a reason, and refreshButton() gives the send button its action
 * from that reason and m_sending. send() awaits the server and ends in renderSent() on success, or
 * in a toast with the form still filled in on failure.
 */
#include "features/people/report_sheet.h"

#include "cloud/account_notifier.h"
#include "cloud/account_server.h"
#include "cloud/creator_actions.h"
#include "cloud/people_feed.h"
#include "features/people/people_texts.h"
#include "l10n/texts_entry.h"
#include "ui/buttons.h"
#include "ui/choice.h"
#include "ui/flow_layout.h"
#include "ui/input.h"
#include "ui/layout_builder.h"
#include "ui/toast.h"

#include <QVBoxLayout>

namespace quill::features::people {

// The order matters beyond display: renderChoosing() makes one pill per entry and choose() matches
// pills to a fresh list by index, so both calls must give the same sequence. Only the value is
// sent; the label changes with the language.
std::vector<ReportReason> reportReasons(const l10n::AppLocalizations& texts) {
    return {{"harmful", texts.reportHarmful()},
            {"spam", texts.reportSpam()},
            {"other", texts.reportOther()},
            {"impersonation", texts.reportImpersonation()},
            {"not-for-minors", texts.reportNotForMinors()}};
}

ReportSheet::ReportSheet(platform::ProviderContainer& container, std::string kind, std::string id,
                         QString name, ui::SheetHandle handle, QWidget* parent)
    : QWidget(parent),
      m_container(container),
      m_kind(std::move(kind)),
      m_id(std::move(id)),
      m_name(std::move(name)),
      m_handle(handle) {
    // The layout has to exist first, because renderChoosing() adds its body through layout().
    ui::columnLayout(this);
    renderChoosing();
}

void ReportSheet::renderChoosing() {
    const auto texts = m_container.read(l10n::textsProvider);
    const QString title = m_kind == "preset"  ? texts->reportPreset()
                          : m_kind == "group" ? texts->reportGroup()
                                              : texts->reportProfileTitle();
    auto* pills = new QWidget();
    auto* flow = new ui::FlowLayout(8, 8, false, pills);
    for (const ReportReason& reason : reportReasons(*texts)) {
        const std::string value = reason.value;
        auto* pill = new ui::Pill(reason.label, false, [this, value] { choose(value); });
        m_pills << pill;
        flow->addWidget(pill);
    }
    // The note has no limit of its own; what is sent is cut at a whole character.
    m_note = new ui::FocusInput({});
    // Created without an action; refreshButton() below supplies one once a reason is chosen.
    m_send = new ui::PrimaryButton(texts->roomsSendReport(), {}, ui::FocusIcons::flag);
    m_body = new ui::Gap({new ui::SheetTitle(title, texts->reportBody(m_name)), pills,
                          new ui::Field(texts->reportNote(), m_note), m_send},
                         12);
    layout()->addWidget(m_body);
    refreshButton();
}

void ReportSheet::renderSent() {
    const auto texts = m_container.read(l10n::textsProvider);
    // The pills, note and button live inside the old body, so their pointers are dropped before it
    // is deleted. A null m_send also makes later refreshButton() calls return early.
    m_pills.clear();
    m_note = nullptr;
    m_send = nullptr;
    if (m_body) {
        // Deletion waits for the event loop, so the old body is hidden at once to keep it from
        // showing beside the new one.
        m_body->hide();
        m_body->deleteLater();
    }
    const ui::SheetHandle handle = m_handle;
    m_body =
        new ui::Gap({new ui::SheetTitle(texts->reportSentTitle(), texts->reportSentBody()),
                     new ui::PrimaryButton(texts->commonDone(), [handle] { handle.dismiss(); })},
                    12);
    layout()->addWidget(m_body);
}

void ReportSheet::choose(const std::string& reason) {
    m_reason = reason;
    const auto reasons = reportReasons(*m_container.read(l10n::textsProvider));
    // Compares with every pill, so picking a new reason also clears the previous one.
    for (int i = 0; i < m_pills.size(); ++i) m_pills[i]->setSelected(reasons[i].value == reason);
    refreshButton();
}

void ReportSheet::refreshButton() {
    if (!m_send) return;
    m_send->setOnTap(m_reason && !m_sending
                         ? std::function<void()>([this] { common::launch(this, send()); })
                         : std::function<void()>());
}

QCoro::Task<> ReportSheet::send() {
    if (!m_reason || m_sending || m_sent) co_return;
    QPointer<ReportSheet> self(this);
    // Kept outside the object, since the sheet can be destroyed while the report is awaited and
    // members may not be touched until self is checked.
    platform::ProviderContainer* container = &m_container;
    // Set before the await, so a second call made meanwhile returns at the guard above.
    m_sending = true;
    refreshButton();
    const cloud::CreatorActions actions = container->read(cloud::creatorActionsProvider);
    try {
        // Named first: a conditional class value inside an awaited expression is not safe.
        QString note;
        if (m_note) note = m_note->text();
        co_await actions.report(m_kind, m_id, *m_reason, std::move(note));
        if (!self) co_return;
        m_sent = true;
        m_sending = false;
        renderSent();
    } catch (...) {
        const std::exception_ptr error = std::current_exception();
        if (!self) co_return;
        // m_sent stays false and the reason and note are kept, so the refreshed button can send
        // the same report again.
        m_sending = false;
        refreshButton();
        const auto texts = container->read(l10n::textsProvider);
        ui::showErrorToast(this, failureText(*texts, error));
    }
}

QWidget* showReportSheet(QWidget* context, platform::ProviderContainer& container,
                         const common::Navigation& navigation, const std::string& kind,
                         const std::string& id, const QString& name) {
    if (!container.read(cloud::accountProvider)) {
        // Without an account server there is no signing in to lead to.
        if (container.read(cloud::accountServerProvider))
            navigation.pushTo(QStringLiteral("/signin"));
        else
            ui::showToast(context, container.read(l10n::textsProvider)->cloudNoServer(),
                          std::nullopt, false, ui::FocusIcons::info);
        return nullptr;
    }
    platform::ProviderContainer* c = &container;
    // The builder captures the strings by value and the container by pointer, so the container
    // must outlive the sheet.
    return ui::showFocusSheetAny(context,
                                 [c, kind, id, name](const ui::SheetHandle& handle) -> QWidget* {
                                     return new ReportSheet(*c, kind, id, name, handle);
                                 },
                                 {});
}

}  // namespace quill::features::people
