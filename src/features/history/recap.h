#pragma once

#include "features/run/session_summary.h"
#include "l10n/app_localizations.h"
#include "platform/consumer.h"
#include "platform/state.h"

#include <QByteArray>
#include <QCoroTask>
#include <QString>
#include <QWidget>

#include <memory>
#include <optional>
#include <utility>
#include <vector>

// The recap of a session: a square picture (the mark, the preset's name and date,
// the strip of what happened, up to three facts and the maker's line) and its share
// sheet. This desktop has no system share service: the sheet saves the picture
// through the file dialog or puts the picture and its text on the clipboard, both
// through one Sharer that tests replace. UI thread.
namespace quill::features::history {

// The recap's values: the summary and, for a session of a stored preset, its task
// tally (done, counted).
struct Recap {
    run::SessionSummary summary;
    std::optional<std::pair<int, int>> tally;

    std::optional<double> rating() const;
    // "a session of {preset}" or "{done} of {planned} rounds of {preset}".
    QString rounds(const l10n::AppLocalizations& texts) const;
    // The text shared with the picture.
    QString text(const l10n::AppLocalizations& texts) const;
    // (label, value) of the facts that apply, at most three, in order: focused,
    // rounds, tasks, focus felt.
    std::vector<std::pair<QString, QString>> facts(const l10n::AppLocalizations& texts) const;
};

// The 360 × 360 picture of a recap. Has no state; the text is plain.
class RecapCard : public QWidget {
    Q_OBJECT
public:
    RecapCard(const l10n::AppLocalizations& texts, const Recap& recap, QWidget* parent = nullptr);
    static constexpr int kSide = 360;
};

// The card drawn at pixel ratio 3 (1080 × 1080 whatever the screen) as PNG bytes;
// throws std::runtime_error when it cannot be encoded.
QByteArray recapPng(QWidget* card);

inline constexpr const char* kRecapFileName = "quillmere-recap.png";
inline constexpr const char* kRecapMimeType = "image/png";

// What the sheet hands on.
struct SharedImage {
    QByteArray png;
    QString text;
    QString fileName;
    QString mimeType;
    // The title of the file dialog that saves it.
    QString saveTitle;
};

// How the picture leaves the program.
class Sharer {
public:
    enum class Way { saveImage, copy };
    virtual ~Sharer() = default;
    // Saves the picture through the file dialog (a dismissed dialog is not a
    // failure), or copies the picture and its text to the clipboard.
    virtual QCoro::Task<> share(QWidget* context, SharedImage image, Way way) = 0;
};

// The desktop sharer: the file dialog and the clipboard.
class DesktopSharer final : public Sharer {
public:
    QCoro::Task<> share(QWidget* context, SharedImage image, Way way) override;
};

extern const platform::Provider<std::shared_ptr<Sharer>> recapSharerProvider;

// The sheet's content (built by showRecapSheet; public for tests and the gallery).
class RecapSheet : public QWidget {
    Q_OBJECT
public:
    RecapSheet(platform::ProviderContainer& container, run::SessionSummary summary,
               std::function<void()> close, QWidget* parent = nullptr);
    ~RecapSheet() override;
    bool busy() const { return m_busy; }
    // Renders the card and hands it to the sharer; closes the sheet when done.
    void share(Sharer::Way way);

private:
    void rebuild();

    platform::ProviderContainer& m_container;
    run::SessionSummary m_summary;
    std::function<void()> m_close;
    std::shared_ptr<const l10n::AppLocalizations> m_texts;  // from the texts entry
    std::unique_ptr<Recap> m_recap;
    QWidget* m_content = nullptr;
    QWidget* m_card = nullptr;
    QList<QWidget*> m_shareButtons;
    bool m_busy = false;
    std::unique_ptr<platform::Consumer> m_consumer;
};

// Opens the share sheet of a session's recap.
void showRecapSheet(QWidget* context, platform::ProviderContainer& container,
                    const run::SessionSummary& summary);

}  // namespace quill::features::history
