#pragma once

// The uniform argument record is part of the device interface.
#include "cl_dev_backend_api.h"
