/*
 * Lets the user search published presets by words and by one tag, page by page. The constructor
 * builds the fixed parts (bar, search field, tag pills) and an empty list; typed(), pick() and the
 * buttons in the list all end in load(), which asks the DirectoryApi and then has render() rebuild
 * the list from the members. Several loads may be under way at once, so load() numbers them in
 * m_generation and drops the answer of any but the newest. The helpers at the end make the link
 * row and the routed page.
 */
#include "features/people/directory_screen.h"

#include "cloud/account_server.h"
#include "features/common/layout_helpers.h"
#include "features/common/router_navigation.h"
#include "features/common/shared_views.h"
#include "features/common/texts_follow.h"
#include "features/people/people_texts.h"
#include "l10n/texts_entry.h"
#include "platform/location.h"
#include "theme/tokens.h"
#include "ui/banners.h"
#include "ui/buttons.h"
#include "ui/choice.h"
#include "ui/flow_layout.h"
#include "ui/input.h"
#include "ui/layout_builder.h"
#include "ui/progress_ring.h"
#include "ui/rows.h"

#include <QPointer>
#include <QVBoxLayout>

namespace quill::features::people {

namespace {

namespace type = theme::FocusType;

// The subtitle of a result: its maker, how many use it and its tags.
std::optional<QString> subtitleOf(const l10n::AppLocalizations& texts,
                                  const cloud::PublishedRef& ref) {
    // Parts without a value leave no gap: a preset with a creator, usedBy 0 and two tags gives
    // "name · tag · tag". The author counts when there is no creator. With no parts at all the
    // result is nullopt, so the row gets no subtitle instead of an empty one.
    QStringList parts;
    if (ref.creator) {
        parts << QString::fromStdString(ref.creator->name);
    } else if (ref.author) {
        parts << QString::fromStdString(*ref.author);
    }
    if (ref.usedBy >= 1) parts << texts.creatorsUsedBy(ref.usedBy);
    for (const std::string& tag : ref.tags) parts << tagLabel(texts, tag);
    if (parts.isEmpty()) return std::nullopt;
    return parts.join(QStringLiteral(" · "));
}

}  // namespace

DirectoryScreen::DirectoryScreen(platform::ProviderContainer& container,
                                 common::Navigation navigation, std::optional<std::string> tag,
                                 QWidget* parent)
    : QWidget(parent), m_container(container), m_navigation(std::move(navigation)) {
    // An unknown tag leaves m_tag empty, which selects the "All" pill below.
    if (tag && cloud::isDirectoryTag(*tag)) m_tag = std::move(tag);

    m_search =
        new ui::FocusInput({}, [this](const QString&) { common::guarded(this, [&] { typed(); }); });
    auto* pills = new QWidget();
    auto* flow = new ui::FlowLayout(8, 8, false, pills);
    // Index 0 is "All" and index i stands for kDirectoryTags[i - 1]. The label loop below and
    // pick() rely on this order.
    std::vector<std::optional<std::string>> choices = {std::nullopt};
    for (const char* known : cloud::kDirectoryTags) choices.emplace_back(known);
    for (const auto& choice : choices) {
        // Made without a label; the followTexts callback fills it in, so first and later languages
        // share one path.
        auto* pill = new ui::Pill(
            QString(), choice == m_tag, [this, choice] { pick(choice); }, true);
        m_pills << pill;
        flow->addWidget(pill);
    }
    auto* listHost = new QWidget();
    m_list = new QVBoxLayout(listHost);
    m_list->setContentsMargins(0, 4, 0, 0);
    m_list->setSpacing(0);

    auto* content = new QWidget();
    auto* column = new QVBoxLayout(content);
    column->setContentsMargins(20, 8, 20, 24);
    column->setSpacing(0);
    column->addWidget(m_search);
    column->addSpacing(12);
    column->addWidget(pills);
    column->addSpacing(12);
    column->addWidget(listHost);

    // The bar is made with the page, so that it comes first in the Tab order.
    const auto onBack = [this] { m_navigation.back(); };
    m_texts = m_container.read(l10n::textsProvider).get();
    m_top = new ui::TopBar(m_texts->directoryTitle(), {}, onBack);
    ui::columnLayout(this)->addWidget(new common::ScreenWithFooter(m_top, {content}));
    // A new language re-texts the bar, the field's hint, the pills and the rows; what
    // is typed, the tag and the results stay.
    common::followTexts(this, m_container, [this, onBack](const l10n::AppLocalizations& texts) {
        // Compared by address: while the texts object is the one the bar was made from, the bar
        // stays; another object means a new bar.
        if (&texts != m_texts) {
            m_texts = &texts;
            common::swapWidget(m_top, new ui::TopBar(texts.directoryTitle(), {}, onBack));
        }
        m_search->setHint(texts.directorySearchHint());
        for (int i = 0; i < m_pills.size(); ++i) {
            m_pills[i]->setLabel(i == 0 ? texts.directoryAll()
                                        : tagLabel(texts, cloud::kDirectoryTags[i - 1]));
        }
        render();
    });
    // Comes after the list and the labels are set up, because load() calls render() before it
    // waits for the server.
    common::launch(this, load(false));
}

DirectoryScreen::~DirectoryScreen() {
    m_debounce.cancel();
}

void DirectoryScreen::typed() {
    QPointer<DirectoryScreen> self(this);
    // The new timer takes the earlier one's place in m_debounce: changes at 0, 0.2 and 0.3 s give
    // one load at 0.7 s. The QPointer covers a timer that fires after the screen is gone.
    m_debounce = m_container.timers().singleShot(kDebounceSeconds, [self] {
        if (self) common::launch(self, self->load(false));
    });
}

void DirectoryScreen::pick(std::optional<std::string> tag) {
    // Choosing the chosen tag again clears it. A debounce that is still pending is left to run;
    // its load gets a higher generation and so replaces this one.
    m_tag = tag == m_tag ? std::nullopt : std::move(tag);
    for (int i = 0; i < m_pills.size(); ++i) {
        m_pills[i]->setSelected(i == 0 ? !m_tag
                                       : m_tag == std::string(cloud::kDirectoryTags[i - 1]));
    }
    common::launch(this, load(false));
}

QCoro::Task<> DirectoryScreen::load(bool next) {
    QPointer<DirectoryScreen> self(this);
    // If a search takes generation 4 and a tag pill then takes 5, the answer to 4 finds
    // m_generation at 5 and returns without touching the rows or m_loading, which now belong to
    // load 5.
    const uint64_t generation = ++m_generation;
    m_loading = true;
    m_failed = false;
    render();
    // The rows already held are the offset of the next page: with 40 rows shown, the request
    // starts at 40. Offset, words and tag are fixed before the wait, so later typing cannot alter
    // this request.
    const int offset = next ? static_cast<int>(m_results.size()) : 0;
    const QString words = m_search->text();
    const std::optional<std::string> tag = m_tag;
    const cloud::DirectoryApi directory = m_container.read(cloud::directoryApiProvider);
    try {
        cloud::DirectoryPage page = co_await directory.page(offset, words, tag);
        // The self test must come first, since m_generation is a member of the screen that may
        // have been destroyed during the wait.
        if (!self || generation != m_generation) co_return;
        if (next) {
            m_results.insert(m_results.end(), page.presets.begin(), page.presets.end());
        } else {
            m_results = std::move(page.presets);
        }
        m_more = page.more;
        m_loading = false;
    } catch (...) {
        if (!self || generation != m_generation) co_return;
        m_loading = false;
        // m_results is left as it was, so a failed further page keeps the rows already shown.
        m_failed = true;
    }
    render();
}

void DirectoryScreen::render() {
    common::clearLayout(m_list);
    const auto texts = m_container.read(l10n::textsProvider);
    // The failure notice needs an empty list; with rows present they are drawn instead. "Nothing
    // found" waits until loading has ended, so it does not flash before the first answer.
    if (m_failed && m_results.empty()) {
        auto* again = new ui::SecondaryButton(texts->commonTryAgain(),
                                              [this] { common::launch(this, load(false)); });
        m_list->addWidget(new ui::EmptyState(ui::FocusIcons::web, ui::FocusIcons::close,
                                             texts->directoryFailed(), std::nullopt, {again},
                                             false));
    } else if (!m_results.empty()) {
        auto* group = new ui::ListGroup();
        for (const cloud::PublishedRef& ref : m_results) {
            // Built outside the lambda and captured by value, because the loop's reference is not
            // valid when the row is tapped later.
            const QString target = platform::Location::of({QStringLiteral("published"),
                                                           QString::fromStdString(ref.slug)})
                                       .toString();
            group->addRow(new ui::NavRow(std::nullopt, QString::fromStdString(ref.name),
                                         subtitleOf(*texts, ref), std::nullopt,
                                         [this, target] { m_navigation.pushTo(target); }));
        }
        m_list->addWidget(group);
    } else if (!m_loading) {
        m_list->addWidget(
            new ui::EmptyNote(ui::FocusIcons::search, std::nullopt, texts->directoryNothing()));
    }
    // The ring takes the place of the "more" button during a load, so the same offset cannot be
    // requested twice from it.
    if (m_loading) {
        m_list->addSpacing(16);
        auto* ring = new ui::ProgressRing(24, 2);
        ring->setSemanticLabel(texts->directoryTitle());
        m_list->addWidget(ring, 0, Qt::AlignHCenter);
        m_list->addSpacing(16);
    } else if (m_more) {
        m_list->addSpacing(8);
        auto* more = new ui::QuietButton(texts->directoryMore(),
                                         [this] { common::launch(this, load(true)); });
        more->setExpand(true);
        m_list->addWidget(more);
    }
}

QWidget* directoryLink(platform::ProviderContainer& container, const l10n::AppLocalizations& texts,
                       const common::Navigation& navigation) {
    auto* box = new QWidget();
    // The caller can add the result to a layout without a null check: the box exists either way,
    // just without margins or a row.
    if (!container.read(cloud::accountServerProvider)) return box;
    auto* column = new QVBoxLayout(box);
    column->setContentsMargins(0, 24, 0, 0);
    column->setSpacing(0);
    column->addWidget(new ui::ListGroup(
        {new ui::NavRow(ui::FocusIcons::search, texts.directoryOpen(), std::nullopt, std::nullopt,
                        [navigation] { navigation.pushTo(QStringLiteral("/directory")); })}));
    return box;
}

QWidget* directoryPage(const platform::ScreenContext& ctx) {
    // An absent key becomes nullopt; an unknown value is passed on and dropped by the constructor.
    const std::optional<QString> tag = ctx.match.query(QStringLiteral("tag"));
    return new DirectoryScreen(ctx.container, common::routerNavigation(ctx.router),
                               tag ? std::optional<std::string>(tag->toStdString()) : std::nullopt);
}

}  // namespace quill::features::people
