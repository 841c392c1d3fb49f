/*
 * Shows the ambient sounds as a grid of tiles with a volume slider beneath, and stores what the
 * user picks. The sheet's consumer watches the texts, the settings and the sound shelf, and each
 * pass ends in rebuild(), which makes the tiles and slider anew from that state. A tap runs
 * pick(), which changes the settings through changeAmbient() and then fetches the sound's track if
 * it has one; the changed settings come back through the consumer. The slider reports a volume on
 * release or on a key, and while it is being dragged rebuild() leaves the whole body alone.
 */
#include "features/settings/ambient_sheet.h"

#include "features/common/layout_helpers.h"
#include "features/common/screen_actions.h"
#include "l10n/texts_entry.h"
#include "run/followers.h"
#include "run/run_controller.h"
#include "run/sound.h"
#include "run/sound_library.h"
#include "state/core_providers.h"
#include "state/settings_notifier.h"
#include "theme/focus_context.h"
#include "theme/tokens.h"
#include "ui/accessibility.h"
#include "ui/focus_icons.h"
#include "ui/label.h"
#include "ui/layout_builder.h"
#include "ui/pressable.h"
#include "ui/rows.h"
#include "ui/sheet.h"
#include "ui/toast.h"

#include <QHBoxLayout>
#include <QKeyEvent>
#include <QMouseEvent>
#include <QPainter>
#include <QPointer>
#include <QVBoxLayout>

#include <algorithm>
#include <cmath>

