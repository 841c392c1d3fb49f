/*
 * Builds the page shown for an unmatched location: a centred column of title, path and back button
 * on a themed background. The button's action decides when pressed, from the router's state at
 * that moment, between closing this page and going to the first tab.
 */
#include "app/not_found_page.h"

#include "theme/focus_context.h"
#include "ui/buttons.h"
#include "ui/label.h"

#include <QPainter>
#include <QPointer>
#include <QVBoxLayout>

namespace quill::app {

namespace {

// The page's background, from the theme.
class NotFoundPage final : public QWidget {
public:
    NotFoundPage() { setObjectName(QStringLiteral("NotFoundPage")); }

protected:
    void paintEvent(QPaintEvent*) override {
        // The palette is looked up at each paint and not stored, so a repaint after a theme change
        // shows the new colour.
        QPainter(this).fillRect(rect(), theme::FocusContext::c(this).bg);
    }
};

}  // namespace

QWidget* makeNotFoundPage(platform::Router& router, const platform::RouteMatch& match) {
    auto* page = new NotFoundPage;
    auto* layout = new QVBoxLayout(page);
    layout->setContentsMargins(24, 24, 24, 24);
    layout->setSpacing(8);
    // This stretch of 1 against the 2 at the end sets the block above the middle: 300 spare pixels
    // split into 100 above and 200 below.
    layout->addStretch(1);

    auto* title = new ui::KitLabel(QStringLiteral("Page not found"), theme::FocusType::title(),
                                   &theme::Palette::ink, page);
    title->setObjectName(QStringLiteral("NotFoundTitle"));
    title->setAlignment(Qt::AlignHCenter);
    layout->addWidget(title);

    // The path only: a query may carry a token.
    auto* where = new ui::KitLabel(match.location.displayPath(), theme::FocusType::caption(),
                                   &theme::Palette::inkSoft, page);
    where->setObjectName(QStringLiteral("NotFoundPath"));
    where->setMaxLines(1);
    where->setAlignment(Qt::AlignHCenter);
    layout->addWidget(where);
    layout->addSpacing(16);

    // The callback lives as long as the button, which may outlast the router; the guard then reads
    // null and a press does nothing.
    QPointer<platform::Router> guard(&router);
    auto* back = new ui::SecondaryButton(
        QStringLiteral("Back"),
        [guard] {
            if (!guard) return;
            if (guard->canPop()) {
                guard->pop();
            } else {
                guard->goBranch(0, true);
            }
        },
        ui::FocusIcons::back, page);
    back->setObjectName(QStringLiteral("NotFoundBack"));
    layout->addWidget(back, 0, Qt::AlignHCenter);
    layout->addStretch(2);
    return page;
}

}  // namespace quill::app
