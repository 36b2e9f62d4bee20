//===- VectorVariantLegalizer.h - Register chunks of variants ---*- C++ -*-===//
//
// How many register-sized chunks each argument and the return of a variant
// take. Only cmdtarget variants of the x86 classes are split, by the part
// counts of LLVM's x86 type legaliser on the subtarget of the class's
// processor row; every other variant takes one chunk everywhere.
//
//===----------------------------------------------------------------------===//

#ifndef ZEMYX_VPO_VECCLONE_VECTORVARIANTLEGALIZER_H
#define ZEMYX_VPO_VECCLONE_VECTORVARIANTLEGALIZER_H

#include "llvm/ADT/ArrayRef.h"
#include "llvm/ADT/DenseMap.h"
#include "llvm/ADT/SmallVector.h"
#include "llvm/IR/Module.h"
#include "llvm/IR/VFABIDemangler.h"

#include <memory>

namespace llvm {

class FixedVectorType;
class TargetMachine;
class TargetTransformInfo;
class Type;

namespace vpo {

/// "vec-clone-legalize-enabled": split cmdtarget variants into chunks.
extern bool VecCloneLegalizeEnabled;

class VectorVariantLegalizer {
public:
  /// `TM` (may be null: one chunk everywhere) answers for `M`'s variants.
  VectorVariantLegalizer(const TargetMachine *TM, const Module &M);
  ~VectorVariantLegalizer();

  /// One chunk count per logical argument and the return's; false when the
  /// target cannot pass the variant (a count would be 0).
  bool calcVectorVariantLegalizationInfo(SmallVectorImpl<unsigned> &ArgChunks,
                                         unsigned &ReturnChunks,
                                         ArrayRef<Type *> LogicalArgTypes,
                                         Type *LogicalReturnType, const VFInfo &Info);

private:
  /// The register parts of `Ty` on the class's processor row; 0 when the
  /// class cannot pass it.
  unsigned getNumberOfParts(VFISAKind ISA, FixedVectorType *Ty);
  const TargetTransformInfo &rowTTI(VFISAKind ISA);

  const TargetMachine *TM;
  /// Holds one declaration per processor row, carrying its processor and
  /// features: the x86 target answers for a function's subtarget.
  std::unique_ptr<Module> Rows;
  DenseMap<unsigned, std::unique_ptr<TargetTransformInfo>> RowTTIs;
};

} // namespace vpo
} // namespace llvm

#endif // ZEMYX_VPO_VECCLONE_VECTORVARIANTLEGALIZER_H
