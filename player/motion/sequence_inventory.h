// What a sequence uses: the plug-ins of its enabled effects and the blend
// modes they join the frame with.
#pragma once

#include <set>
#include <string>

class TSequence;

struct SequenceInventory {
    // The plug-ins' library names without folder and suffix ("sprites").
    std::set<std::string> plugins;
    // Blend modes of the enabled effects that are not faders.
    std::set<int> blendModes;
};

SequenceInventory InventoryOf(const TSequence& sequence);
