//===- ZemyxIntrinsicNames.h - Families of llvm.zemyx calls ------*- C++ -*-===//
//
// LLVM knows none of the compiler's own llvm.zemyx functions
// (getIntrinsicID() is not_intrinsic), so they are recognised by name: the
// family's name, alone or followed by "." and type suffixes, as the
// declarations the passes insert are named.
//
//===----------------------------------------------------------------------===//

#ifndef ZEMYX_COMMON_ZEMYXINTRINSICNAMES_H
#define ZEMYX_COMMON_ZEMYXINTRINSICNAMES_H

#include "llvm/ADT/StringRef.h"

namespace llvm {

class CallBase;

enum class ZemyxIntrinsic {
  None,
  Subscript,
  SubscriptNonExact,
  FakeLoad,
  StdContainerPtr,
  StdContainerPtrIter,
};

/// The family names.
inline constexpr StringLiteral ZemyxSubscriptName = "llvm.zemyx.subscript";
inline constexpr StringLiteral ZemyxSubscriptNonExactName = "llvm.zemyx.subscript.nonexact";
inline constexpr StringLiteral ZemyxFakeLoadName = "llvm.zemyx.fakeload";
inline constexpr StringLiteral ZemyxStdContainerPtrName = "llvm.zemyx.std.container.ptr";
inline constexpr StringLiteral ZemyxStdContainerPtrIterName =
    "llvm.zemyx.std.container.ptr.iter";

/// The family of the function named `Name`; None for any other name.
ZemyxIntrinsic getZemyxIntrinsic(StringRef Name);

/// The family of the function `Call` calls directly, whatever the call's
/// function type; None for other calls.
ZemyxIntrinsic getCalledZemyxIntrinsic(const CallBase &Call);

/// Subscript or SubscriptNonExact.
inline bool isZemyxSubscript(ZemyxIntrinsic Kind) {
  return Kind == ZemyxIntrinsic::Subscript || Kind == ZemyxIntrinsic::SubscriptNonExact;
}

} // namespace llvm

#endif // ZEMYX_COMMON_ZEMYXINTRINSICNAMES_H
