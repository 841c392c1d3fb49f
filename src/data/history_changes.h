#pragma once

#include "data/db.h"
#include "data/list_changes.h"

namespace quill::data {

// The history of `db` (what AppDatabase::watchHistory lists) told as its changes:
// the whole list first, then after each change the rows that arrived or changed
// and where the others went, so a history of years reaches the UI thread as a few
// rows. The worker keeps the list it told last. Called on the UI thread; `db`
// outlives the subscription.
SqlSubscription watchHistoryChanges(AppDatabase& db, OnRows<ListChanges<SessionRow>> onChanges,
                                    OnError onError = {});

// The live presets (what AppDatabase::watchPresets lists) told the same way, so a
// sync that brings a page of presets hands the UI thread that page, not every
// preset again. Called on the UI thread; `db` outlives the subscription.
SqlSubscription watchPresetChanges(AppDatabase& db, OnRows<ListChanges<PresetRow>> onChanges,
                                   OnError onError = {});

}  // namespace quill::data
