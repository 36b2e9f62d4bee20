#pragma once

// The options object, the result codes and the option ids are part of the
// device interface.
#include "cl_dev_backend_api.h"
