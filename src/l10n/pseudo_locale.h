#pragma once

#include "l10n/message.h"

#include <QString>
#include <QStringView>

namespace quill::l10n {

// The pseudo-English texts of the "en_XA" catalogue, derived from English so that
// a tester sees which texts come from the catalogue, whether accented letters
// render, and whether layouts survive texts about 40 per cent longer. Pure
// functions; any thread.

// Transforms one run of fixed text: the spaces at its end are set aside, every
// letter of the accent table becomes its precomposed look-alike, and the run is
// padded with " one two ..." counting words whose letters make at least 40 per
// cent of the run's non-space characters (at most fourteen words). A run of
// spaces only stays as it is.
QString pseudoRun(QStringView run);

// The pseudo text of a text without parameters: the run, between "[" and "]".
QString pseudoText(QStringView text);

// The pseudo message of a message: every run of fixed text (each form and case on
// its own) transformed, parameters and case names untouched, and the whole
// message between "[" and "]".
Message pseudoMessage(const Message& message);

}  // namespace quill::l10n
