// The built-in name grammar is shared with the front end and the back end
// (opencl-zemyx/common/builtin_names); compiler sources reach it by this name.
#pragma once

#include "builtin_names/NameMangleAPI.h"
