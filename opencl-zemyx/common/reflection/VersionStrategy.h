#pragma once

// The exception map's key (a mangled built-in name or a name pattern, and a
// vector width) and the strategies that say which function is a built-in's
// version at that width.

#include "builtin_names/FunctionDescriptor.h"

#include <llvm/ADT/IntrusiveRefCntPtr.h>

#include <map>
#include <string>
#include <utility>

namespace Reflection {

/// A name and a width. A name holding `*` is a pattern: the star stands for
/// a run of characters (see compareWild).
struct PairSW {
  std::string first;
  llvm::reflection::width::V second;
  /// Whether `first` holds a star, found once: most keys are plain names,
  /// which order by their bytes alone.
  bool pattern;

  PairSW(const std::pair<std::string, llvm::reflection::width::V>& pair)
      : first(pair.first), second(pair.second),
        pattern(first.find('*') != std::string::npos) {}

  /// Width first; names that match each other as a pattern are equivalent;
  /// otherwise bytes compared as unsigned characters, the shorter first.
  bool operator<(const PairSW& other) const;

  /// Whether `text` matches `pattern`. Without a star only equal strings
  /// match. A star absorbs text up to the first character equal to the one
  /// that follows it, and never backtracks.
  bool compareWild(const std::string& pattern, const std::string& text) const;
};

/// The answer that a built-in has no version: "<invalid>", width NONE.
PairSW nullPair();

class VersionStrategy {
public:
  /// The version of the built-in that `key` names, at the key's width.
  virtual PairSW operator()(const PairSW& key) const = 0;
  virtual ~VersionStrategy() = default;
};

/// No version at any width.
class NullDescriptorStrategy : public VersionStrategy {
public:
  PairSW operator()(const PairSW& key) const override;
};

/// The built-in is its own version.
class IdentityStrategy : public VersionStrategy {
public:
  PairSW operator()(const PairSW& key) const override;
};

using ReturnTypeMap =
    std::map<llvm::reflection::FunctionDescriptor, llvm::IntrusiveRefCntPtr<llvm::reflection::ParamType>>;

/// The structure-of-arrays version: "soa_" + name + the first parameter's
/// element count; every vector argument split into one argument per
/// element, each widened to the key's width; a vector result returned
/// through one private pointer per element. A request records its selection
/// in the object: callers serialise requests.
class SoaDescriptorStrategy : public VersionStrategy, public llvm::reflection::TypeVisitor {
public:
  PairSW operator()(const PairSW& key) const override;

  /// The return types the transposition reads; set once, before any request.
  void setTypeMap(const ReturnTypeMap* map) { m_returnTypes = map; }

  llvm::reflection::FunctionDescriptor scalarReturnTranspose(const PairSW& key) const;
  llvm::reflection::FunctionDescriptor vectorReturnTranspose(const PairSW& key) const;

  void visit(const llvm::reflection::PrimitiveType*) override;
  void visit(const llvm::reflection::VectorType*) override;
  void visit(const llvm::reflection::PointerType*) override;
  void visit(const llvm::reflection::AtomicType*) override;
  void visit(const llvm::reflection::BlockType*) override;
  void visit(const llvm::reflection::UserDefinedType*) override;

private:
  using Transpose = llvm::reflection::FunctionDescriptor (SoaDescriptorStrategy::*)(
      const PairSW&) const;

  const ReturnTypeMap* m_returnTypes = nullptr;
  // Selected by the visit overloads during a request.
  mutable Transpose m_transpose = nullptr;
};

} // namespace Reflection
