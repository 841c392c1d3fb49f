/*
 * Expands a preset document into its timeline, tallies the periods in one pass and joins the
 * tallies worth showing into one line. A document that expands but has nothing to show gives an
 * empty string.
 */
#include "state/describe.h"

#include "l10n/l10n.h"
#include "state/try_expand.h"

#include <QStringList>

#include <algorithm>

namespace quill::state {

QString describe(const Json& document) {
    const auto texts = l10n::current();
    const std::optional<engine::Timeline> timeline = tryExpand(document);
    if (!timeline) {
        return texts->modelsCannotRead();
    }
    int64_t focus = 0;
    int rounds = 0;
    int64_t cues = 0;
    bool open = false;
    for (const engine::Period& period : timeline->periods) {
        if (period.kind == "focus") ++focus;
        // The largest `of` wins, so periods carrying 2 and 4 give 4; a period without one changes
        // nothing.
        if (period.of) rounds = std::max(rounds, *period.of);
        cues += static_cast<int64_t>(period.cues.size());
        open = open || period.open.has_value();
    }
    QStringList parts;
    if (focus > 0) parts << texts->modelsFocusPeriods(focus);
    if (rounds > 1) parts << texts->modelsRounds(rounds);
    if (cues > 0) parts << texts->modelsCues(cues);
    if (open) parts << texts->modelsUntilYouStop();
    return parts.join(QStringLiteral(" · "));
}

}  // namespace quill::state
