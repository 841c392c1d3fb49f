#pragma once

#include "ui/focus_icons.h"

#include <QWidget>

// The small marks that the set-up screens share: the numbered ring of a step,
// the empty ring of a step or choice that is still open, and the icon tile at the
// top of a set-up screen. Hidden from assistive technology (the rows speak).
namespace quill::features::onboarding {

// A step's number inside a 28 px circle with a 1.5 px `lineStrong` border.
class NumberRing : public QWidget {
    Q_OBJECT
public:
    explicit NumberRing(int number, QWidget* parent = nullptr);

protected:
    void paintEvent(QPaintEvent* event) override;

private:
    QString m_text;
};

// An empty ring in the muted colour, the size of an icon: what is not done or not
// chosen yet.
class EmptyRing : public QWidget {
    Q_OBJECT
public:
    explicit EmptyRing(int size = 24, QWidget* parent = nullptr);

protected:
    void paintEvent(QPaintEvent* event) override;
};

// The large icon tile that heads a set-up screen, at the start of its own band.
QWidget* iconTileBand(ui::FocusIcons icon, int topSpace);

}  // namespace quill::features::onboarding
