//===- VecCloneImpl.h - Cloning functions into SIMD variants ----*- C++ -*-===//
//
// For every defined function with a "vector-variants" attribute, builds one
// variant function per listed name: a copy of the body wrapped in a loop
// over the lanes inside a "DIR.OMP.SIMD" region, which the vectoriser turns
// into vector code. A variant that cannot be built is dropped with a
// remark; nothing fails the compilation. Language front ends subclass the
// driver through its two hooks.
//
//===----------------------------------------------------------------------===//

#ifndef ZEMYX_VPO_VECCLONE_VECCLONEIMPL_H
#define ZEMYX_VPO_VECCLONE_VECCLONEIMPL_H

#include "LoopOptLimiter.h"

#include "llvm/ADT/StringMap.h"
#include "llvm/ADT/STLFunctionalExtras.h"
#include "llvm/ADT/SmallVector.h"
#include "llvm/ADT/StringRef.h"
#include "llvm/IR/VFABIDemangler.h"
#include "llvm/Transforms/Utils/ValueMapper.h"

#include <string>

namespace llvm {

class BasicBlock;
class OptReportBuilder;
class Function;
class Module;
class PHINode;
class TargetMachine;
class TargetTransformInfo;
class Value;

namespace vpo {

/// "vplan-emit-min-legal-vector-width": raise "min-legal-vector-width" of
/// variants that pass 512-bit vectors on targets that avoid them.
extern bool EmitMinLegalVectorWidth;

/// Per argument of a scalar function, the element size (in bytes) that the
/// front end recorded for it, or null.
using ElementSizeList = SmallVector<Value *, 8>;

/// Variant name to the processors it is built for.
using DispatchMap = StringMap<SmallVector<std::string, 2>>;

class VecCloneImpl {
public:
  class Factory;

  /// Called for each clone once its lane loop exists: `Phi` is the lane
  /// index, `EntryBlock` the clone's entry, `VMap` maps `F`'s values to the
  /// clone's. Does nothing here.
  virtual void handleLanguageSpecifics(Function &F, PHINode *Phi, Function *Clone,
                                       BasicBlock *EntryBlock, const VFInfo &Variant,
                                       ValueToValueMapTy &VMap);
  /// Called once before any function is cloned. Does nothing here.
  virtual void languageSpecificInitializations(Module &M);
  virtual ~VecCloneImpl();

  /// Clones every function of `M` that `Limiter` admits. What it skips goes
  /// to the functions' reports through `Reports` (none when null); `TM` may
  /// be null (no target-specific chunks or width marks). Always true.
  bool runImpl(Module &M, function_ref<TargetTransformInfo &(Function &)> GetTTI,
               const OptReportBuilder *Reports, LoopOptLimiter Limiter,
               const TargetMachine *TM);

  /// An entry-block alloca of `F` has an array size that is not a constant.
  static bool vlaAllocasExist(Function &F);

  /// Fills `Map` from `F`'s "vector-dispatch" ("name:cpu,cpu;name:cpu");
  /// whether `F` has the attribute. Entries without ":" and processors that
  /// are no tier are left out.
  static bool getVariantsCPUDispatchData(const Function &F, DispatchMap &Map);
  /// Gives `Clone` the processor its map entry names: its attributes for
  /// one processor ("tune-cpu" too when `Tune`), unless its own processor
  /// already has every feature of it; the metadata
  /// "llvm.vec.auto.cpu.dispatch" for several.
  static void applyTargetCPUData(Function &Clone, const DispatchMap &Map, bool Tune);
  /// Raises "min-legal-vector-width" to 512 on a clone that passes 512-bit
  /// vectors on an AVX-512 target preferring narrower ones.
  static void checkZmmUsage(const TargetTransformInfo &TTI, Function &Clone,
                            const TargetMachine *TM);
};

} // namespace vpo
} // namespace llvm

#endif // ZEMYX_VPO_VECCLONE_VECCLONEIMPL_H
