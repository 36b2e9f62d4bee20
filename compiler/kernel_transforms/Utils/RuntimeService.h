//===- RuntimeService.h - What a called built-in is --------------*- C++ -*-===//
//
// Answers the questions kernel passes ask about a called function given only
// its name: defined by the built-in library modules, a work-item query, free
// of side effects, safe to execute speculatively, atomic, a synchronisation,
// a sub-group collective that needs a mask, a scalar integer min or max.
// Questions on the name alone come first; only the "__retbyvector_" test and
// isScalarMinMaxBuiltin demangle.
//
// The service does not own the modules; they must outlive it. Queries only
// read, so any number of threads may query one service at once while nobody
// changes the modules.
//
//===----------------------------------------------------------------------===//

#ifndef ZEMYX_KERNEL_TRANSFORMS_UTILS_RUNTIMESERVICE_H
#define ZEMYX_KERNEL_TRANSFORMS_UTILS_RUNTIMESERVICE_H

#include "llvm/ADT/ArrayRef.h"
#include "llvm/ADT/SmallVector.h"
#include "llvm/ADT/StringRef.h"

namespace llvm {

class Function;
class Module;

class RuntimeService {
public:
  RuntimeService() = default;
  /// Keeps the modules in search order.
  explicit RuntimeService(ArrayRef<Module *> BuiltinModules)
      : m_builtinModules(BuiltinModules.begin(), BuiltinModules.end()) {}

  /// Replaces the search list; only the owner of the modules calls this.
  void setBuiltinModules(ArrayRef<Module *> BuiltinModules) {
    m_builtinModules.assign(BuiltinModules.begin(), BuiltinModules.end());
  }
  ArrayRef<Module *> getBuiltinModules() const { return m_builtinModules; }

  /// The function of the first module, in search order, that has it.
  Function *findFunctionInBuiltinModules(StringRef Name) const;
  /// A work-item or sub-group query.
  bool isWorkItemBuiltin(StringRef Name) const;
  /// One of the six intrinsics for assumptions, debug information and
  /// annotations, compared whole.
  bool isSafeLLVMIntrinsic(StringRef Name) const;
  /// A barrier, a wait for group events or a memory fence.
  bool isSyncWithNoSideEffect(StringRef Name) const;
  /// A mangled get_image_width, get_image_height, get_image_depth,
  /// get_image_dim or get_image_channel_data_type.
  bool isImageDescBuiltin(StringRef Name) const;
  /// A sub-group built-in that needs a mask in the vectoriser's style.
  bool needsVPlanStyleMask(StringRef Name) const;
  bool hasNoSideEffect(StringRef Name) const;
  /// An atomic built-in that the modules define.
  bool isAtomicBuiltin(StringRef Name) const;
  /// Scalar min or max over 32- or 64-bit integers. The out-parameters are
  /// written as far as the name allows; a name that is not mangled writes
  /// neither, and a min or max whose parameters do not demangle answers
  /// false without writing `isSigned`.
  bool isScalarMinMaxBuiltin(StringRef Name, bool &isMin,
                             bool &isSigned) const;
  bool isSafeToSpeculativeExecute(StringRef Name) const;

private:
  SmallVector<Module *, 2> m_builtinModules;
};

} // namespace llvm

#endif // ZEMYX_KERNEL_TRANSFORMS_UTILS_RUNTIMESERVICE_H
