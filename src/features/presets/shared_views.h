#pragma once
// Moved to features/common; this forwarder goes once every area includes it there.
#include "features/common/shared_views.h"
