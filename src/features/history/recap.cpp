/*
 * Turns the summary of a session into words and facts, draws them as a square picture, and runs
 * the sheet that saves or copies it. The sheet watches the texts and, for a session of a stored
 * preset, its tasks and ticks; a change makes a new set of values and rebuilds the content around
 * a new card. A tap on a share button renders that card to PNG on the spot, then a coroutine hands
 * the bytes to the sharer and reports back. One busy flag spans that time, so a second share
 * cannot start, and the sheet closes on success.
 */
#include "features/history/recap.h"

#include "features/common/screen_actions.h"
#include "history/insights.h"
#include "l10n/texts_entry.h"
#include "run/followers.h"
#include "tasks/task_lists.h"
#include "tasks/task_providers.h"
#include "theme/focus_context.h"
#include "theme/tokens.h"
#include "ui/brand.h"
#include "ui/buttons.h"
#include "ui/focus_icons.h"
#include "ui/label.h"
#include "ui/layout_builder.h"
#include "ui/rhythm_strip.h"
#include "ui/sheet.h"
#include "ui/strip_model.h"
#include "ui/toast.h"
#include "util/epoch.h"
#include "util/format.h"

#include <QApplication>
#include <QBuffer>
#include <QClipboard>
#include <QDir>
#include <QFileDialog>
#include <QHBoxLayout>
#include <QImage>
#include <QMimeData>
#include <QPainter>
#include <QPointer>
#include <QSaveFile>
#include <QVBoxLayout>

#include <stdexcept>

