//===- VectorizerUtils.h - Helpers shared by the vectoriser -----*- C++ -*-===//
//
// Clause-item types as the vectoriser sees them, and the address chains
// through which a clause variable can reach memory.
//
//===----------------------------------------------------------------------===//

#ifndef ZEMYX_VPO_VECTORIZER_VECTORIZERUTILS_H
#define ZEMYX_VPO_VECTORIZER_VECTORIZERUTILS_H

#include "llvm/ADT/SmallPtrSet.h"

#include <tuple>
#include <utility>

namespace llvm {

class Instruction;
class Type;
class Value;

namespace vpo {

class ItemTyped;

/// Instructions known to carry an address on as an integer.
using AliasChainSet = SmallPtrSetImpl<const Instruction *>;

class VPOParoptUtils {
public:
  /// The element type (null when none can be told), the element count (null
  /// when it is the constant 1) and the address space of a clause item.
  static std::tuple<Type *, Value *, unsigned> getItemInfo(const ItemTyped *Item);
  /// The element type of `getItemInfo` and the item's pointee type.
  static std::pair<Type *, Type *> getF90DVItemInfo(const ItemTyped *Item);
};

/// Whether `I` passes an address on: address arithmetic, casts, PHIs and
/// selects, members of `Chain`, and pointer-to-integer conversions (whose
/// integer chains are collected into `Chain`).
bool isAliasingInstOrInstChain(const Instruction *I, AliasChainSet &Chain);
/// Whether the integer chain starting at `I` carries an address on to
/// memory (a load, store, call or integer-to-pointer conversion); the
/// instructions of such chains join `Chain`.
bool collectMultiopAliases(const Instruction *I, AliasChainSet &Chain);

} // namespace vpo
} // namespace llvm

#endif // ZEMYX_VPO_VECTORIZER_VECTORIZERUTILS_H
