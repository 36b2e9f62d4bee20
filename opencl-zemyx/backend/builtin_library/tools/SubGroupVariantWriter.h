//===- SubGroupVariantWriter.h - Masked vector forms of sub-group calls ---===//

#pragma once

#include <string>

/// LLVM IR text (spir64, no target lines) defining the masked vector
/// variants of the sub-group families and block reads and writes.
std::string WriteSubGroupVariants();
