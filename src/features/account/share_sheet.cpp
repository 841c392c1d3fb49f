/*
 * Renders one preset as a link, a QR image and two copy buttons, and keeps that view in step with
 * the stored preset, the account and the language. A consumer watches these three and calls show()
 * on a change; show() records the preset and its link in members and then replaces the whole body.
 * The copy actions read those members, so the clipboard gets what the last show() displayed. A
 * missing clipboard throws before the sheet is dismissed, which leaves the sheet open.
 */
#include "features/account/share_sheet.h"

#include "cloud/account_notifier.h"
#include "cloud/share.h"
#include "engine/text.h"
#include "features/common/screen_actions.h"
#include "l10n/texts_entry.h"
#include "state/app_state.h"
#include "theme/tokens.h"
#include "ui/buttons.h"
#include "ui/label.h"
#include "ui/layout_builder.h"
#include "ui/share_qr.h"

#include <QClipboard>
#include <QGuiApplication>
#include <QHBoxLayout>
#include <QVBoxLayout>

#include <stdexcept>

namespace quill::features::account {

namespace {

namespace type = theme::FocusType;
using theme::Palette;

constexpr int kQrSize = 144;

// A link as the sheet shows it: a word joiner after each "/" keeps the line
// breaker from ending a line there, so a long link fills its lines rather than
// leaving "/" alone on the first one. The link itself (copied, encoded) is unchanged.
QString linkLines(const QString& link) {
    // Each "/" adds one QChar, so the reserve is exact: "a/b/c" has 5 characters and 2 slashes and
    // comes out 7 long.
    QString shown;
    shown.reserve(link.size() + link.count(QLatin1Char('/')));
    for (const QChar ch : link) {
        shown.append(ch);
        if (ch == QLatin1Char('/')) shown.append(QChar(0x2060));
    }
    return shown;
}

// The caption style in a monospaced face, for links.
theme::TextStyle monoCaption() {
    theme::TextStyle style = type::caption();
    style.family = QStringLiteral("Noto Sans Mono");
    return style;
}

// Throws rather than returning quietly, so that a caller's dismiss() after it is skipped and the
// sheet does not close as if the text had been copied.
void putOnClipboard(const QString& text) {
    QClipboard* clipboard = QGuiApplication::clipboard();
    if (clipboard == nullptr) throw std::runtime_error("no clipboard");
    clipboard->setText(text);
}

}  // namespace

ShareSheet::ShareSheet(platform::ProviderContainer& container, state::StoredPreset preset,
                       ui::SheetHandle handle, QWidget* parent)
    : QWidget(parent), m_container(container), m_given(std::move(preset)), m_handle(handle) {
    // The column has to exist before the watch is set up, because show() adds the body to it.
    m_column = ui::columnLayout(this);
    m_watch.emplace(container, [this](platform::Ref& ref) {
        const auto texts = ref.watch(l10n::textsProvider);
        // The id is taken from the preset given at the start, so the sheet follows that one stored
        // entry for its whole life, edits of it included.
        const auto& stored = ref.watch(state::presetProvider(m_given.id()));
        const bool signedIn = ref.watch(cloud::accountProvider).has_value();
        // While the store is loading, or when the preset is gone, the one given.
        const bool present = stored.hasValue() && stored.value().has_value();
        show(*texts, present ? *stored.value() : m_given, signedIn);
    });
}

ShareSheet::~ShareSheet() {
    // Ends the watch while the object is still whole, so that no provider change can call show()
    // during the teardown.
    m_watch.reset();
}

void ShareSheet::show(const l10n::AppLocalizations& texts, const state::StoredPreset& preset,
                      bool signedIn) {
    // Both members are set before any widget is built: the QR image, the link text and the copy
    // actions all work from them.
    m_shown = preset;
    m_link = cloud::shareLink(preset.definition());
    // deleteLater() waits for the event loop, so the old body is hidden at once; otherwise both
    // bodies would show until then.
    if (m_body) {
        m_body->hide();
        m_body->deleteLater();
    }

    auto* qrRow = new QWidget();
    auto* row = ui::rowLayout(qrRow, 16);
    row->addWidget(new ui::ShareQr(m_link, texts.accountQrLabel(), kQrSize), 0, Qt::AlignTop);
    auto* linkText = new ui::KitLabel(linkLines(m_link), monoCaption(), &Palette::ink);
    // Limits the display alone; m_link is still copied and encoded in full.
    linkText->setMaxLines(3);
    auto* scanOrSend =
        new ui::KitLabel(texts.accountScanOrSend(), type::caption(), &Palette::inkSoft);
    auto* linkColumn = new ui::Gap({linkText, scanOrSend}, 8);
    row->addWidget(linkColumn, 1, Qt::AlignVCenter);

    QPointer<ShareSheet> self(this);
    auto* copyLink = new ui::SecondaryButton(
        texts.calendarCopy(),
        [self] {
            if (self) self->copyLink();
        },
        ui::FocusIcons::copy);
    copyLink->setExpand(true);
    auto* copyText = new ui::SecondaryButton(
        texts.accountCopyAsText(),
        [self] {
            if (self) self->copyAsText();
        },
        ui::FocusIcons::share);
    copyText->setExpand(true);
    auto* buttons = new QWidget();
    auto* buttonRow = ui::rowLayout(buttons, 12);
    buttonRow->addWidget(copyLink, 1);
    buttonRow->addWidget(copyText, 1);

    QList<QWidget*> children = {
        new ui::SheetTitle(texts.accountShareTitle(QString::fromStdString(preset.name())),
                           texts.accountShareSubtitle()),
        qrRow, buttons};
    // Signed out, the sheet shows a hint to sign in. Signed in, it shows the publish row if a
    // factory is bound; an unbound provider gives an empty std::function, which tests false, and
    // nothing is added.
    if (!signedIn) {
        children.push_back(
            new ui::KitLabel(texts.accountSignInToPublish(), type::caption(), &Palette::inkSoft));
    } else if (const auto publishRow = m_container.read(publishRowProvider)) {
        children.push_back(publishRow(m_container, preset));
    }
    m_body = new ui::Gap(children, 16);
    m_column->addWidget(m_body);
}

void ShareSheet::copyLink() {
    putOnClipboard(m_link);
    m_handle.dismiss();
}

void ShareSheet::copyAsText() {
    // Empty until the first show(), when there is no preset to write out as text.
    if (!m_shown) return;
    putOnClipboard(QString::fromStdString(engine::sequenceText(m_shown->definition())));
    m_handle.dismiss();
}

QWidget* showShareSheet(QWidget* context, platform::ProviderContainer& container,
                        const state::StoredPreset& preset) {
    // The builder keeps the container's address, so the container must outlive the sheet, while
    // the preset is captured as a copy and does not depend on the caller's reference.
    platform::ProviderContainer* c = &container;
    return ui::showFocusSheetAny(context,
                                 [c, preset](const ui::SheetHandle& handle) -> QWidget* {
                                     return new ShareSheet(*c, preset, handle);
                                 },
                                 {});
}

}  // namespace quill::features::account