namespace quill::features::settings {

namespace {

// The 56 px badge and the 6 px gap below it are painted by the tile itself; the remaining 52 px
// are for the name and the caption. SoundTile's top margin of 62 and both grid calculations depend
// on this sum of 114.
constexpr int kTileHeight = 56 + 6 + 36 + 16;

// The three noises share one icon, so their tiles differ by colour and name. The return after the
// switch covers a value outside the listed ones.
ui::FocusIcons iconFor(std::optional<state::Sound> sound) {
    if (!sound) return ui::FocusIcons::soundOff;
    switch (*sound) {
        case state::Sound::rain:
            return ui::FocusIcons::rain;
        case state::Sound::stream:
            return ui::FocusIcons::stream;
        case state::Sound::ocean:
            return ui::FocusIcons::ocean;
        case state::Sound::forest:
            return ui::FocusIcons::forest;
        case state::Sound::piano:
            return ui::FocusIcons::piano;
        case state::Sound::mine:
            return ui::FocusIcons::myMusic;
        case state::Sound::white:
        case state::Sound::pink:
        case state::Sound::brown:
            return ui::FocusIcons::ambient;
    }
    return ui::FocusIcons::ambient;
}

// The badge colour of each sound (off takes the sunken fill).
QColor colourFor(std::optional<state::Sound> sound, const theme::Palette& c) {
    // Some sounds share a colour: stream and forest are both leaf, mine and pink are both rose.
    // The icon and name tell those apart.
    if (!sound) return c.sunken;
    switch (*sound) {
        case state::Sound::rain:
            return c.sea;
        case state::Sound::stream:
            return c.leaf;
        case state::Sound::ocean:
            return c.dusk;
        case state::Sound::forest:
            return c.leaf;
        case state::Sound::piano:
            return c.plum;
        case state::Sound::mine:
            return c.rose;
        case state::Sound::white:
            return c.raised;
        case state::Sound::pink:
            return c.rose;
        case state::Sound::brown:
            return c.clay;
    }
    return c.sunken;
}

// The order of the sheet: off, then the nine sounds.
std::vector<std::optional<state::Sound>> sheetOrder() {
    using S = state::Sound;
    // The tiles are made in this order, and AmbientSheet::tiles() hands them out in it, so moving
    // an entry moves it for callers that go by position.
    return {std::nullopt, S::rain, S::stream, S::ocean, S::forest,
            S::piano,     S::mine, S::white,  S::pink,  S::brown};
}

// A sound without a track has nothing to download, and one that is already downloading does not
// count either. A failed download still counts here; SoundTile sorts that case out itself.
bool needsDownload(state::Sound sound, const quill::run::SoundShelf& shelf) {
    return quill::run::trackOf(sound).has_value() && !shelf.has(sound) &&
           !shelf.progress.contains(sound);
}

// `canFetch` tells whether this build can download the sound's track at all; a
// track that is not on the device and cannot be fetched is shown as not available
// and cannot be picked, rather than offered for a download that would only fail.
class SoundTile : public ui::Pressable {
public:
    SoundTile(std::optional<state::Sound> sound, bool selected, const quill::run::SoundShelf& shelf,
              bool canFetch, const l10n::AppLocalizations& texts, std::function<void()> onTap)
        : m_sound(sound), m_selected(selected) {
        const QString label = sound ? quill::run::labelOf(*sound, texts) : texts.commonOff();
        // These flags build on each other, so their order matters: unavailable needs the progress,
        // failed needs unavailable, and download needs both. A fetchable track that is absent and
        // listed as failed gives m_failed = true and m_download = false, so it shows the retry
        // mark and not the download mark.
        if (sound && shelf.progress.contains(*sound)) m_progress = shelf.progress.at(*sound);
        m_unavailable = sound && !m_progress && !canFetch && needsDownload(*sound, shelf);
        m_failed = sound && shelf.failed.contains(*sound) && !m_unavailable;
        m_download = sound && needsDownload(*sound, shelf) && !m_failed && !m_unavailable;
        setDimWhenDisabled(true);
        // An unavailable tile gets no handler, so a tap on it cannot reach pick().
        if (!m_unavailable) setOnTap(std::move(onTap));
        auto* layout = new QVBoxLayout(this);
        // 62 is the 56 px badge plus the 6 px gap, which keeps the labels clear of what
        // paintEvent() draws.
        layout->setContentsMargins(0, 62, 0, 0);
        layout->setSpacing(2);
        auto* name = new ui::KitLabel(label, theme::FocusType::label(), &theme::Palette::ink);
        name->setMaxLines(2);
        name->setAlignment(Qt::AlignHCenter | Qt::AlignTop);
        // The tile itself carries the full spoken text, name included. If the labels stayed
        // visible to a screen reader, the name would be read twice.
        ui::hideFromAccessibility(name);
        layout->addWidget(name);
        QString spoken = label;
        if (m_unavailable) {
            const QString note = texts.taskAppsNone();
            spoken = label + QStringLiteral(", ") + note;
            auto* caption =
                new ui::KitLabel(note, theme::FocusType::micro(), &theme::Palette::inkSoft);
            caption->setAlignment(Qt::AlignHCenter);
            caption->setMaxLines(2);
            ui::hideFromAccessibility(caption);
            layout->addWidget(caption);
        } else if (m_progress) {
            // Progress is a fraction, so 0.426 is spoken as 43 percent.
            spoken = texts.soundDownloading(label, std::lround(*m_progress * 100));
        } else if (m_failed) {
            spoken = texts.soundFailed(label);
        } else if (m_download) {
            // m_download is true only when needsDownload() is, and that requires a track, so
            // trackOf() has a value to dereference here.
            const int64_t mb = megabytes(quill::run::trackOf(*sound)->size);
            spoken = texts.soundToDownload(label, mb);
            auto* size = new ui::KitLabel(texts.soundMegabytes(mb), theme::FocusType::micro(),
                                          &theme::Palette::inkSoft);
            size->setAlignment(Qt::AlignHCenter);
            ui::hideFromAccessibility(size);
            layout->addWidget(size);
        }
        layout->addStretch(1);
        setSemanticLabel(spoken);
        ui::setAccessibleSelected(this, selected);
    }

protected:
    void paintEvent(QPaintEvent*) override {
        QPainter p(this);
        p.setRenderHint(QPainter::Antialiasing);
        const auto& c = theme::FocusContext::c(this);
        const QRectF badge((width() - 56) / 2.0, 0, 56, 56);
        // A pen is centred on the outline it draws. Insetting the circle by half the border, 1.5
        // px for the selected 3 px border, keeps the stroke inside the 56 px badge.
        const double border = m_selected ? 3 : 1.5;
        p.setPen(QPen(m_selected ? c.ink : c.line, border));
        p.setBrush(colourFor(m_sound, c));
        p.drawEllipse(badge.adjusted(border / 2, border / 2, -border / 2, -border / 2));
        p.save();
        // Icon paths are scaled from a 24 unit box to 28 px. Moving the origin 14 px, half of 28,
        // up and left of the badge's centre puts the icon in the middle.
        p.translate(badge.center() - QPointF(14, 14));
        p.scale(28.0 / 24.0, 28.0 / 24.0);
        p.fillPath(ui::iconPath(iconFor(m_sound)), c.ink);
        p.restore();
        if (m_progress) {
            p.setPen(QPen(c.focus, 3, Qt::SolidLine, Qt::RoundCap));
            p.setBrush(Qt::NoBrush);
            // Qt counts arc angles in sixteenths of a degree, from three o'clock and
            // anticlockwise. 90 * 16 therefore starts at the top, and the negative span runs
            // clockwise: progress 0.25 gives -1440, a quarter turn.
            p.drawArc(badge.adjusted(-3, -3, 3, 3), 90 * 16,
                      -static_cast<int>(std::clamp(*m_progress, 0.0, 1.0) * 360 * 16));
        }
        if (m_failed || m_download) {
            // The 22 px disc starts 16 px before the badge's right and bottom edges and so sticks
            // out by 6 px. It ends at y = 62, just where the name begins.
            const QRectF corner(badge.right() - 16, badge.bottom() - 16, 22, 22);
            p.setPen(QPen(c.line, 1));
            p.setBrush(c.surface);
            p.drawEllipse(corner);
            p.save();
            p.translate(corner.center() - QPointF(7, 7));
            p.scale(14.0 / 24.0, 14.0 / 24.0);
            p.fillPath(ui::iconPath(m_failed ? ui::FocusIcons::retry : ui::FocusIcons::download),
                       m_failed ? c.rose : c.ink);
            p.restore();
        }
    }

private:
    std::optional<state::Sound> m_sound;
    bool m_selected;
    // Empty unless the shelf reported a running download when the tile was made. A tile does not
    // update itself; new progress arrives with a new tile.
    std::optional<double> m_progress;
    // At most one of these three flags is true, because the constructor derives each later one
    // from the earlier ones.
    bool m_failed = false;
    bool m_download = false;
    bool m_unavailable = false;
};

// Places its tiles by hand instead of through a layout. heightForWidth() and resizeEvent() must
// agree on the columns, the tile height and the 12 px between rows, or the last row is cut off or
// followed by empty space.
class SoundGrid : public QWidget {
public:
    explicit SoundGrid(std::vector<QWidget*> tiles) : m_tiles(std::move(tiles)) {
        // As their parent, the grid now owns the tiles and deletes them with itself.
        for (QWidget* t : m_tiles) t->setParent(this);
    }
    bool hasHeightForWidth() const override { return true; }
    int heightForWidth(int width) const override {
        const int columns = ambientGridColumns(width);
        // Rounds up, so that a partly filled last row counts: 10 tiles in 4 columns give 13 / 4 =
        // 3 rows, and a height of 3 * 114 + 2 * 12 = 366.
        const int rows = (static_cast<int>(m_tiles.size()) + columns - 1) / columns;
        return rows * kTileHeight + std::max(0, rows - 1) * 12;
    }
    QSize sizeHint() const override { return {420, heightForWidth(420)}; }
    int columns() const { return ambientGridColumns(width()); }

protected:
    void resizeEvent(QResizeEvent*) override {
        const int columns = ambientGridColumns(width());
        // The width is kept as a fraction and cut to whole pixels only when a tile is placed, so
        // rounding does not add up along a row. At 420 px with 5 columns a tile is 77.6 wide, and
        // column 3 starts at 3 * 85.6 = 256.8, placed at 256.
        const double tile = (width() - 8.0 * (columns - 1)) / columns;
        for (size_t i = 0; i < m_tiles.size(); ++i) {
            const int col = static_cast<int>(i) % columns;
            const int row = static_cast<int>(i) / columns;
            m_tiles[i]->setGeometry(static_cast<int>(col * (tile + 8)), row * (kTileHeight + 12),
                                    static_cast<int>(tile), kTileHeight);
        }
    }

private:
    std::vector<QWidget*> m_tiles;
};

// Applies `edit` to the settings, then lets the ambient sound and the music pause
// follow the new settings.
QCoro::Task<> changeAmbient(platform::ProviderContainer* c,
                            std::function<void(state::AppSettings&)> edit) {
    // Named first: a temporary argument inside a co_await is destroyed twice by this
    // compiler.
    state::SettingsNotifier::Change apply = [edit](const state::AppSettings& s) {
        // The notifier hands over a const snapshot, so the edit is made on a copy that becomes the
        // next settings.
        state::AppSettings next = s;
        edit(next);
        return next;
    };
    co_await c->read(state::settingsProvider.notifier()).update(std::move(apply));
    // The run and the time are read after the update has finished and once for both followers, so
    // both work from the same run and the same instant.
    const quill::run::RunPtr current = c->read(quill::run::runProvider);
    const double now = c->read(state::clockProvider)();
    co_await c->read(quill::run::ambientProvider)->follow(current, now);
    co_await c->read(quill::run::musicPauseProvider)->follow(current, now);
}

}  // namespace

// Half a megabyte rounds up: 3,670,016 bytes are exactly 3.5 and give 4. A small track of 100,000
// bytes would round to 0 and is shown as 1 instead.
int64_t megabytes(int64_t bytes) {
    const auto mb = static_cast<int64_t>(std::llround(static_cast<double>(bytes) / 1048576.0));
    return std::max<int64_t>(1, mb);
}

// A row of n tiles has n - 1 gaps of 8 px, so adding one more gap to the width lets each column
// count as 84 px, a tile of at least 76 px and its gap. A width of 420 gives 428 / 84 = 5.09, so 5
// columns. A width of 200 gives 2, raised to 3, and the tiles then become narrower than 76 px.
int ambientGridColumns(double width) {
    return std::clamp(static_cast<int>(std::floor((width + 8) / 84)), 3, 6);
}

// ---------------------------------------------------------------------------

VolumeSlider::VolumeSlider(double value, std::function<void(double)> onRelease, QWidget* parent)
    : QWidget(parent), m_value(std::clamp(value, 0.05, 1.0)), m_onRelease(std::move(onRelease)) {
    // Lets the slider take focus by Tab as well as by click; keyPressEvent() depends on having it.
    setFocusPolicy(Qt::StrongFocus);
    setFixedHeight(32);
    ui::setAccessibleRole(this, QAccessible::Slider);
}

// Does not call the release handler, so setting a value from code stores nothing. During a drag
// value() goes on answering the dragged position, and this value shows up only if the drag ends
// without replacing it.
void VolumeSlider::setValue(double value) {
    m_value = std::clamp(value, 0.05, 1.0);
    announce();
    update();
}

void VolumeSlider::setAnnouncer(std::function<QString(double)> announce) {
    m_announce = std::move(announce);
    // Announces at once, so the accessible name is there before the first change. The this-> is
    // needed because the parameter hides the method of the same name.
    this->announce();
}

void VolumeSlider::announce() {
    // Goes through value(), so during a drag the dragged position is spoken and not the last
    // stored one.
    if (m_announce) setAccessibleName(m_announce(value()));
}

double VolumeSlider::valueAt(double x, double width) {
    // The track has a 10 px margin at each end. In a slider 220 px wide the track is 200 px, so x
    // = 110 gives 0.5, and x = 10 gives 0, raised to 0.05. The minimum of 1 avoids a division by
    // zero or a negative length at widths of 20 or less.
    const double inner = std::max(1.0, width - 20);
    return std::clamp((x - 10) / inner, 0.05, 1.0);
}

void VolumeSlider::paintEvent(QPaintEvent*) {
    QPainter p(this);
    p.setRenderHint(QPainter::Antialiasing);
    const auto& c = theme::FocusContext::c(this);
    // The same margins as in valueAt(), so the knob is drawn under the pointer. The knob's radius
    // of 9 plus half of its 2 px pen just fills the 10 px margin.
    const double inner = width() - 20;
    const double y = height() / 2.0;
    p.setPen(Qt::NoPen);
    p.setBrush(c.sunken);
    p.drawRoundedRect(QRectF(10, y - 3, inner, 6), 3, 3);
    p.setBrush(c.focus);
    p.drawRoundedRect(QRectF(10, y - 3, inner * value(), 6), 3, 3);
    p.setBrush(c.surface);
    p.setPen(QPen(c.focus, 2));
    p.drawEllipse(QPointF(10 + inner * value(), y), 9, 9);
}

void VolumeSlider::mousePressEvent(QMouseEvent* event) {
    // Only the drag value changes; m_value keeps the old volume until release. From here on
    // dragging() is true, which stops AmbientSheet::rebuild() from replacing the slider under the
    // pointer.
    m_dragged = valueAt(event->position().x(), width());
    announce();
    update();
}

void VolumeSlider::mouseMoveEvent(QMouseEvent* event) {
    if (!m_dragged) return;
    m_dragged = valueAt(event->position().x(), width());
    announce();
    update();
}

void VolumeSlider::mouseReleaseEvent(QMouseEvent* event) {
    if (!m_dragged) return;
    const double released = valueAt(event->position().x(), width());
    // The order matters. m_value is set before the drag ends, so value() does not jump back to the
    // old volume. The drag ends before the handler runs, because the handler stores the volume,
    // and a rebuild caused by that would be skipped while dragging() is true. The handler comes
    // last since that rebuild replaces this slider.
    m_value = released;
    m_dragged.reset();
    announce();
    update();
    if (m_onRelease) m_onRelease(released);
}

void VolumeSlider::keyPressEvent(QKeyEvent* event) {
    double step = 0;
    if (event->key() == Qt::Key_Left || event->key() == Qt::Key_Down) step = -0.05;
    if (event->key() == Qt::Key_Right || event->key() == Qt::Key_Up) step = 0.05;
    // A step of 0 means the key is not one of the four arrows; the base class gets it, so that a
    // parent can still act on it.
    if (step == 0) {
        QWidget::keyPressEvent(event);
        return;
    }
    // A key has no release phase, so each press reports its value straight away. From 0.98 a step
    // up gives 1.03, cut to 1.
    m_value = std::clamp(m_value + step, 0.05, 1.0);
    announce();
    update();
    if (m_onRelease) m_onRelease(m_value);
}

// ---------------------------------------------------------------------------

AmbientSheet::AmbientSheet(platform::ProviderContainer& container, QWidget* parent)
    : QWidget(parent), m_container(container) {
    auto* layout = new QVBoxLayout(this);
    layout->setContentsMargins(20, 0, 20, 20);
    layout->setSpacing(16);
    // The body stays for the life of the sheet and rebuild() replaces only its contents. It has to
    // exist before the consumer is made, because the consumer's callback fills it.
    m_body = new QWidget();
    ui::columnLayout(m_body, 16);
    layout->addWidget(m_body);
    m_consumer.emplace(container, [this](platform::Ref& ref) {
        (void)ref.watch(l10n::textsProvider);
        const state::AppSettingsPtr settings = ref.watch(state::settingsProvider);
        const quill::run::SoundShelf shelf = ref.watch(quill::run::soundLibraryProvider);
        // A chosen sound whose download has just failed: say so once.
        if (settings->ambient && m_lastShelf && shelf.failed.contains(*settings->ambient) &&
            !m_lastShelf->failed.contains(*settings->ambient) &&
            m_container.read(quill::run::soundStoreProvider)->downloadable(*settings->ambient)) {
            const state::Sound sound = *settings->ambient;
            const auto texts = m_container.read(l10n::textsProvider);
            platform::ProviderContainer* c = &m_container;
            // The toast's button may be pressed after the sheet has closed, so its handler holds a
            // guarded pointer and does nothing once the sheet is gone.
            QPointer<AmbientSheet> self(this);
            ui::showErrorToast(
                this, texts->soundFailedBanner(quill::run::labelOf(sound, *texts)),
                texts->commonTryAgain(), ui::FocusIcons::web, [self, c, sound] {
                    if (!self) return;
                    // The container and the sound are passed as arguments because a coroutine
                    // copies its parameters into its own frame. Captures would live in the
                    // temporary lambda, which is gone before the coroutine resumes.
                    common::launch(
                        self,
                        [](platform::ProviderContainer* c, state::Sound sound) -> QCoro::Task<> {
                            (void)co_await c->read(quill::run::soundLibraryProvider.notifier())
                                .fetch(sound);
                        }(c, sound));
                });
        }
        // Stored after the comparison above, which needs the previous shelf, and before rebuild(),
        // which draws from this one. On the first pass there is no previous shelf, so a failure
        // older than the sheet raises no toast.
        m_lastShelf = shelf;
        rebuild();
    });
}

AmbientSheet::~AmbientSheet() = default;

int AmbientSheet::columns() const {
    // m_grid is only ever set to a SoundGrid, by rebuild(), so the cast holds. Before the first
    // build the answer is 0.
    return m_grid ? static_cast<SoundGrid*>(m_grid)->columns() : 0;
}

void AmbientSheet::rebuild() {
    const auto texts = m_container.read(l10n::textsProvider);
    const state::AppSettingsPtr settings = m_container.read(state::settingsProvider);
    const quill::run::SoundShelf shelf = m_lastShelf.value_or(quill::run::SoundShelf{});
    // A drag in progress keeps its slider.
    if (m_slider && m_slider->dragging()) return;
    QLayout* layout = m_body->layout();
    common::clearLayout(layout);
    // These pointed at the widgets just cleared from the layout, so they must not outlive them.
    // m_grid is replaced further down.
    m_tiles.clear();
    m_slider = nullptr;
    layout->addWidget(new ui::SheetTitle(texts->runAmbientTitle(), texts->runAmbientSubtitle()));
    std::vector<QWidget*> tiles;
    const std::shared_ptr<quill::run::SoundStore> store =
        m_container.read(quill::run::soundStoreProvider);
    for (const auto& sound : sheetOrder()) {
        const bool canFetch = sound && store->downloadable(*sound);
        // Comparing the two optionals also covers off: with no sound chosen both are empty, and
        // the off tile is the selected one.
        auto* tile = new SoundTile(sound, settings->ambient == sound, shelf, canFetch, *texts,
                                   [this, sound] { common::launch(this, pick(sound)); });
        m_tiles.emplace_back(sound, tile);
        tiles.push_back(tile);
    }
    m_grid = new SoundGrid(std::move(tiles));
    layout->addWidget(m_grid);
    // With the sound off there is no volume row, and m_slider stays null.
    if (settings->ambient) {
        auto* row = new QWidget();
        auto* rowLayout = ui::rowLayout(row, 12);
        rowLayout->addWidget(new ui::FocusIcon(ui::FocusIcons::ambient, 22));
        m_slider = new VolumeSlider(settings->ambientVolume, [this](double v) {
            std::function<void(state::AppSettings&)> volume = [v](state::AppSettings& s) {
                s.ambientVolume = v;
            };
            common::launch(this, changeAmbient(&m_container, std::move(volume)));
        });
        const auto catalogue = texts;
        m_slider->setAccessibleDescription(texts->runVolume());
        // The announcer holds its own shared pointer to the texts, so they last as long as the
        // slider does. A volume of 0.35 is spoken as 35 percent.
        m_slider->setAnnouncer(
            [catalogue](double v) { return catalogue->runVolumePercent(std::lround(v * 100)); });
        rowLayout->addWidget(m_slider, 1);
        layout->addWidget(row);
        // Once the shelf has the user's own music, pick() no longer opens the file picker, so this
        // row is the way to open it again from the sheet.
        if (*settings->ambient == state::Sound::mine && shelf.mine > 0) {
            platform::ProviderContainer* c = &m_container;
            auto* songs = new ui::NavRow(
                ui::FocusIcons::myMusic, texts->soundMineSongs(shelf.mine), std::nullopt,
                std::nullopt, [this, c] {
                    common::launch(this, [](platform::ProviderContainer* c) -> QCoro::Task<> {
                        (void)co_await c->read(quill::run::soundLibraryProvider.notifier())
                            .pickMine();
                    }(c));
                });
            layout->addWidget(new ui::ListGroup({songs}, true));
        }
    }
}

QCoro::Task<> AmbientSheet::pick(std::optional<state::Sound> sound) {
    // Only the container is used from here on: the sheet may be closed while the
    // file is picked, and the picked sound still applies.
    platform::ProviderContainer* c = &m_container;
    // The user's own music needs a file before it can be chosen. If the picker ends without one,
    // the method stops here and the earlier sound stays in the settings.
    if (sound == state::Sound::mine &&
        !c->read(quill::run::soundLibraryProvider).has(state::Sound::mine)) {
        const bool took = co_await c->read(quill::run::soundLibraryProvider.notifier()).pickMine();
        if (!took) co_return;
    }
    std::function<void(state::AppSettings&)> choose = [sound](state::AppSettings& s) {
        s.ambient = sound;
    };
    // The choice is stored before the download starts. If the download then fails, the sound is
    // already the chosen one, which is what the consumer checks before it shows the error toast.
    co_await changeAmbient(c, std::move(choose));
    // Runs whenever the sound has a track, whatever the shelf says, so tapping a failed tile asks
    // for the track again.
    if (sound && quill::run::trackOf(*sound)) {
        (void)co_await c->read(quill::run::soundLibraryProvider.notifier()).fetch(*sound);
    }
}

void showAmbientSheet(QWidget* context, platform::ProviderContainer& container) {
    // The sheet keeps a reference to the container, which therefore has to outlive it.
    platform::ProviderContainer* c = &container;
    ui::showFocusSheetAny(context, [c](const ui::SheetHandle&) { return new AmbientSheet(*c); },
                          {});
}

}  // namespace quill::features::settings
