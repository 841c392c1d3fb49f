#pragma once
// Moved to features/run; this forwarder goes once every area includes it there.
#include "features/run/start_session.h"
