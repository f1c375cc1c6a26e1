// The plug-ins and the music library linked into the web player.
#pragma once

// Registers them with the library table, so the plug-in manager and the
// sound host find them as they find shared libraries.
void RegisterLinkedLibraries();
