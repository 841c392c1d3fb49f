/*
 * Shows modal sheets as a dimmed child laid over the whole window, with a panel sliding up from
 * the bottom edge. showFocusSheetAny makes the overlay, lets the builder create the content around
 * a SheetHandle and opens it; finish() takes one answer, slides the panel out, and then calls the
 * caller back and returns the keyboard focus. The progress value, 0 closed and 1 open, drives both
 * the dimming and the panel's position. Open sheets are found again by object name among the
 * window's direct children, so that name and parent are part of the contract. The confirm and info
 * sheets go the same way.
 */
#include "ui/sheet.h"

#include "theme/focus_context.h"
#include "ui/accessibility.h"
#include "ui/buttons.h"
#include "ui/kit_paint.h"
#include "ui/kit_texts.h"
#include "ui/label.h"
#include "ui/layout_builder.h"
#include "ui/motion.h"
#include "ui/scroll_area.h"
#include "ui/toast_layer.h"

#include <QApplication>
#include <QEvent>
#include <QKeyEvent>
#include <QMouseEvent>
#include <QPainter>
#include <QPainterPath>
#include <QScrollArea>
#include <QVBoxLayout>
#include <QVariantAnimation>

#include <vector>

namespace quill::ui {

using theme::FocusContext;

// The dimmed layer over the window holding the sheet panel.
class SheetOverlay : public QWidget {
public:
    SheetOverlay(QWidget* window, std::optional<double> heightFactor,
                 std::function<void(std::any)> done)
        : QWidget(window), m_heightFactor(heightFactor), m_done(std::move(done)) {
        setObjectName(QStringLiteral("quillSheetOverlay"));
        // Mouse events that nothing in the sheet handles end here instead of travelling up to the
        // window beneath.
        setAttribute(Qt::WA_NoMousePropagation);
        setFocusPolicy(Qt::StrongFocus);
        // Window keys stay quiet while the focus is inside a sheet.
        setProperty("popup", true);
        m_panel = new Panel(this);
        m_scroll = new ScrollArea(m_panel);
        m_scroll->setFrameShape(QFrame::NoFrame);
        m_scroll->setWidgetResizable(true);
        m_scroll->setHorizontalScrollBarPolicy(Qt::ScrollBarAlwaysOff);
        m_scroll->viewport()->setAutoFillBackground(false);
        m_inner = new QWidget();
        m_inner->setAutoFillBackground(false);
        m_column = new QVBoxLayout(m_inner);
        m_column->setContentsMargins(16, 12, 16, 16);
        m_column->setSpacing(14);
        auto* handle = new Handle();
        m_column->addWidget(handle, 0, Qt::AlignHCenter);
        m_scroll->setWidget(m_inner);
        window->installEventFilter(this);
        setGeometry(window->rect());
        // Where the keyboard goes back to when this sheet closes: the control that
        // had it, or else the sheet this one opened over, so Escape still closes that.
        m_focusBefore = QApplication::focusWidget();
        // raise() moves a widget to the end of its parent's child list, so the last match is the
        // topmost open sheet. This one is still hidden and is not counted.
        for (QObject* child : window->children()) {
            auto* other = qobject_cast<QWidget*>(child);
            if (other && other != this && other->objectName() == objectName() && other->isVisible())
                m_below = other;
        }
    }

    // Call it before open(), which measures the column. Null content leaves a sheet with nothing
    // but the handle.
    void setContent(QWidget* content) {
        if (content) m_column->addWidget(content);
        m_column->addStretch(0);
    }

    QWidget* panel() const { return m_panel; }
    QWidget* focusBefore() const { return m_focusBefore.data(); }
    void setFocusBefore(QWidget* widget) { m_focusBefore = widget; }

