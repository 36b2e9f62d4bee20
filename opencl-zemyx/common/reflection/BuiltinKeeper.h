#pragma once

// The process-wide catalogue of OpenCL built-in functions: is a mangled name
// that of a known built-in, with exactly that signature? Knowledge comes from
// the built-in name table (read one cache line at a time and cached as
// parsed signatures) and from an exception map of names, patterns and
// widths with their version strategies.

#include "reflection/BuiltinMap.h"
#include "reflection/VersionStrategy.h"

#include "builtin_names/FunctionDescriptor.h"

#include <llvm/ADT/ArrayRef.h>
#include <llvm/ADT/StringRef.h>
#include <llvm/Support/Mutex.h>

#include <cstddef>
#include <map>
#include <string>

namespace Reflection {

/// The mangled built-in names of the library, generated at build time. The
/// names of one cache line stand together.
extern const char* const mangledNames[];
extern const size_t mangledNamesCount;

/// One cache line of mangledNames: its key and its run [begin, end).
struct CacheLineRange {
  const char* key;
  unsigned begin;
  unsigned end;
};
/// Every cache line of mangledNames, sorted by key (bytes, unsigned).
extern const CacheLineRange cacheLines[];
extern const size_t cacheLineCount;

/// Held while the keeper is built and while a query reads or fills the
/// signature cache.
extern llvm::sys::SmartMutex<false> mutex;

class BuiltinKeeper {
public:
  BuiltinKeeper(const BuiltinKeeper&) = delete;
  BuiltinKeeper& operator=(const BuiltinKeeper&) = delete;

  /// The one keeper, built on the first call.
  static const BuiltinKeeper* instance();

  /// Whether `mangledName` names a built-in with exactly that signature.
  /// Safe from any thread.
  bool isBuiltin(const std::string& mangledName) const;

  /// How many signatures of the cache line of the function name `name` are
  /// loaded: none before the line's first query, all of them after it.
  size_t cachedSignatureCount(llvm::StringRef name) const;

private:
  using DescriptorBuilder = llvm::reflection::FunctionDescriptor (*)(
      const std::pair<std::pair<llvm::StringRef, llvm::reflection::TypePrimitiveEnum>,
                      llvm::reflection::width::V>&,
      llvm::reflection::TypePrimitiveEnum);

  BuiltinKeeper();

  bool isInExceptionMap(const std::string& name) const;
  bool searchAndCacheUpdate(const llvm::reflection::FunctionDescriptor& fd) const;
  void populateReturnTyMap();
  void initNullStrategyEntries();
  void addExceptionToWIFunctions(llvm::ArrayRef<llvm::StringRef> names,
                                 llvm::reflection::TypePrimitiveEnum type);
  void addConversionGroup(llvm::ArrayRef<llvm::StringRef> names,
                          llvm::ArrayRef<llvm::reflection::TypePrimitiveEnum> types,
                          llvm::reflection::TypePrimitiveEnum scalarType,
                          DescriptorBuilder builder);
  void addTransposGroup(const llvm::reflection::FunctionDescriptor& fd);

  // Filled during queries, one whole cache line at a time.
  mutable BuiltinMap cache;
  NullDescriptorStrategy nullStrategy;
  SoaDescriptorStrategy soaStrategy;
  IdentityStrategy identityStrategy;
  ReturnTypeMap returnTyMap;
  std::map<PairSW, VersionStrategy*> exceptionMap;
};

} // namespace Reflection
