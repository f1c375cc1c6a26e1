// The ramp wipe's stored settings, by name.
#include <iterator>

#include "plugins/common/settings_fields_export.h"
#include "rampwipe_settings.h"

namespace {

// The defaults, an empty name and 0, match NewData. An empty name makes Init fill the map with
// noise.
const SettingsField kFields[] = {
    Field("pictureFile", offsetof(RampWipeSettings, pictureFile), SETTINGS_FIELD_FILE_NAME, 0, 0, 0,
          "grey-level map: dark pixels change first; empty: noise"),
    Field("reverse", offsetof(RampWipeSettings, reverse), SETTINGS_FIELD_BOOL, 0, 1, 0,
          "run the wipe from B to A"),
};

}  // namespace

// The count comes from the array itself.
DEFINE_SETTINGS_FIELDS(kFields, std::size(kFields))
