// The scene player's stored settings, by name.
#include <iterator>

#include "generic_settings.h"
#include "plugins/common/settings_fields_export.h"

namespace {

// The trailing 20 on pictureFiles matches its twenty 256-byte slots. clearDepth runs from 0 to 1,
// and Render clears the depth buffer only when it is exactly 1.
const SettingsField kFields[] = {
    Field("sceneFile", offsetof(GenericSettings, sceneFile), SETTINGS_FIELD_FILE_NAME, 0, 0, 0,
          "the 3ds scene; empty: no scene"),
    Field("clearDepth", offsetof(GenericSettings, clearDepth), SETTINGS_FIELD_BOOL, 0, 1, 0,
          "clear the depth buffer after every frame"),
    Field("pictureFiles", offsetof(GenericSettings, pictureFiles), SETTINGS_FIELD_FILE_NAME, 0, 0,
          0, "texture maps of the scene, filled when the scene loads", 20),
};

}  // namespace

// The count follows the array, so it stays in step when entries change.
DEFINE_SETTINGS_FIELDS(kFields, std::size(kFields))
