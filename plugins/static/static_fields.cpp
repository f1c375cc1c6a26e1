// The static background's stored settings, by name.
#include <iterator>

#include "plugins/common/settings_fields_export.h"
#include "static_settings.h"

namespace {

// Offsets come from StaticSettings. color is stored as 0x00BBGGRR with a default of 0xFF, matching
// NewData's 255, and usePicture ranges from 0 to 1.
const SettingsField kFields[] = {
    Field("pictureFile", offsetof(StaticSettings, pictureFile), SETTINGS_FIELD_FILE_NAME, 0, 0, 0,
          "the picture shown when usePicture is on"),
    Field("color", offsetof(StaticSettings, color), SETTINGS_FIELD_COLOUR_BGR, 0, 0xFFFFFF, 0xFF,
          "fill colour when no picture is shown"),
    Field("usePicture", offsetof(StaticSettings, usePicture), SETTINGS_FIELD_BOOL, 0, 1, 0,
          "show the picture instead of the colour"),
};

}  // namespace

DEFINE_SETTINGS_FIELDS(kFields, std::size(kFields))