    void open() {
        show();
        raise();
        // Toasts stay above sheets: a toast on screen stays readable over this one.
        liftToastsOverSheets(parentWidget());
        // The keyboard comes into the sheet, to the field that asked for it on
        // showing (a code to type) or else to the sheet itself.
        const QWidget* focused = window()->focusWidget();
        if (!focused || !isAncestorOf(focused)) setFocus();
        // Sized before the slide, because the animation steps only move the panel. Progress is
        // still 0 here, so the panel starts just below the window's bottom edge.
        layoutPanel();
        animate(0, 1, 250, nullptr);
    }

    // The handle's close and dismiss, a press outside the panel, Escape and a long drag all end
    // here. The first call wins: a second one during the closing slide can neither replace the
    // answer nor run the callback twice. An empty value means the sheet was closed without an
    // answer.
    void finish(std::any value) {
        if (m_finished) return;
        m_finished = true;
        // Content that waits for an answer reads this off its sheet (SheetHandle::
        // sheet()): a closing sheet takes no more answers.
        m_panel->setProperty("quillSheetClosing", true);
        m_value = std::move(value);
        // Starts from the current progress, not from 1: a sheet closed while still opening, say at
        // 0.6, slides back from there without jumping to full height first.
        animate(m_progress, 0, 200, [this] {
            hide();
            // Everything needed later is moved or copied into locals, so nothing after the
            // callback touches the overlay. The callback may open another sheet, or run an event
            // loop in which the overlay is deleted.
            auto done = std::move(m_done);
            std::any value = std::move(m_value);
            QPointer<QWidget> before = m_focusBefore;
            QPointer<QWidget> below = m_below;
            // Deferred because this code can be running inside a signal of the overlay's own
            // animation, a child that dies with it.
            deleteLater();
            if (done) done(std::move(value));
            // The answer may have rebuilt what had the focus: fall back to the sheet below.
            if (before && before->isVisible() && (!below || below->isAncestorOf(before))) {
                // The focus goes back to the earlier control only if it still exists and is
                // visible and, with another sheet below, lies inside that sheet. Otherwise the
                // keyboard would land underneath a sheet that is still open.
                before->setFocus();
            } else if (below && below->isVisible()) {
                below->setFocus();
            }
        });
    }

protected:
    // No layout manages the overlay, so it follows the window's size through this filter. The
    // event is not consumed and goes on to the window.
    bool eventFilter(QObject* watched, QEvent* event) override {
        if (watched == parentWidget() && event->type() == QEvent::Resize) {
            setGeometry(parentWidget()->rect());
            layoutPanel();
        }
        return QWidget::eventFilter(watched, event);
    }

    void paintEvent(QPaintEvent*) override {
        // Fully open, the alpha is 0.4 * 255 = 102; halfway it is 51.
        QPainter(this).fillRect(rect(), QColor(0, 0, 0, static_cast<int>(0.4 * 255 * m_progress)));
    }

    void mousePressEvent(QMouseEvent* event) override {
        if (!m_panel->geometry().contains(event->position().toPoint())) finish(std::any());
    }

    // Keys that the focused widget leaves unhandled climb through its parents and arrive here.
    // Escape therefore works only while the focus is inside the sheet, which is why open() and the
    // focus return take care to put it there.
    void keyPressEvent(QKeyEvent* event) override {
        if (event->key() == Qt::Key_Escape) {
            finish(std::any());
            return;
        }
        QWidget::keyPressEvent(event);
    }

private:
    class Handle : public QWidget {
    public:
        Handle() {
            setFixedSize(36, 4);
            hideFromAccessibility(this);
        }

    protected:
        void paintEvent(QPaintEvent*) override {
            QPainter p(this);
            paintBox(p, rect(), 2, FocusContext::c(this).lineStrong);
        }
    };

    // The sheet itself: `raised`, top corners rounded by 24; dragging it down closes it.
    class Panel : public QWidget {
    public:
        explicit Panel(SheetOverlay* overlay) : QWidget(overlay), m_overlay(overlay) {}

