/*
 * Frames the app's tabs: the navigation shell's branch area fills the top and a painted row of
 * buttons sits below it. A tap only asks the shell to change branch; the highlight follows when
 * the shell reports its new index and markCurrent passes it to the buttons. Two consumers supply
 * the rest, one the labels and one the bar's visibility. Each button keeps a single progress value
 * between its plain and current looks, which the animation moves and the painting reads.
 */
#include "features/presets/home_shell.h"

#include "features/common/desktop_sidebar.h"
#include "l10n/texts_entry.h"
#include "platform/consumer.h"
#include "theme/focus_context.h"
#include "ui/accessibility.h"
#include "ui/kit_paint.h"
#include "ui/layout_builder.h"
#include "ui/motion.h"
#include "ui/text_paint.h"

#include <QHBoxLayout>
#include <QPainter>
#include <QVBoxLayout>

#include <array>

namespace quill::features::presets {

using theme::FocusContext;
using theme::Palette;
namespace type = theme::FocusType;

namespace {

// Entry i belongs to branch i and to labels[i] in HomeShell, so the three orders must agree. The
// size also caps the number of tabs, which keeps the label lookup inside its five texts.
constexpr std::array<ui::FocusIcons, 5> kTabIcons = {
    ui::FocusIcons::timer, ui::FocusIcons::calendar, ui::FocusIcons::people, ui::FocusIcons::bars,
    ui::FocusIcons::account};

// Shared by sizeHint and paintEvent, so the reserved height follows the pill when these change.
constexpr double kPillWidth = 56;
constexpr double kPillHeight = 30;
constexpr double kPillTop = 8;

// Blends each channel linearly, alpha included: red 0.2 and 0.6 at t = 0.5 give 0.4. Keep t within
// 0 to 1, since QColor rejects channels outside that range.
QColor mix(const QColor& a, const QColor& b, double t) {
    return QColor::fromRgbF(
        a.redF() + (b.redF() - a.redF()) * t, a.greenF() + (b.greenF() - a.greenF()) * t,
        a.blueF() + (b.blueF() - a.blueF()) * t, a.alphaF() + (b.alphaF() - a.alphaF()) * t);
}

// The bar: a top border line on the surface colour.
class TabBarFrame : public QWidget {
public:
    using QWidget::QWidget;

protected:
    void paintEvent(QPaintEvent*) override {
        const Palette& c = FocusContext::c(this);
        QPainter p(this);
        p.fillRect(rect(), c.surface);
        p.fillRect(QRectF(0, 0, width(), 1), c.line);
    }
};

}  // namespace

TabButton::TabButton(ui::FocusIcons icon, QWidget* parent) : ui::Pressable(parent), m_icon(icon) {
    setSizePolicy(QSizePolicy::Expanding, QSizePolicy::Preferred);
    setMinimumHeight(68);
    // Set here because setCurrent(false) returns early on a new button and would leave the state
    // unset.
    ui::setAccessibleSelected(this, false);
}

void TabButton::setLabel(const QString& label) {
    if (label == m_label) return;
    m_label = label;
    setSemanticLabel(label);
    setTooltipText(QString());
    updateGeometry();
    update();
}

void TabButton::setCurrent(bool current) {
    if (current == m_current) return;
    m_current = current;
    // The accessible state switches at once; only the painted look takes time.
    ui::setAccessibleSelected(this, current);
    const double target = current ? 1.0 : 0.0;
    // Two running animations would both write m_t. Stopping keeps the value reached, so a tab left
    // at 0.4 fades from 0.4 to 0 without a jump.
    if (m_animation) m_animation->stop();
    const int ms = ui::motionMs(200);
    if (ms == 0) {
        m_t = target;
        update();
        return;
    }
    auto* animation = new QVariantAnimation(this);
    animation->setStartValue(m_t);
    animation->setEndValue(target);
    animation->setDuration(ms);
    animation->setEasingCurve(QEasingCurve::OutCubic);
    connect(animation, &QVariantAnimation::valueChanged, this, [this](const QVariant& v) {
        m_t = v.toDouble();
        update();
    });
    m_animation = animation;
    // The animation deletes itself when it stops, and the QPointer then turns null, so a later
    // setCurrent does not touch a dead object.
    animation->start(QAbstractAnimation::DeleteWhenStopped);
}

QSize TabButton::sizeHint() const {
    const auto& style = type::micro();
    // 8 + 30 + 4 + 6 = 48 plus two text lines, reserved even when the label needs only one.
    return QSize(64, static_cast<int>(kPillTop + kPillHeight + 4 + 2 * style.lineHeight + 6));
}

void TabButton::paintEvent(QPaintEvent*) {
    const Palette& c = FocusContext::c(this);
    QPainter p(this);
    p.setRenderHint(QPainter::Antialiasing);
    const QRectF pill(width() / 2.0 - kPillWidth / 2, kPillTop, kPillWidth, kPillHeight);
    // Scaling the alpha fades the pill in: a fill of alpha 0.5 is drawn at 0.25 halfway through.
    if (m_t > 0) {
        QColor fill = c.focusTint;
        fill.setAlphaF(fill.alphaF() * m_t);
        QColor outline = c.lineStrong;
        outline.setAlphaF(outline.alphaF() * m_t);
        ui::paintBox(p, pill, kPillHeight / 2, fill, outline, 1);
    }
    const QColor ink = mix(c.inkFaint, c.focusInk, m_t);
    ui::paintIcon(p, m_icon, QPointF(pill.center().x() - 11, pill.center().y() - 11), 22, ink);
    // Starts at y = 42, 4 below the pill's bottom edge at 38.
    const QRectF text(2, pill.bottom() + 4, width() - 4, height() - pill.bottom() - 4);
    ui::drawWrapped(p, type::micro(), m_label, text, mix(c.inkSoft, c.ink, m_t), 2,
                    Qt::AlignHCenter);
}

HomeShell::HomeShell(platform::NavigationShell& shell, const platform::ScreenContext& ctx,
                     QWidget* parent)
    : QWidget(parent), m_shell(&shell) {
    setObjectName(QStringLiteral("HomeShell"));
    auto* layout = ui::columnLayout(this);
    layout->addWidget(shell.branchArea(), 1);

    m_bar = new TabBarFrame(this);
    m_bar->setMinimumHeight(72);
    auto* row = new QHBoxLayout(m_bar);
    row->setContentsMargins(4, 1, 4, 4);
    row->setSpacing(0);
    for (int i = 0; i < shell.branchCount() && i < static_cast<int>(kTabIcons.size()); ++i) {
        auto* tab = new TabButton(kTabIcons[static_cast<size_t>(i)], m_bar);
        tab->setObjectName(QStringLiteral("Tab%1").arg(i));
        // The handler can outlive the shell; the guarded pointer makes such a tap do nothing.
        QPointer<platform::NavigationShell> nav(&shell);
        tab->setOnTap([nav, i] {
            if (!nav) return;
            // Pressing the current tab takes it back to its root page.
            nav->goBranch(i, nav->currentIndex() == i);
        });
        row->addWidget(tab, 1);
        m_tabs.push_back(tab);
    }
    layout->addWidget(m_bar);
    // The signal reports only later changes, so the starting tab is marked by hand.
    markCurrent(shell.currentIndex());
    connect(&shell, &platform::NavigationShell::currentIndexChanged, this,
            [this](int index) { markCurrent(index); });

    platform::Consumer::attach(ctx.container, this, [this](platform::Ref& ref) {
        const auto texts = ref.watch(l10n::textsProvider);
        const QString labels[] = {texts->homeTabFocus(), texts->homeTabPlan(),
                                  texts->homeTabTogether(), texts->homeTabInsights(),
                                  texts->homeTabYou()};
        for (size_t i = 0; i < m_tabs.size(); ++i) m_tabs[i]->setLabel(labels[i]);
    });
    // The desktop sidebar offers the tabs on a wide window; the bar gives way to it.
    platform::Consumer::attach(ctx.container, m_bar, [this](platform::Ref& ref) {
        m_bar->setVisible(!ref.watch(common::desktopSidebarProvider));
    });
}

void HomeShell::markCurrent(int index) {
    // Visits every tab, so the old highlight needs no record; setCurrent ignores the unchanged
    // ones.
    for (int i = 0; i < static_cast<int>(m_tabs.size()); ++i)
        m_tabs[static_cast<size_t>(i)]->setCurrent(i == index);
}

void HomeShell::paintEvent(QPaintEvent*) {
    QPainter p(this);
    p.fillRect(rect(), FocusContext::c(this).bg);
}

QWidget* homeShell(platform::NavigationShell& shell, const platform::ScreenContext& ctx) {
    return new HomeShell(shell, ctx);
}

}  // namespace quill::features::presets
