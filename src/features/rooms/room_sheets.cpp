/*
 * Builds the sheets that share a room's link and that report something in a room. The openers end
 * in showFocusSheetAny, and their builder lambdas own copies of the strings and lists they need,
 * because buttons use these after the opening call has returned. A report starts with the pressed
 * pill, whose key choose() stores, and goes on through send(), which turns the key into a request
 * with reportFor(). Success sets m_sent and rebuilds the sheet as a thank-you; failure keeps the
 * form and the choice for another try.
 */
#include "features/rooms/room_sheets.h"

#include "cloud/room_code.h"
#include "features/common/screen_actions.h"
#include "l10n/texts_entry.h"
#include "platform/attempt.h"
#include "theme/tokens.h"
#include "ui/buttons.h"
#include "ui/choice.h"
#include "ui/flow_layout.h"
#include "ui/label.h"
#include "ui/layout_builder.h"
#include "ui/share_qr.h"
#include "ui/toast.h"

#include <QClipboard>
#include <QGuiApplication>
#include <QHBoxLayout>
#include <QPointer>
#include <QVBoxLayout>

namespace quill::features::rooms {

namespace {

namespace type = theme::FocusType;
using theme::Palette;

constexpr int kQrSize = 200;

}  // namespace

QWidget* showLinkSheet(QWidget* context, std::shared_ptr<const l10n::AppLocalizations> texts,
                       const QString& link,
                       std::function<QWidget*(const l10n::AppLocalizations&)> title) {
    return ui::showFocusSheetAny(
        context,
        [texts, link, title](const ui::SheetHandle& handle) -> QWidget* {
            auto* copy = new ui::PrimaryButton(
                texts->roomsCopyLink(),
                [handle, link] {
                    // Without a clipboard nothing is copied, yet the sheet still closes.
                    if (QClipboard* clipboard = QGuiApplication::clipboard())
                        clipboard->setText(link);
                    handle.dismiss();
                },
                ui::FocusIcons::share);
            auto* qr = new QWidget();
            // Equal stretches on both sides centre the image in the row.
            auto* row = ui::rowLayout(qr, ui::kStyleSpacing);
            row->addStretch(1);
            row->addWidget(new ui::ShareQr(link, texts->accountQrLabel(), kQrSize));
            row->addStretch(1);
            return new ui::Gap({title(*texts), qr, copy}, 16);
        },
        {});
}

QWidget* showInviteSheet(QWidget* context, std::shared_ptr<const l10n::AppLocalizations> texts,
                         const cloud::Room& room) {
    const QString name = QString::fromStdString(room.name);
    const QString code = cloud::showCode(QString::fromStdString(room.code));
    // The link is the room's url as it stands; only the code in the text goes through showCode.
    return showLinkSheet(context, std::move(texts), QString::fromStdString(room.url),
                         [name, code](const l10n::AppLocalizations& texts) -> QWidget* {
                             return new ui::SheetTitle(texts.roomsInviteTitle(name),
                                                       texts.roomsInviteBody(code));
                         });
}

std::vector<std::pair<std::string, QString>> reportChoices(
    const l10n::AppLocalizations& texts, const std::vector<cloud::RoomMember>& members) {
    std::vector<std::pair<std::string, QString>> choices = {{"room", texts.roomsReportRoomName()}};
    for (const cloud::RoomMember& member : members) {
        // Users are not offered themselves. With the user, Bo and Cy in the room, the keys are
        // "room", Bo's id, Cy's id and "other".
        if (member.you) continue;
        choices.emplace_back(
            member.id, texts.roomsReportMemberName(QString::fromStdString(member.displayName)));
    }
    choices.emplace_back("other", texts.roomsReportOther());
    return choices;
}

cloud::RoomReport reportFor(const std::string& choice) {
    // The two fixed keys are tested first; any other string is taken for a member's id.
    if (choice == "room") return {"room-name", std::nullopt};
    if (choice == "other") return {"other", std::nullopt};
    return {"display-name", choice};
}

ReportRoomSheet::ReportRoomSheet(platform::ProviderContainer& container, QString code,
                                 std::vector<cloud::RoomMember> members, ui::SheetHandle handle,
                                 QWidget* parent)
    : QWidget(parent),
      m_container(container),
      m_code(std::move(code)),
      m_members(std::move(members)),
      m_handle(std::move(handle)) {
    // rebuild() adds the body through layout(), so the layout has to exist before it runs.
    ui::columnLayout(this, ui::kStyleSpacing);
    rebuild();
}

// Marks the existing pills by the key rebuild() stored on each, so the pressed pill is not
// replaced while its press is being handled. A key that no pill carries leaves them all
// unselected.
void ReportRoomSheet::choose(const std::string& key) {
    m_chosen = key;
    for (int i = 0; i < m_pills.size(); ++i) {
        m_pills[i]->setSelected(m_pills[i]->property("key").toString().toStdString() == key);
    }
}

// Runs one report at a time and none after a success. The locals live in the coroutine's frame, so
// the request can refer to them while it waits, even if the sheet is gone by then.
QCoro::Task<> ReportRoomSheet::send() {
    if (m_sending || m_sent) co_return;
    QPointer<ReportRoomSheet> self(this);
    m_sending = true;
    if (m_send) m_send->setEnabled(false);
    const cloud::RoomsApi api = m_container.read(cloud::roomsApiProvider);
    const QString code = m_code;
    // The pills stay usable during the wait, so the choice is copied here and a later press does
    // not alter this report.
    const std::string chosen = m_chosen;
    const platform::Attempt<> sent = co_await platform::attempt([&] {
        cloud::RoomReport report = reportFor(chosen);
        return api.report(code, std::move(report));
    });
    // The sheet may have been destroyed during the wait, so this check comes before any member is
    // touched.
    if (!self) co_return;
    m_sending = false;
    if (sent.failure) {
        ui::showErrorToast(this, cloud::roomsErrorText(sent.failure));
        // m_sending is already false here, so the next press sends again, with whatever choice is
        // marked by then.
        if (m_send) m_send->setEnabled(true);
        co_return;
    }
    m_sent = true;
    rebuild();
}

void ReportRoomSheet::rebuild() {
    const auto texts = m_container.read(l10n::textsProvider);
    if (m_body) {
        // Hidden at once so that the old and new bodies never show together. deleteLater() puts
        // off the destruction until control is back in the event loop, as a handler of the old
        // body may still be running.
        m_body->hide();
        m_body->deleteLater();
    }
    // These point into the old body and would dangle; after a success they stay empty, which is
    // why send() tests m_send.
    m_pills.clear();
    m_send = nullptr;
    if (m_sent) {
        const ui::SheetHandle handle = m_handle;
        m_body = new ui::Gap(
            {new ui::SheetTitle(texts->roomsThanks(), texts->roomsThanksBody()),
             new ui::PrimaryButton(texts->commonDone(), [handle] { handle.dismiss(); })},
            16);
    } else {
        auto* choices = new QWidget();
        auto* flow = new ui::FlowLayout(8, 8, false, choices);
        for (const auto& [key, label] : reportChoices(*texts, m_members)) {
            // The press needs its own copy of the key, because the list of choices is gone once
            // the loop ends.
            auto* pill = new ui::Pill(label, key == m_chosen, [this, key = key] { choose(key); });
            pill->setProperty("key", QString::fromStdString(key));
            m_pills.push_back(pill);
            flow->addWidget(pill);
        }
        m_send = new ui::PrimaryButton(
            texts->roomsSendReport(), [this] { common::launch(this, send()); },
            ui::FocusIcons::flag);
        m_body =
            new ui::Gap({new ui::SheetTitle(texts->roomsWhatIsWrong(), texts->roomsReportGoesTo()),
                         choices, m_send},
                        16);
    }
    layout()->addWidget(m_body);
}

// The sheet lists the members as they were when it opened. The container is held by reference and
// must outlive the sheet.
QWidget* showReportSheet(QWidget* context, platform::ProviderContainer& container,
                         const cloud::Room& room) {
    const QString code = QString::fromStdString(room.code);
    const std::vector<cloud::RoomMember> members = room.members;
    return ui::showFocusSheetAny(
        context,
        [&container, code, members](const ui::SheetHandle& handle) -> QWidget* {
            return new ReportRoomSheet(container, code, members, handle);
        },
        {});
}

}  // namespace quill::features::rooms