    protected:
        void paintEvent(QPaintEvent*) override {
            QPainter p(this);
            p.setRenderHint(QPainter::Antialiasing);
            QPainterPath shape;
            const QRectF r = rect();
            // The lower edge runs one pixel past the widget and is clipped, so the bottom stays
            // straight and solid. Each arc turns clockwise through 90 degrees in a 48 by 48 box,
            // which makes the radius 24.
            shape.moveTo(r.left(), r.bottom() + 1);
            shape.lineTo(r.left(), r.top() + 24);
            shape.arcTo(QRectF(r.left(), r.top(), 48, 48), 180, -90);
            shape.lineTo(r.right() - 24, r.top());
            shape.arcTo(QRectF(r.right() - 48, r.top(), 48, 48), 90, -90);
            shape.lineTo(r.right(), r.bottom() + 1);
            shape.closeSubpath();
            p.fillPath(shape, FocusContext::c(this).raised);
        }
        // The scroll area is placed by hand, so each resize from layoutPanel has to be passed on
        // to it.
        void resizeEvent(QResizeEvent*) override { m_overlay->m_scroll->setGeometry(rect()); }
        void mousePressEvent(QMouseEvent* event) override {
            // Global coordinates, because the panel moves under the pointer during the drag and
            // local ones would shift along with it.
            m_dragFrom = event->globalPosition().y();
            m_dragging = true;
        }
        void mouseMoveEvent(QMouseEvent* event) override {
            if (!m_dragging) return;
            // Clamped at 0, so dragging upwards can't lift the panel off the bottom edge. The drag
            // leaves the progress value alone, and layoutPanel can put the panel back from it.
            const double dy = std::max(0.0, event->globalPosition().y() - m_dragFrom);
            move(x(), m_overlay->panelTop() + static_cast<int>(dy));
        }
        void mouseReleaseEvent(QMouseEvent* event) override {
            if (!m_dragging) return;
            m_dragging = false;
            const double dy = event->globalPosition().y() - m_dragFrom;
            // The limit is a third of the panel's height but at most 120: a panel 300 high closes
            // beyond 100, one 600 high beyond 120. A shorter drag snaps back.
            if (dy > std::min(120.0, height() / 3.0))
                m_overlay->finish(std::any());
            else
                m_overlay->layoutPanel();
        }

    private:
        SheetOverlay* m_overlay;
        double m_dragFrom = 0;
        bool m_dragging = false;
    };

    // In an overlay 800 high with a panel 400 high, the top is at 800 when closed, 600 at half
    // progress and 400 when open.
    int panelTop() const { return height() - static_cast<int>(m_panel->height() * m_progress); }

    // Safe to call in the middle of an animation, since the position is worked out from the
    // current progress. In a window 900 wide the panel is 640 wide and starts at x 130.
    void layoutPanel() {
        const int w = std::min(width(), 640);
        const double cap = m_heightFactor ? height() * *m_heightFactor : height();
        // The sheet follows its content's height at its width, up to the cap; taller
        // content scrolls inside it.
        const int forWidth = m_inner->layout()->heightForWidth(w);
        // The layout returns -1 when nothing in it depends on the width; the size hint stands in
        // then. With a factor of 0.5 in a window 800 high, content 520 high gets a panel of 400
        // and scrolls.
        const int wanted = forWidth > 0 ? forWidth : m_inner->sizeHint().height();
        const int h = static_cast<int>(std::min<double>(wanted, cap));
        m_panel->resize(w, h);
        m_panel->move((width() - w) / 2, panelTop());
        update();
    }

    void animate(double from, double to, int ms, std::function<void()> finished) {
        // Two running slides would both write the progress. The stopped animation deletes itself,
        // and the QPointer to it then turns null.
        if (m_animation) m_animation->stop();
        // With no motion the end state is set at once and the callback runs before this returns.
        // finish() can thus deliver the answer while its caller is still on the stack.
        if (motionMs(ms) == 0) {
            m_progress = to;
            m_panel->move(m_panel->x(), panelTop());
            update();
            if (finished) finished();
            return;
        }
        auto* a = new QVariantAnimation(this);
        a->setDuration(ms);
        a->setStartValue(from);
        a->setEndValue(to);
        a->setEasingCurve(QEasingCurve::OutCubic);
        connect(a, &QVariantAnimation::valueChanged, this, [this](const QVariant& v) {
            m_progress = v.toDouble();
            m_panel->move(m_panel->x(), panelTop());
            update();
        });
        if (finished) connect(a, &QVariantAnimation::finished, this, finished);
        m_animation = a;
        a->start(QAbstractAnimation::DeleteWhenStopped);
    }

