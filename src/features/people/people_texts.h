#pragma once

#include "l10n/l10n.h"

#include <QString>

#include <cstdint>
#include <exception>
#include <string>

// Texts the people screens share: short counts, the labels of directory tags and
// the text of a failed request. UI thread (the catalogue is the caller's).
namespace quill::features::people {

// A count in at most four characters: below 1000 its digits (a negative count too);
// else tenths of thousands or millions, cut (never rounded), with "k" or "M", the
// tenth left out when it is 0 or the whole part has two digits or more: 1000 "1k",
// 1234 "1.2k", 15500 "15k", 2500000 "2.5M". Pure.
QString shortCount(int64_t n);

// The shown label of a directory tag; any other tag is answered unchanged.
QString tagLabel(const l10n::AppLocalizations& texts, const std::string& tag);

// The text a people screen shows for a failed request: the server's detail of an
// ApiException, else the could-not-reach text.
// The location of a page named by one value: "/" + `first` + "/" + the value as one
// escaped segment.
QString pageLocation(const char* first, const std::string& value);

QString failureText(const l10n::AppLocalizations& texts, std::exception_ptr error);

}  // namespace quill::features::people
