// The scrolling picture's stored settings, by name.
#include <iterator>

#include "panorama_settings.h"
#include "plugins/common/settings_fields_export.h"

namespace {

// Each entry ties a name and the byte offset of a PanoramaSettings member to a kind. The number
// before each description equals what NewData stores: an empty name, 0, 1 and 2. Init and Render
// further lower factor so that the picture stays within 1 << 24 pixels.
const SettingsField kFields[] = {
    Field("pictureFile", offsetof(PanoramaSettings, pictureFile), SETTINGS_FIELD_FILE_NAME, 0, 0, 0,
          "the picture that scrolls"),
    Field("vertical", offsetof(PanoramaSettings, vertical), SETTINGS_FIELD_BOOL, 0, 1, 0,
          "scroll vertically instead of horizontally"),
    Field("forward", offsetof(PanoramaSettings, forward), SETTINGS_FIELD_BOOL, 0, 1, 1,
          "travel from the left (top) end to the right (bottom) end"),
    Field("factor", offsetof(PanoramaSettings, factor), SETTINGS_FIELD_INT32, 1, 218, 2,
          "picture length in output widths (heights)"),
};

}  // namespace

// The count comes from the array itself.
DEFINE_SETTINGS_FIELDS(kFields, std::size(kFields))