    std::optional<double> m_heightFactor;
    std::function<void(std::any)> m_done;
    // Holds the answer while the closing slide runs.
    std::any m_value;
    bool m_finished = false;
    double m_progress = 0;
    Panel* m_panel = nullptr;
    QScrollArea* m_scroll = nullptr;
    QWidget* m_inner = nullptr;
    QVBoxLayout* m_column = nullptr;
    QPointer<QVariantAnimation> m_animation;
    // Guarded pointers, because either widget can be deleted while this sheet is open.
    QPointer<QWidget> m_focusBefore;
    QPointer<QWidget> m_below;
};

SheetHandle::SheetHandle(SheetOverlay* overlay) : m_overlay(overlay) {}

void SheetHandle::close(std::any value) const {
    if (m_overlay) m_overlay->finish(std::move(value));
}

void SheetHandle::dismiss() const {
    if (m_overlay) m_overlay->finish(std::any());
}

QWidget* SheetHandle::sheet() const {
    return m_overlay ? m_overlay->panel() : nullptr;
}

// The builder runs before the sheet is shown, and its handle is what the content's buttons close
// the sheet with. The returned panel belongs to the overlay, which deletes itself after closing,
// so a caller must not hold on to the plain pointer.
QWidget* showFocusSheetAny(QWidget* context, const SheetBuilder& builder,
                           std::function<void(std::any)> done, std::optional<double> heightFactor) {
    QWidget* window = context->window();
    auto* overlay = new SheetOverlay(window, heightFactor, std::move(done));
    overlay->setContent(builder ? builder(SheetHandle(overlay)) : nullptr);
    overlay->open();
    return overlay->panel();
}

bool sheetOpenOver(const QWidget* context) {
    if (!context) return false;
    const QWidget* window = context->window();
    // A sheet counts as open until it is hidden, so one that is still sliding out gives true.
    for (const QWidget* child : window->findChildren<QWidget*>(QStringLiteral("quillSheetOverlay"),
                                                               Qt::FindDirectChildrenOnly))
        if (child->isVisible()) return true;
    return false;
}

namespace {

// The name narrows the search and the cast confirms the type. It has to be dynamic_cast, as
// SheetOverlay declares no Q_OBJECT for qobject_cast to work with.
std::vector<SheetOverlay*> openSheetsOver(const QWidget* context) {
    std::vector<SheetOverlay*> out;
    for (QWidget* child : context->window()->findChildren<QWidget*>(
             QStringLiteral("quillSheetOverlay"), Qt::FindDirectChildrenOnly))
        if (auto* sheet = dynamic_cast<SheetOverlay*>(child); sheet && sheet->isVisible())
            out.push_back(sheet);
    return out;
}

}  // namespace

// Finds the widget inside `body` that an open sheet would give the focus back to. `body` itself
// doesn't match, because a widget is not its own ancestor.
QWidget* sheetFocusReturnIn(const QWidget* body) {
    if (!body) return nullptr;
    for (SheetOverlay* sheet : openSheetsOver(body))
        if (QWidget* before = sheet->focusBefore(); before && body->isAncestorOf(before))
            return before;
    return nullptr;
}

// Goes with sheetFocusReturnIn when a page is rebuilt under an open sheet: look up the old target,
// then name its replacement here. `from` must still be alive, since its window is asked for the
// sheets. With a null `to`, closing falls back to the sheet below, if there is one.
void moveSheetFocusReturn(const QWidget* from, QWidget* to) {
    if (!from) return;
    for (SheetOverlay* sheet : openSheetsOver(from))
        if (sheet->focusBefore() == from) sheet->setFocusBefore(to);
}

QWidget* confirmSheet(QWidget* context, const QString& confirm, const QString& cancel,
                      const QString& title, std::function<void(bool)> done,
                      std::optional<QString> body, bool destructive) {
    return showFocusSheet<bool>(
        context,
        [=](const SheetHandle& sheet) {
            auto* yes = new PrimaryButton(confirm, [sheet] { sheet.close(true); });
            if (destructive) yes->setColors(&theme::Palette::error, &theme::Palette::bg);
            auto* no = new QuietButton(cancel, [sheet] { sheet.close(false); });
            no->setExpand(true);
            return new Gap({new SheetTitle(title, body), yes, no}, 12);
        },
        [done = std::move(done)](std::optional<bool> chosen) {
            // Escape, a press outside or a drag brings no value, and that counts as a no.
            if (done) done(chosen.value_or(false));
        });
}

// The strings are taken by value because a coroutine's references could dangle once it suspends.
QCoro::Task<bool> awaitConfirmSheet(QWidget* context, QString confirm, QString cancel,
                                    QString title, std::optional<QString> body, bool destructive) {
    // Shared by the callback and this coroutine, so the result lives until both have let go of it.
    auto result = std::make_shared<SheetResult>();
    confirmSheet(
        context, confirm, cancel, title,
        [result](bool chosen) {
            // Stored before the signal, because the signal resumes the coroutine, which reads the
            // value straight away.
            result->value = chosen;
            emit result->closed();
        },
        body, destructive);
    co_await qCoro(result.get(), &SheetResult::closed);
    co_return std::any_cast<bool>(result->value);
}

SheetTitle::SheetTitle(const QString& title, std::optional<QString> caption, QWidget* parent)
    : QWidget(parent) {
    auto* column = ui::columnLayout(this, 4);
    auto* heading = new KitLabel(title, theme::FocusType::title(), &theme::Palette::ink);
    setAccessibleRole(heading, QAccessible::Heading);
    column->addWidget(heading);
    if (caption)
        column->addWidget(
            new KitLabel(*caption, theme::FocusType::caption(), &theme::Palette::inkSoft));
}

Gap::Gap(const QList<QWidget*>& children, double gap, QWidget* parent) : QWidget(parent) {
    auto* column = ui::columnLayout(this, static_cast<int>(gap));
    for (QWidget* child : children) column->addWidget(child);
}

namespace {

class InfoTarget : public Pressable {
public:
    using Pressable::Pressable;

protected:
    void paintEvent(QPaintEvent*) override {
        QPainter p(this);
        // A 20 pixel icon at offset 10 is centred in the 40 by 40 target: 10 + 20 + 10.
        paintIcon(p, FocusIcons::info, QPointF(10, 10), 20, FocusContext::c(this).inkSoft);
    }
};

}  // namespace

InfoButton::InfoButton(const QString& title, const QString& body, QWidget* parent)
    : QWidget(parent) {
    setFixedSize(40, 40);
    auto* target = new InfoTarget(this);
    target->setGeometry(0, 0, 40, 40);
    target->setFocusRingRadius(-1);
    const QString about = kit_text::infoAbout(title);
    target->setSemanticLabel(about);
    target->setTooltipText(about);
    // Title and body are captured by copy, because the tap comes long after the constructor's
    // references have ended. The sheet passes an empty callback, as nobody waits for an answer to
    // an explanation.
    target->setOnTap([this, title, body] {
        showFocusSheet<bool>(
            this,
            [title, body](const SheetHandle& sheet) {
                auto* text = new KitLabel(body, theme::FocusType::body(), &theme::Palette::ink);
                auto* gotIt = new QuietButton(kit_text::gotIt(), [sheet] { sheet.dismiss(); });
                gotIt->setExpand(true);
                return new Gap({new SheetTitle(title), text, gotIt}, 12);
            },
            {});
    });
    m_target = target;
}

}  // namespace quill::ui
