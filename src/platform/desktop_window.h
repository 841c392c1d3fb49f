#pragma once

#include <QObject>
#include <QPointer>
#include <QRect>
#include <QSize>
#include <QTimer>

#include <functional>
#include <memory>
#include <vector>

class QWidget;

// The window-management service of the desktop host: the calls it makes on the
// program's top-level window, and the window's events. Geometry is in logical
// pixels, in the coordinates of the virtual desktop. UI thread only.
namespace quill::platform {

class X11Connection;

// One row of a window shape: pixels x0 <= x < x1 on line y, in window pixels.
struct ShapeRow {
    int y;
    int x0;
    int x1;
    bool operator==(const ShapeRow&) const = default;
};

class DesktopWindow {
public:
    // What the window reports; each may be empty.
    struct Events {
        std::function<void()> closeRequested;  // only while close is prevented
        std::function<void()> minimised;
        std::function<void()> moved;  // once a move by the user has ended
    };

    virtual ~DesktopWindow() = default;
    virtual void listen(Events events) = 0;

    virtual void setTitle(const QString& title) = 0;
    // Shows the window, restoring it when minimised; `activate` false leaves the
    // keyboard focus where it is.
    virtual void show(bool activate) = 0;
    virtual void focus() = 0;
    virtual void hide() = 0;
    virtual bool isVisible() const = 0;
    virtual bool isMinimised() const = 0;
    virtual void minimise() = 0;
    virtual void restore() = 0;
    // The window's rectangle without its frame.
    virtual QRect bounds() const = 0;
    virtual void setBounds(const QRect& bounds) = 0;
    // The window's outer rectangle, frame included.
    virtual QRect frame() const = 0;
    // Moves the outer rectangle's top-left corner to `topLeft`.
    virtual void moveFrameTo(QPoint topLeft) = 0;
    virtual void setSize(QSize size) = 0;
    virtual void setMinimumSize(QSize size) = 0;
    virtual void setFrameless(bool on) = 0;  // off: the normal title bar and buttons
    virtual void setShadow(bool on) = 0;
    virtual void setTransparentBackground(bool on) = 0;
    virtual void setResizable(bool on) = 0;
    virtual void setAlwaysOnTop(bool on) = 0;
    virtual void setSkipTaskbar(bool on) = 0;
    virtual void setFullScreen(bool on) = 0;
    // Lets the window manager move the window with the pressed mouse button.
    virtual void startDragging() = 0;
    // While on, a close request does not close the window but raises closeRequested.
    virtual void setPreventClose(bool on) = 0;
    // Closes the window for good and ends the program's event loop.
    virtual void destroy() = 0;
    // The work area (the screen less panels and docks) of the window's screen.
    virtual QRect workArea() const = 0;
    // Device pixels per logical pixel of the window's screen.
    virtual double scale() const = 0;
    // Limits what is drawn and what takes the mouse to the rows; empty rows
    // clear the shape.
    virtual void setShape(const std::vector<ShapeRow>& rows) = 0;
};

// The real window: a Qt top-level widget, with the window-manager states (task
// bar entry, full screen) and the shape set over X where Qt runs on X, and with
// Qt's own calls elsewhere. The widget is not owned.
class QtDesktopWindow final : public QObject, public DesktopWindow {
    Q_OBJECT
public:
    explicit QtDesktopWindow(QWidget* window, QObject* parent = nullptr);
    ~QtDesktopWindow() override;

    void listen(Events events) override { m_events = std::move(events); }
    void setTitle(const QString& title) override;
    void show(bool activate) override;
    void focus() override;
    void hide() override;
    bool isVisible() const override;
    bool isMinimised() const override;
    void minimise() override;
    void restore() override;
    QRect bounds() const override;
    void setBounds(const QRect& bounds) override;
    QRect frame() const override;
    void moveFrameTo(QPoint topLeft) override;
    void setSize(QSize size) override;
    void setMinimumSize(QSize size) override;
    void setFrameless(bool on) override;
    void setShadow(bool) override {}
    void setTransparentBackground(bool on) override;
    void setResizable(bool on) override;
    void setAlwaysOnTop(bool on) override;
    void setSkipTaskbar(bool on) override;
    void setFullScreen(bool on) override;
    void startDragging() override;
    void setPreventClose(bool on) override { m_preventClose = on; }
    void destroy() override;
    QRect workArea() const override;
    double scale() const override;
    void setShape(const std::vector<ShapeRow>& rows) override;

    // How long the window must keep still, with no mouse button held, before a
    // move counts as ended. X tells no end of a move.
    static constexpr int kMoveQuietMs = 250;

protected:
    bool eventFilter(QObject* watched, QEvent* event) override;

private:
    void setFlag(Qt::WindowType flag, bool on);
    void applyWindowStates();
    void moveSettled();
    bool buttonHeld() const;

    QPointer<QWidget> m_window;
    std::unique_ptr<X11Connection> m_x;  // none off X
    Events m_events;
    bool m_preventClose = false;
    bool m_resizable = true;
    bool m_skipTaskbar = false;
    bool m_fullScreen = false;
    bool m_dragging = false;
    std::vector<ShapeRow> m_shape;
    QTimer m_moveQuiet;
};

}  // namespace quill::platform
