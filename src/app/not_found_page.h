#pragma once

#include "platform/router.h"

class QWidget;

namespace quill::app {

// The page of a location that matches no route, drawn with the kit: a title, the
// path (never the query, cut to one line) and a button back (the page below, or
// the first tab when there is none). Its texts are in English, like the toolkit's
// own. The view owns what it returns.
QWidget* makeNotFoundPage(platform::Router& router, const platform::RouteMatch& match);

}  // namespace quill::app
