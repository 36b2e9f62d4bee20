//===- SubGroupVariantWriter.h - Masked vector forms of sub-group calls ---===//

#pragma once

#include <string>

/// LLVM IR text (spir64, no target lines) defining the vector
/// variants of the sub-group families and block reads and writes.
std::string WriteSubGroupVariants();

/// The same, for a tier whose vector registers are `registerBytes` wide
/// (less than 64): only the shuffles whose vectors are wider than such a
/// register, permuted by parts of that width (up to four), each marked with
/// the function attribute "zemyx-tier-form". A tier's file holds them and is
/// searched before the shared one.
std::string WriteSubGroupPermutations(unsigned registerBytes);
