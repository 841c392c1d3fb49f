#include "gallery.h"

#include "theme/focus_context.h"
#include "ui/focus_icons.h"
#include "ui/period_bar.h"
#include "ui/rhythm_strip.h"

#include <QApplication>
#include <QGridLayout>
#include <QLabel>
#include <QPainter>
#include <QVBoxLayout>

using namespace quill::theme;
using namespace quill::ui;

namespace {

// A widget filled with the page background of its theme.
class Page : public QWidget {
public:
    using QWidget::QWidget;

protected:
    void paintEvent(QPaintEvent*) override {
        QPainter(this).fillRect(rect(), FocusContext::c(this).bg);
    }
};

class Surface : public QWidget {
public:
    using QWidget::QWidget;

protected:
    void paintEvent(QPaintEvent*) override {
        QPainter p(this);
        p.setRenderHint(QPainter::Antialiasing);
        p.setPen(Qt::NoPen);
        p.setBrush(FocusContext::c(this).surface);
        p.drawRoundedRect(rect(), 16, 16);
    }
};

void iconsPage(QWidget* page) {
    auto* grid = new QGridLayout();
    grid->setSpacing(14);
    for (int i = 0; i < kFocusIconCount; ++i) {
        auto* icon = new FocusIcon(static_cast<FocusIcons>(i), 24);
        icon->setToolTip(QString::fromLatin1(iconName(static_cast<FocusIcons>(i)).data()));
        grid->addWidget(icon, i / 10, i % 10);
    }
    grid->addWidget(new BrandLogo(BrandLogos::google, 24), 6, 9);
    static_cast<QVBoxLayout*>(page->layout())->addLayout(grid);
    auto* big = new QHBoxLayout();
    for (FocusIcons i : {FocusIcons::play, FocusIcons::timer, FocusIcons::heartOn, FocusIcons::eye,
                         FocusIcons::ocean, FocusIcons::extension})
        big->addWidget(new FocusIcon(i, 48, FocusContext::c(page).focusInk));
    big->addWidget(new BrandLogo(BrandLogos::google, 48));
    static_cast<QVBoxLayout*>(page->layout())->addLayout(big);
}

std::shared_ptr<const StripModel> sampleModel(bool withTarget) {
    auto m = std::make_shared<StripModel>();
    auto add = [&](const char* kind, double s, const char* label = nullptr) {
        StripBlock b;
        b.kind = kind;
        b.seconds = s;
        if (label) b.label = label;
        m->blocks.push_back(b);
    };
    add("transition", 120);
    for (int r = 0; r < 3; ++r) {
        add("focus", 1500, r == 0 ? "Deep work" : nullptr);
        add("short-break", 300);
    }
    add("long-break", 900);
    add("custom", 600, "Review");
    m->blocks[1].cues = {{600, quill::engine::CueMode::pause}, {1200, quill::engine::CueMode::along}};
    m->blocks.back().open = true;
    m->brackets = {{1, 6, 3}};
    if (withTarget) m->target = 6000;
    return m;
}

void stripPage(QWidget* page) {
    auto* layout = static_cast<QVBoxLayout*>(page->layout());
    for (StripSize size : {StripSize::micro, StripSize::run, StripSize::editor}) {
        auto* strip = new RhythmStrip();
        strip->setModel(sampleModel(size == StripSize::editor));
        strip->setOptions({.size = size,
                           .now = size == StripSize::run ? std::optional<double>(2400) : std::nullopt,
                           .selected = size == StripSize::editor ? std::optional<int>(3) : std::nullopt,
                           .showTarget = size == StripSize::editor,
                           .ruler = size == StripSize::editor});
        layout->addWidget(strip);
    }
    auto paused = std::make_shared<StripModel>();
    for (auto [kind, s, pause] : {std::tuple{"focus", 700.0, false}, {"pause", 200.0, true},
                                  {"focus", 800.0, false}, {"short-break", 300.0, false}}) {
        StripBlock b;
        b.kind = kind;
        b.seconds = s;
        b.pause = pause;
        paused->blocks.push_back(b);
    }
    auto* replay = new RhythmStrip();
    replay->setModel(paused);
    replay->setOptions({.size = StripSize::run});
    layout->addWidget(replay);
    quill::engine::Period period;
    period.kind = "focus";
    period.duration = 1500;
    period.cues = {{300, 0, quill::engine::CueMode::pause, "Stretch"},
                   {1380, 60, quill::engine::CueMode::along, std::nullopt}};
    auto* bar = new PeriodBar();
    bar->setPeriod(period);
    bar->setProgress(700, 1500);
    layout->addWidget(bar);
}

}  // namespace

std::vector<GalleryPage> galleryPages() {
    return {
        {"icons", 420, iconsPage},
        {"strip", 520, stripPage},
    };
}

QImage renderGalleryPage(const GalleryPage& page, FocusTheme theme) {
    Page root;
    FocusContext::setScope(&root, theme);
    auto* layout = new QVBoxLayout(&root);
    layout->setContentsMargins(20, 20, 20, 20);
    layout->setSpacing(16);
    page.build(&root);
    root.setFixedWidth(page.width);
    root.adjustSize();
    root.resize(page.width, root.sizeHint().height());
    root.ensurePolished();
    return root.grab().toImage();
}
