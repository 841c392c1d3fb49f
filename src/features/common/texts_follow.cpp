#include "features/common/texts_follow.h"

#include "l10n/texts_entry.h"
#include "platform/consumer.h"

#include <QLayout>

namespace quill::features::common {

void followTexts(QObject* owner, platform::ProviderContainer& container,
                 std::function<void(const l10n::AppLocalizations&)> apply) {
    platform::Consumer::attach(container, owner, [apply = std::move(apply)](platform::Ref& ref) {
        const auto texts = ref.watch(l10n::textsProvider);
        apply(*texts);
    });
}

void swapWidget(QPointer<QWidget>& slot, QWidget* next) {
    QWidget* old = slot;
    slot = next;
    if (!old) return;
    QWidget* parent = old->parentWidget();
    QLayout* layout = parent ? parent->layout() : nullptr;
    const bool hidden = old->isHidden();
    if (layout && next) {
        delete layout->replaceWidget(old, next);
        next->setVisible(!hidden);
    }
    old->hide();
    old->setParent(nullptr);
    old->deleteLater();
}

}  // namespace quill::features::common
