// The plug-in tests' fixture: an instance of a real plug-in library.
#pragma once

#include <gtest/gtest.h>

#include "tests/plugins/plugin_instance.h"
