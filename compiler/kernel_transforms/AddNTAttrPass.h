//===- AddNTAttrPass.h - Non-temporal marks on unread stores ----*- C++ -*-===//

#ifndef ZEMYX_KERNEL_TRANSFORMS_ADDNTATTRPASS_H
#define ZEMYX_KERNEL_TRANSFORMS_ADDNTATTRPASS_H

#include "llvm/IR/PassManager.h"

namespace llvm {

class AAResults;
class StoreInst;

/// "sycl-kernel-add-nt-attr": a store that, by alias analysis, no
/// instruction of its function can read gets "!nontemporal", so the code
/// generator writes it past the caches. Every reader of the function counts,
/// before the store as well as after it.
class AddNTAttrPass : public PassInfoMixin<AddNTAttrPass> {
public:
  PreservedAnalyses run(Function &F, FunctionAnalysisManager &FAM);
  /// True when a store was marked.
  bool runImpl(Function &F, AAResults &AA);

private:
  /// Marks S; false, changing nothing, when it is marked already.
  bool setNTAttr(StoreInst *S);
};

} // namespace llvm

#endif // ZEMYX_KERNEL_TRANSFORMS_ADDNTATTRPASS_H
