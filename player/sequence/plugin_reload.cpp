/*
 * Releases every instance of one plug-in in a sequence, then reloads the plug-in's library through
 * the manager and returns a log line. ReloadPlugin first runs ReleaseInstancesOf, which calls done
 * on each initialised effect bound to the plug-in and marks every bound effect for initialisation.
 * It then counts those effects and asks the manager to reload.
 */
#include "player/sequence/plugin_reload.h"

#include <cstring>

#include "player/plugin_host/plugin_manager.h"
#include "player/sequence/sequence.h"

void ReleaseInstancesOf(TSequence* sequence, const TPlugin* plugin) {
    if (!sequence || !plugin) return;
    for (TTrack* track = sequence->firstTrack; track; track = track->next) {
        for (TEffect* e = track->firstEffect; e; e = e->next) {
            if (e->plugin != plugin) continue;
            if (e->initialised && plugin->done) plugin->done(e->settings);
            e->initialised = 0;
            e->needsInit = 1;
        }
    }
}

std::string ReloadPlugin(TPluginManager* manager, TPlugin* plugin, TSequence* sequence) {
    ReleaseInstancesOf(sequence, plugin);
    int effects = 0;
    if (sequence)
        for (TTrack* track = sequence->firstTrack; track; track = track->next)
            for (TEffect* e = track->firstEffect; e; e = e->next) effects += e->plugin == plugin;
    // The name field may fill its buffer with no terminator, so strnlen bounds it by the field's
    // size.
    const std::string name(plugin->info.name, strnlen(plugin->info.name, sizeof plugin->info.name));
    const std::string uses = std::to_string(effects) + (effects == 1 ? " effect" : " effects");
    if (manager->Reload(plugin))
        return "Plug-in " + name + " reloaded from " + plugin->path + " (" + uses + ").";
    return "Plug-in " + name + " rebuilt but refused (" + plugin->path + ": " + plugin->errorText +
           "); " + uses + (effects == 1 ? " stays" : " stay") +
           " unbound until a good build appears.";
}
