#pragma once

#include "l10n/app_localizations.h"

#include <QObject>

#include <memory>

namespace quill::l10n {

// The catalogue that a screen reads from its place in the object tree. The root
// application object installs a scope on itself (and replaces its catalogue when
// the language changes); any object at or below it finds the catalogue of the
// nearest scope above it. UI thread only.
class L10nScope : public QObject {
    Q_OBJECT

public:
    // Installs `texts` as the catalogue of `root`, replacing the one it had. The
    // scope belongs to `root`. A null catalogue is ignored.
    static void install(QObject* root, std::shared_ptr<const AppLocalizations> texts);

    // The catalogue of the nearest scope at or above `context`. Asking outside
    // every scope is a programming error: it throws std::logic_error.
    static std::shared_ptr<const AppLocalizations> of(const QObject* context);

private:
    explicit L10nScope(QObject* root);

    std::shared_ptr<const AppLocalizations> m_texts;
};

// Shorthand for L10nScope::of, as screens write it.
inline std::shared_ptr<const AppLocalizations> l10n(const QObject* context) {
    return L10nScope::of(context);
}

}  // namespace quill::l10n