namespace quill::features::history {

namespace {

using theme::FocusContext;
using theme::Palette;
namespace FocusType = theme::FocusType;

// The card paints the theme's page colour behind its parts.
class CardSurface : public QWidget {
public:
    using QWidget::QWidget;

protected:
    // The card's background has to come from a child widget: recapPng renders with DrawChildren
    // and leaves out the window background, so without this fill the PNG would stay transparent
    // behind the text.
    void paintEvent(QPaintEvent*) override {
        QPainter p(this);
        p.fillRect(rect(), FocusContext::c(this).bg);
    }
};

}  // namespace

// ---- Values ----

std::optional<double> Recap::rating() const {
    return quill::history::sessionRating(summary.record().ratings());
}

// A plan with fewer than two focus rounds gets the one-session wording, since "1 of 1 rounds"
// would say nothing.
QString Recap::rounds(const l10n::AppLocalizations& t) const {
    const auto* texts = &t;
    const QString name = QString::fromStdString(summary.record().presetName());
    if (summary.focusPlanned() < 2) return texts->recapOneSession(name);
    return texts->recapRounds(summary.focusDone(), summary.focusPlanned(), name);
}

QString Recap::text(const l10n::AppLocalizations& t) const {
    const auto* texts = &t;
    const QString focus = util::fmtShort(summary.focusSeconds());
    // A tally of (0, 0) means there was nothing to count, so it is treated like no tally and the
    // text leaves tasks out.
    if (tally && tally->second > 0)
        return texts->recapShareTextTasks(rounds(t), focus, tally->first, tally->second);
    return texts->recapShareText(rounds(t), focus);
}

std::vector<std::pair<QString, QString>> Recap::facts(const l10n::AppLocalizations& t) const {
    const auto* texts = &t;
    std::vector<std::pair<QString, QString>> out;
    out.emplace_back(texts->recapFocused(), util::fmtShort(summary.focusSeconds()));
    if (summary.focusPlanned() > 1)
        out.emplace_back(texts->recapRoundsLabel(),
                         texts->historyCountOf(summary.focusDone(), summary.focusPlanned()));
    if (tally && tally->second > 0)
        out.emplace_back(texts->recapTasks(), texts->historyCountOf(tally->first, tally->second));
    if (const auto r = rating())
        out.emplace_back(texts->historyFocusFelt(), quill::history::fmtRating(*r));
    // The order above is the priority. With 4 planned rounds, a tally of 2 of 3 and a rating there
    // are four facts, and the rating, added last, is the one cut; with a single planned round it
    // would stay.
    if (out.size() > 3) out.resize(3);
    return out;
}

// ---- Card ----

RecapCard::RecapCard(const l10n::AppLocalizations& t, const Recap& recap, QWidget* parent)
    : QWidget(parent) {
    const auto* texts = &t;
    // The size is fixed and not left to a parent layout, because recapPng renders exactly this
    // kSide square.
    setFixedSize(kSide, kSide);
    auto* surface = new CardSurface(this);
    surface->setGeometry(0, 0, kSide, kSide);
    auto* column = new QVBoxLayout(surface);
    column->setContentsMargins(24, 24, 24, 20);
    column->setSpacing(0);

    auto* brand = new QWidget();
    auto* brandRow = ui::rowLayout(brand, 8);
    auto* mark = new ui::BrandMark(28);
    mark->setAccessibleName(QString());
    brandRow->addWidget(mark);
    brandRow->addWidget(new ui::Wordmark(18, &Palette::ink));
    brandRow->addStretch(1);

    const auto& record = recap.summary.record();
    auto* heading = new QWidget();
    auto* headingColumn = ui::columnLayout(heading, 4);
    auto* name = new ui::KitLabel(QString::fromStdString(record.presetName()), FocusType::titleLg(),
                                  &Palette::ink);
    name->setMaxLines(2);
    headingColumn->addWidget(name);
    headingColumn->addWidget(
        new ui::KitLabel(util::fmtDate(util::fromEpochSeconds(record.session().startedAt)),
                         FocusType::caption(), &Palette::inkSoft));

    auto* strip = new ui::RhythmStrip();
    // The strip needs both the timeline and the replay; when either is absent it gets no model,
    // and the rest of the card is built as usual.
    if (recap.summary.timeline() && recap.summary.replay())
        strip->setModel(std::make_shared<const ui::StripModel>(
            ui::StripModel::fromReplay(*recap.summary.timeline(), *recap.summary.replay())));
    strip->setOptions({.size = ui::StripSize::run, .showTarget = true});
    strip->setSemanticLabel(texts->historyWhatHappened());

    auto* facts = new QWidget();
    auto* factRow = ui::rowLayout(facts, 12);
    for (const auto& [label, value] : recap.facts(t)) {
        auto* fact = new QWidget();
        auto* factColumn = ui::columnLayout(fact, 2);
        factColumn->addWidget(new ui::KitLabel(label, FocusType::caption(), &Palette::inkSoft));
        factColumn->addWidget(new ui::KitLabel(value, FocusType::numeralMd(), &Palette::ink));
        // Gives label and value one joint name, so the pair can be read out as a single phrase.
        fact->setAccessibleName(label + QLatin1Char(' ') + value);
        factRow->addWidget(fact, 1);
    }

    auto* made = new ui::KitLabel(texts->recapMadeWith(), FocusType::caption(), &Palette::inkSoft);

    column->addWidget(brand);
    // The four stretches carry the same factor, so the height left over is shared evenly between
    // the five parts, whether the name takes one line or two.
    column->addStretch(1);
    column->addWidget(heading);
    column->addStretch(1);
    column->addWidget(strip);
    column->addStretch(1);
    column->addWidget(facts);
    column->addStretch(1);
    column->addWidget(made);
}

QByteArray recapPng(QWidget* card) {
    // Throwing here, instead of returning empty bytes, lets share() treat an absent card like any
    // other failed picture.
    if (!card) throw std::runtime_error("no recap card");
    const QSize side(RecapCard::kSide * 3, RecapCard::kSide * 3);
    QImage image(side, QImage::Format_ARGB32_Premultiplied);
    // With the ratio at 3 the painter works in card units: 360 units cover the 1080 pixels, and
    // text is drawn at full resolution, not scaled up afterwards.
    image.setDevicePixelRatio(3);
    // A new QImage holds uninitialised memory, so it has to be cleared before anything is drawn on
    // it.
    image.fill(Qt::transparent);
    {
        // The inner scope ends the painter before the image is encoded below.
        QPainter painter(&image);
        card->render(&painter, QPoint(), QRegion(0, 0, RecapCard::kSide, RecapCard::kSide),
                     QWidget::DrawChildren);
    }
    QByteArray bytes;
    QBuffer buffer(&bytes);
    buffer.open(QIODevice::WriteOnly);
    if (!image.save(&buffer, "PNG")) throw std::runtime_error("the recap could not be encoded");
    return bytes;
}

// ---- Sharing ----

QCoro::Task<> DesktopSharer::share(QWidget* context, SharedImage image, Way way) {
    if (way == Way::copy) {
        // One clipboard entry carries three forms: the PNG bytes as they are, a decoded image for
        // programs that ask for image data, and the text for those that paste words. The clipboard
        // takes ownership of the QMimeData, so it is not deleted here.
        auto* data = new QMimeData();
        data->setData(image.mimeType, image.png);
        data->setImageData(QImage::fromData(image.png, "PNG"));
        data->setText(image.text);
        QApplication::clipboard()->setMimeData(data);
        co_return;
    }
    const QString suggested = QDir::home().filePath(image.fileName);
    // This call blocks in its own event loop until the dialog closes, so other events, even the
    // end of the sheet, can happen meanwhile. That is why the flow around it holds the sheet
    // through a QPointer.
    const QString path = QFileDialog::getSaveFileName(context, image.saveTitle, suggested,
                                                      QStringLiteral("PNG (*.png)"));
    // A dismissed dialog returns normally, so shareFlow sees no failure and shows no error.
    if (path.isEmpty()) co_return;
    // QSaveFile writes to a temporary file and replaces the target in commit(), so a short write
    // or a full disk leaves an earlier picture at that path as it was.
    QSaveFile file(path);
    if (!file.open(QIODevice::WriteOnly) || file.write(image.png) != image.png.size() ||
        !file.commit())
        throw std::runtime_error("the recap could not be saved");
    co_return;
}

const platform::Provider<std::shared_ptr<Sharer>> recapSharerProvider{
    [](platform::Ref&) -> std::shared_ptr<Sharer> { return std::make_shared<DesktopSharer>(); },
    {.name = "recapSharerProvider"}};

// ---- Sheet ----

namespace {

// All parameters are taken by value because the coroutine outlives the call that starts it; the
// shared pointer keeps the sharer alive across the waits. The container is a plain pointer and
// must outlive the flow.
QCoro::Task<> shareFlow(QPointer<RecapSheet> sheet, platform::ProviderContainer* container,
                        std::shared_ptr<Sharer> sharer, SharedImage image, Sharer::Way way,
                        std::function<void(bool)> finished) {
    bool ok = true;
    try {
        co_await sharer->share(sheet.data(), std::move(image), way);
        co_await container->read(quill::run::usageCountsProvider)
            ->feature(quill::run::Feature::recap);
    } catch (...) {
        ok = false;
    }
    // The sheet may have been destroyed during the waits, in which case nobody is left to tell.
    if (sheet) finished(ok);
}

}  // namespace

RecapSheet::RecapSheet(platform::ProviderContainer& container, run::SessionSummary summary,
                       std::function<void()> close, QWidget* parent)
    : QWidget(parent),
      m_container(container),
      m_summary(std::move(summary)),
      m_close(std::move(close)) {
    ui::columnLayout(this);
    const auto presetId = m_summary.record().presetId();
    const std::string sessionId = m_summary.record().id();
    m_consumer = std::make_unique<platform::Consumer>(
        m_container, [this, presetId, sessionId](platform::Ref& ref) {
            m_texts = ref.watch(l10n::textsProvider);
            std::optional<std::pair<int, int>> tally;
            // A session without a stored preset has no task list, so the tally stays empty and
            // both the tasks fact and the tasks wording drop out.
            if (presetId) {
                const auto& tasks = ref.watch(quill::tasks::tasksProvider(*presetId));
                const auto& ticks = ref.watch(quill::tasks::sessionTicksProvider(sessionId));
                // While either provider has no value yet, an empty list stands in for it; the
                // watch runs this again when the value arrives.
                tally = quill::tasks::sessionTally(
                    tasks.valueOrNull() ? *tasks.valueOrNull() : std::vector<data::TaskRow>{},
                    ticks.valueOrNull() ? *ticks.valueOrNull() : quill::tasks::TaskTicks{});
            }
            m_recap = std::make_unique<Recap>(Recap{m_summary, tally});
            common::guarded(this, [this] { rebuild(); });
        });
}

RecapSheet::~RecapSheet() = default;

void RecapSheet::rebuild() {
    const auto& texts = m_texts;
    if (m_content) {
        // The old content disappears at once but is deleted from the event loop, so a handler of
        // one of its buttons that is still running can finish.
        m_content->hide();
        m_content->deleteLater();
    }
    m_content = new QWidget();
    auto* column = ui::columnLayout(m_content, 16);
    column->addWidget(new ui::SheetTitle(texts->recapSheetTitle(), texts->recapSheetSubtitle()));
    m_card = new RecapCard(*texts, *m_recap);
    column->addWidget(m_card, 0, Qt::AlignHCenter);
    // These pointers belong to the content just dropped and must not be touched again.
    m_shareButtons.clear();
    auto* save = new ui::PrimaryButton(
        texts->recapShareImage(), [this] { share(Sharer::Way::saveImage); }, ui::FocusIcons::share);
    auto* copy =
        new ui::SecondaryButton(texts->groupsCopyCode(), [this] { share(Sharer::Way::copy); });
    copy->setExpand(true);
    m_shareButtons << save << copy;
    // A rebuild can come in the middle of a share, so the new buttons take over the busy state
    // instead of starting enabled.
    for (auto* b : m_shareButtons) b->setEnabled(!m_busy);
    column->addWidget(save);
    column->addWidget(copy);
    column->addWidget(new ui::QuietButton(texts->commonNotNow(), [this] {
        if (m_close) m_close();
    }));
    layout()->addWidget(m_content);
}

void RecapSheet::share(Sharer::Way way) {
    if (m_busy || !m_recap) return;
    SharedImage image;
    try {
        // Rendered before the busy flag is set, so a failure here can return with the buttons
        // still usable. The bytes are final from this point: a later rebuild does not alter what
        // is being shared.
        image.png = recapPng(m_card);
    } catch (...) {
        ui::showErrorToast(this, m_texts->recapImageFailed());
        return;
    }
    image.text = m_recap->text(*m_texts);
    image.saveTitle = m_texts->recapShareImage();
    image.fileName = QString::fromLatin1(kRecapFileName);
    image.mimeType = QString::fromLatin1(kRecapMimeType);
    m_busy = true;
    for (auto* b : m_shareButtons) b->setEnabled(false);
    QPointer<RecapSheet> self(this);
    common::launch(this, shareFlow(self, &m_container, m_container.read(recapSharerProvider),
                                   std::move(image), way, [self](bool ok) {
                                       // The callback reaches the sheet through the QPointer and
                                       // not through `this`, and it reads m_shareButtons afresh,
                                       // so buttons made by a rebuild during the share are the
                                       // ones enabled again.
                                       if (!self) return;
                                       self->m_busy = false;
                                       for (auto* b : self->m_shareButtons) b->setEnabled(true);
                                       if (!ok) {
                                           ui::showErrorToast(self,
                                                              self->m_texts->recapImageFailed());
                                       } else if (self->m_close) {
                                           self->m_close();
                                       }
                                   }));
}

void showRecapSheet(QWidget* context, platform::ProviderContainer& container,
                    const run::SessionSummary& summary) {
    // The builder keeps the container by address and the summary by copy: the caller's summary may
    // go away, but the container has to outlive the sheet.
    platform::ProviderContainer* c = &container;
    ui::showFocusSheetAny(context,
                          [c, summary](const ui::SheetHandle& handle) -> QWidget* {
                              return new RecapSheet(*c, summary, [handle] { handle.dismiss(); });
                          },
                          {});
}

}  // namespace quill::features::history
