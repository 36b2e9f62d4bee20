//===- Zemyx_NontemporalStore.h - Buffered streaming stores -----*- C++ -*-===//
//
// NontemporalStorePass ("unaligned-nontemporal") rewrites non-temporal
// stores inside loops that the target cannot emit well as native streaming
// stores: under-aligned stores, scalar stores that together fill every byte
// of a strided destination, and non-temporal compress stores. Their values
// go to a stack buffer behind a small control record; whenever the buffer is
// full, and once on leaving the loop, the support library's routine
// "__libvhq_nontemporal_store" (or "_256") writes it to the destination with
// non-temporal stores. A store that cannot be proven safe to delay keeps its
// plain form; the hint of an under-aligned store of 16 bytes or more, and of
// any compress store, is dropped instead.
//
// The rewrite runs only when the build allows calls into the support
// library and enables advanced optimisation at level 2 or 4
// (TargetSettingsAnalysis, read when cached); otherwise the pass only drops
// the hints it cannot honour.
//
//===----------------------------------------------------------------------===//

#ifndef ZEMYX_SCALAR_ZEMYX_NONTEMPORALSTORE_H
#define ZEMYX_SCALAR_ZEMYX_NONTEMPORALSTORE_H

#include "llvm/IR/PassManager.h"

namespace llvm {

class NontemporalStorePass : public PassInfoMixin<NontemporalStorePass> {
public:
  PreservedAnalyses run(Function &F, FunctionAnalysisManager &AM);
};

} // namespace llvm

#endif // ZEMYX_SCALAR_ZEMYX_NONTEMPORALSTORE_H
