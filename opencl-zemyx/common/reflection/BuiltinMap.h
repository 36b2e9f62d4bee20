#pragma once

// The keeper's cache of built-in signatures: overloads filed under their
// function name, except conversions, which are filed under their core name
// (the name without its width digits) so that every width of one conversion
// forms one cache line.

#include "builtin_names/FunctionDescriptor.h"

#include <llvm/ADT/SmallVector.h>
#include <llvm/ADT/StringMap.h>
#include <llvm/ADT/StringRef.h>

#include <string>
#include <utility>

namespace Reflection {

/// `name` without the first run of digits at or after its first "_"
/// ("convert_float4_rte" -> "convert_float_rte"); unchanged when there is
/// no such run.
std::string getConversionCoreName(std::string name);

/// Not thread-safe: the caller serialises insertions and lookups.
class BuiltinMap {
public:
  using Range = std::pair<const llvm::reflection::FunctionDescriptor*,
                          const llvm::reflection::FunctionDescriptor*>;

  /// Appends a copy of `fd` under the key of its name.
  void insert(const llvm::reflection::FunctionDescriptor& fd);
  /// The descriptors under the key of `name`, in insertion order; empty when
  /// none. Valid until the next insertion.
  Range equalRange(llvm::StringRef name) const;
  /// Whether the two names fall into one cache line.
  bool isInSameCacheLine(llvm::StringRef a, llvm::StringRef b) const;

private:
  llvm::StringMap<llvm::SmallVector<llvm::reflection::FunctionDescriptor, 6>> m_map;
};

/// The key under which `name` is cached: its conversion core name for a
/// name beginning with "convert_", else the name itself.
std::string cacheLineKey(llvm::StringRef name);

} // namespace Reflection
