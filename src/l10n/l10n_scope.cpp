/*
 * Keeps a catalogue in a scope that is a direct child of an object, and finds it again by climbing
 * parent links. Callers that already hold the old catalogue keep it after a new install.
 */
#include "l10n/l10n_scope.h"

#include <stdexcept>
#include <utility>

namespace quill::l10n {

L10nScope::L10nScope(QObject* root) : QObject(root) {}

void L10nScope::install(QObject* root, std::shared_ptr<const AppLocalizations> texts) {
    if (!root || !texts) return;
    // A deeper search could find a descendant's scope and replace that one's catalogue instead.
    auto* scope = root->findChild<L10nScope*>(QString(), Qt::FindDirectChildrenOnly);
    if (!scope) scope = new L10nScope(root);  // owned by root
    scope->m_texts = std::move(texts);
}

std::shared_ptr<const AppLocalizations> L10nScope::of(const QObject* context) {
    for (const QObject* o = context; o; o = o->parent()) {
        if (auto* scope = o->findChild<L10nScope*>(QString(), Qt::FindDirectChildrenOnly)) {
            return scope->m_texts;
        }
    }
    throw std::logic_error("No catalogue of texts above this object: it is outside the root");
}

}  // namespace quill::l10n
