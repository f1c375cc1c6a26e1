// The halftone dots' stored settings, by name.
#include <iterator>

#include "dots_settings.h"
#include "plugins/common/settings_fields_export.h"

namespace {

// Each entry maps a setting name to its offset in DotsSettings, with its kind, lowest and highest
// values, default and description. The bias range of ±765 is three times 255, the largest sum of
// one pixel's three colour bytes, and is added once for every pixel of a cell.
const SettingsField kFields[] = {
    Field("lowColor", offsetof(DotsSettings, lowColor), SETTINGS_FIELD_COLOUR, 0, 0xFFFFFF, 0,
          "colour of an empty canvas"),
    Field("highColor", offsetof(DotsSettings, highColor), SETTINGS_FIELD_COLOUR, 0, 0xFFFFFF,
          0xFFFFFF, "colour of a full canvas"),
    Field("cellSize", offsetof(DotsSettings, cellSize), SETTINGS_FIELD_INT32, 1, kDotsMaxCellSize,
          10, "side of a cell in pixels"),
    Field("bias", offsetof(DotsSettings, bias), SETTINGS_FIELD_INT32, -765, 765, 0,
          "brightness added to every pixel before the dot size is chosen"),
};

}  // namespace

// The count is taken from the array itself, so adding an entry needs no other change.
DEFINE_SETTINGS_FIELDS(kFields, std::size(kFields))
