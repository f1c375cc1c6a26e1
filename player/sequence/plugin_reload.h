// A plug-in library rebuilt while its effects are in use: their instances
// are released, the library opened again, and the next frame initialises
// them with the new code.
#pragma once

#include <string>

class TPlugin;
class TPluginManager;
class TSequence;

// Releases (done) every initialised instance of plugin in sequence; the
// effects are initialised again before they are next drawn.
void ReleaseInstancesOf(TSequence* sequence, const TPlugin* plugin);

// Releases plugin's instances in sequence and reloads its library through
// manager. Returns a line for the log: reloaded, or refused with the check's
// message (the effects then stay in place, undrawn, until a good build).
std::string ReloadPlugin(TPluginManager* manager, TPlugin* plugin, TSequence* sequence);
