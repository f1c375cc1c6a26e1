#include "player/motion/sequence_inventory.h"

#include <filesystem>

#include "player/plugin_host/plugin.h"
#include "player/sequence/player.h"
#include "player/sequence/sequence.h"

// Walks every track's effects and, for enabled ones, records the plug-in library's file stem
// ("plugins/sprites.so" gives "sprites") and, unless a fader, its blend mode; the sets drop
// duplicates.
SequenceInventory InventoryOf(const TSequence& sequence) {
    SequenceInventory inventory;
    for (const TTrack* t = sequence.firstTrack; t; t = t->next) {
        for (const TEffect* e = t->firstEffect; e; e = e->next) {
            if (!IsActive(e)) continue;
            inventory.plugins.insert(std::filesystem::path(e->plugin->path).stem().string());
            if (!e->IsFader()) inventory.blendModes.insert(e->blendMode);
        }
    }
    return inventory;
}
