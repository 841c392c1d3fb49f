#pragma once

#include "platform/state.h"

namespace quill::features::common {

// The segment the together tab shows: 0 rooms, 1 groups, 2 people. Kept for the life
// of the program (not dropped while the tab is hidden); 0 after every start. Other
// areas set it before they lead to the tab (a group link opens it on its groups).
class TogetherSegment : public platform::Notifier<int> {
public:
    static constexpr int rooms = 0;
    static constexpr int groups = 1;
    static constexpr int people = 2;
    void show(int index) { setState(index); }

protected:
    int build() override { return 0; }
};

inline const platform::NotifierProvider<TogetherSegment> togetherSegmentProvider{
    {.name = "togetherSegmentProvider"}};

}  // namespace quill::features::common
