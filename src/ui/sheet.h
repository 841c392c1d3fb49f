#pragma once

#include <QCoroSignal>
#include <QCoroTask>
#include <QPointer>
#include <QWidget>

#include <any>
#include <functional>
#include <optional>

// The shared sheet that slides up from the bottom edge over the current window,
// with the titles and spacing used inside it. A sheet hands its result to a
// callback when it has closed; nothing waits in a nested event loop.
namespace quill::ui {

class SheetOverlay;

// What the content of a sheet uses to close it. Cheap to copy; does nothing once
// the sheet has gone.
class SheetHandle {
public:
    SheetHandle() = default;
    explicit SheetHandle(SheetOverlay* overlay);
    // Closes the sheet with a value.
    void close(std::any value) const;
    // Closes the sheet without a value (as a tap outside does).
    void dismiss() const;
    // The sheet's own widget (its context), or null once gone.
    QWidget* sheet() const;

private:
    QPointer<SheetOverlay> m_overlay;
};

using SheetBuilder = std::function<QWidget*(const SheetHandle&)>;

// Opens a sheet over `context`'s window around the builder's content. `done` runs
// once after the sheet closed, with the value it was closed with or an empty any.
// `heightFactor` caps the sheet at that share of the window height (else the full
// height). Returns the sheet (owned by the window). UI thread.
QWidget* showFocusSheetAny(QWidget* context, const SheetBuilder& builder,
                           std::function<void(std::any)> done,
                           std::optional<double> heightFactor = std::nullopt);

// The typed form: `done` gets the value, or none when dismissed (or closed with a
// value of another type).
template <class T>
QWidget* showFocusSheet(QWidget* context, const SheetBuilder& builder,
                        std::function<void(std::optional<T>)> done,
                        std::optional<double> heightFactor = std::nullopt) {
    return showFocusSheetAny(
        context, builder,
        [done = std::move(done)](std::any value) {
            if (!done) return;
            if (const T* v = std::any_cast<T>(&value))
                done(*v);
            else
                done(std::nullopt);
        },
        heightFactor);
}

// Carries a sheet's result to a coroutine awaiting it.
class SheetResult : public QObject {
    Q_OBJECT
public:
    std::any value;
signals:
    void closed();
};

// The awaitable form: resumes when the sheet has closed, with its value or none.
// Keep `context` alive across the await or check it afterwards.
template <class T>
QCoro::Task<std::optional<T>> awaitFocusSheet(QWidget* context, SheetBuilder builder,
                                              std::optional<double> heightFactor = std::nullopt) {
    auto result = std::make_shared<SheetResult>();
    showFocusSheetAny(
        context, builder,
        [result](std::any value) {
            result->value = std::move(value);
            emit result->closed();
        },
        heightFactor);
    co_await qCoro(result.get(), &SheetResult::closed);
    if (const T* v = std::any_cast<T>(&result->value)) co_return *v;
    co_return std::nullopt;
}

// Whether a sheet is open over `context`'s window (it covers whatever is below).
bool sheetOpenOver(const QWidget* context);

// The control inside `body` that a sheet open over its window gives the keyboard
// back to when it closes; null when no open sheet goes back into `body`.
QWidget* sheetFocusReturnIn(const QWidget* body);

// Open sheets that would give the keyboard back to `from` give it to `to` instead:
// a body built anew while a sheet covers it hands over its control's place.
void moveSheetFocusReturn(const QWidget* from, QWidget* to);

// A question with a confirm and a cancel button; `done` gets true only when the
// confirm button was chosen. Destructive questions fill the confirm button with
// the error colour.
QWidget* confirmSheet(QWidget* context, const QString& confirm, const QString& cancel,
                      const QString& title, std::function<void(bool)> done,
                      std::optional<QString> body = std::nullopt, bool destructive = true);

// The awaitable confirmSheet: true only for the confirm button.
QCoro::Task<bool> awaitConfirmSheet(QWidget* context, QString confirm, QString cancel,
                                    QString title, std::optional<QString> body = std::nullopt,
                                    bool destructive = true);

// The title of a sheet (a header for assistive technology) with an optional caption.
class SheetTitle : public QWidget {
    Q_OBJECT
public:
    SheetTitle(const QString& title, std::optional<QString> caption = std::nullopt,
               QWidget* parent = nullptr);
};

// A column that stretches its children and puts `gap` between each two neighbours.
class Gap : public QWidget {
    Q_OBJECT
public:
    Gap(const QList<QWidget*>& children, double gap = 12, QWidget* parent = nullptr);
};

// A small info icon (40 by 40) that opens a sheet explaining the setting beside
// it; labelled and tooltipped "About <title>".
class InfoButton : public QWidget {
    Q_OBJECT
public:
    InfoButton(const QString& title, const QString& body, QWidget* parent = nullptr);
    // The target inside (for tests).
    class Pressable* target() const {
        return m_target;
    }

private:
    class Pressable* m_target;
};

}  // namespace quill::ui
