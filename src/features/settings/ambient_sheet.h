#pragma once

#include "platform/consumer.h"
#include "run/sound_shelf.h"
#include "state/app_settings.h"
#include "state/setting_enums.h"

#include <QCoroTask>
#include <QWidget>

#include <cstdint>
#include <functional>
#include <optional>
#include <vector>

namespace quill::ui {
class Pressable;
}

// The ambient sound sheet: off and nine sounds in a grid, downloads through the
// sound library, and the volume (stored when the slider is released). UI thread
// only.
namespace quill::features::settings {

// bytes / 1,048,576, rounded to the nearest whole number, at least 1.
int64_t megabytes(int64_t bytes);
// The grid's columns for a width: floor((width + 8) / 84), 3 to 6.
int ambientGridColumns(double width);

// The volume slider: 0.05 to 1. Dragging shows the value; releasing (or a key)
// hands the value to `onRelease`.
class VolumeSlider : public QWidget {
    Q_OBJECT
public:
    VolumeSlider(double value, std::function<void(double)> onRelease, QWidget* parent = nullptr);
    void setValue(double value);
    double value() const { return m_dragged.value_or(m_value); }
    bool dragging() const { return m_dragged.has_value(); }
    void setAnnouncer(std::function<QString(double)> announce);
    QSize sizeHint() const override { return {200, 32}; }

    // The value at x in a slider `width` wide (clamped to 0.05..1). Pure.
    static double valueAt(double x, double width);

protected:
    void paintEvent(QPaintEvent*) override;
    void mousePressEvent(QMouseEvent* event) override;
    void mouseMoveEvent(QMouseEvent* event) override;
    void mouseReleaseEvent(QMouseEvent* event) override;
    void keyPressEvent(QKeyEvent* event) override;

private:
    void announce();
    double m_value;
    std::optional<double> m_dragged;
    std::function<void(double)> m_onRelease;
    std::function<QString(double)> m_announce;
};

class AmbientSheet : public QWidget {
    Q_OBJECT
public:
    explicit AmbientSheet(platform::ProviderContainer& container, QWidget* parent = nullptr);
    ~AmbientSheet() override;

    // The tiles in order: off, then rain, stream, ocean, forest, piano, mine, white,
    // pink, brown.
    const std::vector<std::pair<std::optional<state::Sound>, ui::Pressable*>>& tiles() const {
        return m_tiles;
    }
    int columns() const;
    // Picks a sound (none for off) as a tap on its tile does.
    QCoro::Task<> pick(std::optional<state::Sound> sound);

private:
    void rebuild();

    platform::ProviderContainer& m_container;
    QWidget* m_body = nullptr;
    QWidget* m_grid = nullptr;
    VolumeSlider* m_slider = nullptr;
    std::optional<quill::run::SoundShelf> m_lastShelf;
    std::vector<std::pair<std::optional<state::Sound>, ui::Pressable*>> m_tiles;
    std::optional<platform::Consumer> m_consumer;  // last: stops first
};

// Opens the sheet over `context`.
void showAmbientSheet(QWidget* context, platform::ProviderContainer& container);

}  // namespace quill::features::settings
