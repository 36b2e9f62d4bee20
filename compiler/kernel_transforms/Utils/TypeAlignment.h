// The layout of the explicit kernel arguments is shared with the framework
// (opencl-zemyx/common/kernel_abi); compiler sources reach it by this name.
#pragma once

#include "kernel_abi/TypeAlignment.h"
