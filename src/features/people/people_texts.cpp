/*
 * Turns raw values into what people screens show or navigate by: a count into its short form, a
 * tag into its label, an exception into a message, and a page name with a value into a location,
 * with no state kept between calls.
 */
#include "features/people/people_texts.h"

#include "features/common/cloud_failure.h"
#include "platform/location.h"

namespace quill::features::people {

QString shortCount(int64_t n) {
    if (n < 1000) return QString::number(n);
    const bool millions = n >= 1'000'000;
    const int64_t divisor = millions ? 1'000'000 : 1'000;
    const QLatin1Char suffix(millions ? 'M' : 'k');
    // Tenths of the unit, cut: 1999 is 1.9k, never 2k.
    const int64_t tenths = n / (divisor / 10);
    // 1050000 has 10 tenths of a million, so the tenth is 0 and the text is "1M". 999999 has 9999
    // tenths of a thousand, which is cut to "999k", so the "k" range never reaches "1000k".
    if (tenths < 100 && tenths % 10 != 0)
        return QString::number(tenths / 10) + QLatin1Char('.') + QString::number(tenths % 10) +
               suffix;
    return QString::number(tenths / 10) + suffix;
}

// The comparison is exact, case included: "Maths" is not "maths" and comes back as it was given.
QString tagLabel(const l10n::AppLocalizations& texts, const std::string& tag) {
    if (tag == "maths") return texts.tagMaths();
    if (tag == "science") return texts.tagScience();
    if (tag == "languages") return texts.tagLanguages();
    if (tag == "humanities") return texts.tagHumanities();
    if (tag == "coding") return texts.tagCoding();
    if (tag == "exam-prep") return texts.tagExamPrep();
    if (tag == "reading") return texts.tagReading();
    if (tag == "writing") return texts.presetIconWriting();
    if (tag == "creative") return texts.tagCreative();
    if (tag == "work") return texts.tagWork();
    if (tag == "deep-work") return texts.tagDeepWork();
    if (tag == "pomodoro") return texts.tagPomodoro();
    if (tag == "short-sessions") return texts.tagShortSessions();
    if (tag == "long-sessions") return texts.tagLongSessions();
    return QString::fromStdString(tag);
}

QString failureText(const l10n::AppLocalizations& texts, std::exception_ptr error) {
    return common::cloudFailureText(std::move(error), texts, texts.creatorsCouldNotReach());
}

// `first` is read as Latin-1, so it should be a plain literal; `value` is read as UTF-8 and may
// hold other scripts.
QString pageLocation(const char* first, const std::string& value) {
    return platform::Location::of({QString::fromLatin1(first), QString::fromStdString(value)})
        .toString();
}

}  // namespace quill::features::people
