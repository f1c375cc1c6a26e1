// The slide wipe's stored settings, by name.
#include <iterator>

#include "plugins/common/settings_fields_export.h"
#include "slidewipe_settings.h"

namespace {

// These are names for the four SlideWipeMode values, the same set Render switches on.
const SettingsEnumValue kModes[] = {{kSlideZoomIn, "zoomIn"},
                                    {kSlideZoomOut, "zoomOut"},
                                    {kSlideSqueeze, "squeeze"},
                                    {kSlidePush, "push"}};
// These are names for the SlideWipeDirection values; only squeeze and push read the direction.
const SettingsEnumValue kDirections[] = {
    {kFromBottom, "bottom"}, {kFromTop, "top"}, {kFromRight, "right"}, {kFromLeft, "left"}};

// The defaults, zoomIn and bottom, match what NewData stores.
const SettingsField kFields[] = {
    EnumField("mode", offsetof(SlideWipeSettings, mode), kModes, kSlideZoomIn,
              "the transition: zoomIn, zoomOut, squeeze or push"),
    EnumField("direction", offsetof(SlideWipeSettings, direction), kDirections, kFromBottom,
              "the side B enters from (squeeze and push)"),
};

}  // namespace

// The field count follows the array, so an added entry is counted.
DEFINE_SETTINGS_FIELDS(kFields, std::size(kFields))
