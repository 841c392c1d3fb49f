/*
 * Builds the page of one creator, with its follow button and presets, and the page listing
 * followed people and their new presets. In both screens a watch callback copies the state of the
 * providers into members and then calls render(), which builds a complete new frame and swaps it
 * for the old one. Since render() works from those members, it can also run without a provider
 * change, as follow() does to show and end its busy state. Rows and buttons copy the strings they
 * need, because the lists they were built from are replaced on the next update.
 */
#include "features/people/creator_screen.h"

#include "cloud/account_server.h"
#include "cloud/creator_actions.h"
#include "features/common/router_navigation.h"
#include "features/common/shared_views.h"
#include "features/people/people_texts.h"
#include "features/people/published_screen.h"
#include "features/people/report_sheet.h"
#include "l10n/texts_entry.h"
#include "platform/location.h"
#include "state/core_providers.h"
#include "theme/tokens.h"
#include "ui/banners.h"
#include "ui/buttons.h"
#include "ui/label.h"
#include "ui/layout_builder.h"
#include "ui/rows.h"
#include "ui/toast.h"
#include "util/epoch.h"
#include "util/format.h"

#include <QVBoxLayout>

#include <algorithm>

namespace quill::features::people {

namespace {

namespace type = theme::FocusType;
using theme::Palette;

// Puts `next` in place of the frame at the end of `root`.
void swapFrame(QVBoxLayout* root, QPointer<QWidget>& frame, QWidget* next) {
    // The guarded pointer is null on the first call, when there is no frame yet.
    if (frame) {
        frame->hide();
        // Deletion waits for the event loop because render() can be running inside a tap on a
        // button of this very frame, as with follow(). Deleting it directly would destroy the
        // button under its own handler. Hiding it first keeps the old and new frame from showing
        // together.
        frame->deleteLater();
    }
    frame = next;
    root->addWidget(next);
}

}  // namespace

// ---- CreatorScreen ----

CreatorScreen::CreatorScreen(platform::ProviderContainer& container, common::Navigation navigation,
                             std::string handle, QWidget* parent)
    : QWidget(parent),
      m_container(container),
      m_navigation(std::move(navigation)),
      m_handle(std::move(handle)) {
    // The layout must exist before the watch is set up, since the callback ends in render(), which
    // adds the frame to it.
    m_root = ui::columnLayout(this);
    m_watch.emplace(m_container, [this](platform::Ref& ref) {
        // A new language draws the page again in it.
        ref.watch(l10n::textsProvider);
        m_signedIn = cloud::watchAccount(ref).has_value();
        // Without an account server the page is never asked for.
        m_server = ref.watch(cloud::accountServerProvider);
        if (m_server) m_page = ref.watch(cloud::creatorProvider(m_handle));
        const auto& following = ref.watch(cloud::followingProvider);
        const auto* list = following.valueOrNull();
        // No value means the list is unknown, because it is loading or has failed, whereas an
        // empty list means nobody is followed. render() needs the difference: a signed-in user
        // gets no follow button until the list is known.
        m_following = list && !following.hasError()
                          ? std::optional<std::vector<cloud::CreatorRef>>(*list)
                          : std::nullopt;
        render();
    });
}

CreatorScreen::~CreatorScreen() {
    // Stops the callback before any other member or child widget is destroyed, so no late update
    // can render into a half-destroyed screen.
    m_watch.reset();
}

void CreatorScreen::render() {
    const auto texts = m_container.read(l10n::textsProvider);
    auto onBack = [this] { m_navigation.back(); };
    // The previous button leaves with the old frame, and several paths below create none, so the
    // pointer must not keep its old value.
    m_followButton = nullptr;
    // Points into m_page and is valid only during this call. A page that has a value is drawn even
    // if an error came with it; the failure block appears only when there is nothing to show.
    const cloud::Creator* creator = m_page.valueOrNull();
    if (!creator) {
        QList<QWidget*> children;
        m_shown = m_page.hasError() ? Shown::failed : Shown::loading;
        if (!m_server) {
            children << noServerBlock(*texts);
        } else if (m_shown == Shown::failed) {
            const std::string handle = m_handle;
            // Retrying drops the provider's result for this handle. The watch then picks up the
            // new state and draws the page again, so nothing is rendered from here.
            children << failedBlock(*texts, texts->creatorsProfileFailed(), [this, handle] {
                m_container.invalidate(cloud::creatorProvider(handle));
            });
        }
        swapFrame(m_root, m_frame,
                  new common::ScreenWithFooter(new ui::TopBar(std::nullopt, {}, onBack), children));
        return;
    }
    m_shown = Shown::page;
    auto* body = new QWidget();
    auto* column = new QVBoxLayout(body);
    column->setContentsMargins(20, 8, 20, 24);
    column->setSpacing(0);
    column->addWidget(
        new ui::KitLabel(QString::fromStdString(creator->name), type::titleLg(), &Palette::ink));
    column->addSpacing(2);
    column->addWidget(
        new ui::KitLabel(QStringLiteral("@") + QString::fromStdString(creator->handle) +
                             QStringLiteral(" · ") + texts->creatorsFollowers(creator->followers),
                         type::caption(), &Palette::inkSoft));
    if (!creator->bio.empty()) {
        column->addSpacing(8);
        column->addWidget(
            new ui::KitLabel(QString::fromStdString(creator->bio), type::body(), &Palette::ink));
    }

    // The follow control.
    if (!m_signedIn) {
        // Without an account the button leads to sign-in, whatever state the following list is in.
        m_followButton = new ui::SecondaryButton(
            texts->creatorsSignInToFollow(),
            [this] { m_navigation.pushTo(QStringLiteral("/signin")); }, ui::FocusIcons::account);
    } else if (m_following) {
        // People are matched by handle, not by name.
        const bool followed = std::any_of(
            m_following->begin(), m_following->end(),
            [&](const cloud::CreatorRef& ref) { return ref.handle == creator->handle; });
        // The state drawn on the button is captured, so a tap asks for the opposite of what the
        // user saw, even if m_following changes in between.
        auto tap = [this, followed] { common::launch(this, follow(!followed)); };
        if (followed) {
            // While a request is running the button gets an empty callback, so a second tap cannot
            // start another one.
            m_followButton = new ui::SecondaryButton(texts->creatorsFollowing(),
                                                     m_busy ? std::function<void()>() : tap,
                                                     ui::FocusIcons::check);
        } else {
            m_followButton =
                new ui::PrimaryButton(texts->creatorsFollow(),
                                      m_busy ? std::function<void()>() : tap, ui::FocusIcons::add);
        }
    }
    // The gap belongs to the button: with no button the presets move up instead of leaving a hole.
    if (m_followButton) {
        column->addSpacing(16);
        column->addWidget(m_followButton, 0, Qt::AlignLeft);
    }

    column->addSpacing(24);
    column->addWidget(new ui::SectionLabel(texts->creatorsPresets()));
    column->addSpacing(12);
    if (!creator->presets.empty()) {
        auto* group = new ui::ListGroup();
        for (const cloud::PublishedRef& ref : creator->presets) {
            QStringList parts;
            if (ref.description) parts << QString::fromStdString(*ref.description);
            // A preset nobody uses yet shows no count. Description and count are joined by a dot,
            // a single part stands alone, and with neither the row has no second line.
            if (ref.usedBy >= 1) parts << texts->creatorsUsedBy(ref.usedBy);
            const QString target = pageLocation("published", ref.slug);
            auto* row = new ui::NavRow(
                std::nullopt, QString::fromStdString(ref.name),
                parts.isEmpty() ? std::nullopt
                                : std::optional<QString>(parts.join(QStringLiteral(" · "))),
                std::nullopt, [this, target] { m_navigation.pushTo(target); });
            group->addRow(row);
        }
        column->addWidget(group);
    } else {
        column->addWidget(
            new ui::EmptyNote(ui::FocusIcons::timer, std::nullopt, texts->creatorsNothingYet()));
    }

    auto* reportAction =
        new ui::IconAction(ui::FocusIcons::flag, texts->reportProfileTitle(), [this] { report(); });
    swapFrame(
        m_root, m_frame,
        new common::ScreenWithFooter(new ui::TopBar(std::nullopt, {reportAction}, onBack), {body}));
}

QCoro::Task<> CreatorScreen::follow(bool follow) {
    // One request at a time. This also covers a tap that was already on its way when the button
    // was redrawn without a callback.
    if (m_busy) co_return;
    // The screen may be closed during either wait below. Everything needed afterwards is therefore
    // held in the coroutine itself, and the guarded pointer tells whether the members may still be
    // touched.
    QPointer<CreatorScreen> self(this);
    platform::ProviderContainer* container = &m_container;
    const std::string handle = m_handle;
    m_busy = true;
    // Draws the busy state before the first wait. This already replaces the frame with the tapped
    // button in it.
    render();
    try {
        const cloud::CreatorActions actions = container->read(cloud::creatorActionsProvider);
        co_await actions.follow(handle, follow);
        // Busy lasts until the list of followed people has a value as well, since that list
        // decides which button the last render() draws.
        co_await platform::awaitValue(*container, cloud::followingProvider);
    } catch (...) {
        // An error from either wait ends here and is not passed on. It becomes a toast if the
        // screen still exists.
        const std::exception_ptr error = std::current_exception();
        if (self) {
            const auto texts = container->read(l10n::textsProvider);
            ui::showErrorToast(self, failureText(*texts, error));
        }
    }
    // Reached after success and failure alike, so a failed request also frees the button again.
    if (!self) co_return;
    m_busy = false;
    render();
}

void CreatorScreen::report() {
    showReportSheet(this, m_container, m_navigation, "profile", m_handle,
                    QStringLiteral("@") + QString::fromStdString(m_handle));
}

// ---- FollowingScreen ----

FollowingScreen::FollowingScreen(platform::ProviderContainer& container,
                                 common::Navigation navigation, QWidget* parent)
    : QWidget(parent), m_container(container), m_navigation(std::move(navigation)) {
    m_root = ui::columnLayout(this);
    m_watch.emplace(m_container, [this](platform::Ref& ref) {
        ref.watch(l10n::textsProvider);
        const auto& presets = ref.watch(cloud::followFeedProvider);
        // Lists still loading become empty here, as do people with an error, and render() leaves
        // out the section of an empty list.
        m_presets =
            presets.valueOrNull() ? *presets.valueOrNull() : std::vector<cloud::PublishedRef>{};
        const auto& people = ref.watch(cloud::followingProvider);
        m_people = people.valueOrNull() && !people.hasError() ? *people.valueOrNull()
                                                              : std::vector<cloud::CreatorRef>{};
        render();
    });
}

FollowingScreen::~FollowingScreen() {
    m_watch.reset();
}

void FollowingScreen::render() {
    const auto texts = m_container.read(l10n::textsProvider);
    auto onBack = [this] { m_navigation.back(); };
    auto* body = new QWidget();
    auto* column = new QVBoxLayout(body);
    column->setContentsMargins(20, 8, 20, 24);
    column->setSpacing(0);
    if (empty()) {
        column->addSpacing(80);
        column->addWidget(new ui::EmptyState(ui::FocusIcons::people, std::nullopt, std::nullopt,
                                             texts->creatorsFollowingEmpty(), {}, false));
    }
    if (!m_presets.empty()) {
        // Read once so that all rows of a build measure their day against the same moment. The
        // clock is not watched, so the day texts change only with the next build.
        const QDateTime now = util::fromEpochSeconds(m_container.read(state::clockProvider)());
        column->addWidget(new ui::SectionLabel(texts->creatorsNewPresets()));
        column->addSpacing(12);
        auto* group = new ui::ListGroup();
        for (const cloud::PublishedRef& ref : m_presets) {
            const QString maker =
                ref.creator ? QString::fromStdString(ref.creator->name) : QString();
            const QString target = pageLocation("published", ref.slug);
            group->addRow(
                new ui::NavRow(std::nullopt, QString::fromStdString(ref.name),
                               maker + QStringLiteral(" · ") + util::fmtDay(ref.publishedAt, now),
                               std::nullopt, [this, target] { m_navigation.pushTo(target); }));
        }
        column->addWidget(group);
        column->addSpacing(24);
    }
    if (!m_people.empty()) {
        column->addWidget(new ui::SectionLabel(texts->creatorsYouFollow()));
        column->addSpacing(12);
        auto* group = new ui::ListGroup();
        for (const cloud::CreatorRef& person : m_people) {
            const QString target = pageLocation("creator", person.handle);
            group->addRow(
                new ui::NavRow(ui::FocusIcons::account, QString::fromStdString(person.name),
                               QStringLiteral("@") + QString::fromStdString(person.handle),
                               std::nullopt, [this, target] { m_navigation.pushTo(target); }));
        }
        column->addWidget(group);
        column->addSpacing(8);
        column->addWidget(
            new ui::KitLabel(texts->creatorsNobodySees(), type::caption(), &Palette::inkSoft));
    }
    // Takes up the remaining height, which keeps short lists at the top.
    column->addStretch(1);
    swapFrame(m_root, m_frame,
              new common::ScreenWithFooter(new ui::TopBar(texts->accountFollowing(), {}, onBack),
                                           {body}));
}

QWidget* creatorPage(const platform::ScreenContext& ctx) {
    // The handle comes from the matched route and stays fixed for the life of the screen; another
    // creator gets a new screen.
    return new CreatorScreen(ctx.container, common::routerNavigation(ctx.router),
                             ctx.match.param(QStringLiteral("handle")).toStdString());
}

QWidget* followingPage(const platform::ScreenContext& ctx) {
    return new FollowingScreen(ctx.container, common::routerNavigation(ctx.router));
}

}  // namespace quill::features::people
