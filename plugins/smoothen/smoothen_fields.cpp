// The blur stores no settings of its own.
#include "plugins/common/settings_fields_export.h"

DEFINE_SETTINGS_FIELDS(nullptr, 0)
