//===- MapIntrinToUvkImpl.h - The mapping pass's work on one function -*- C++ -*-===//
//
// Private to MapIntrinToUvk.cpp (collection, division, scalar calls) and
// MapIntrinToUvkLegalize.cpp (vector-math calls to the target's lengths).
//
//===----------------------------------------------------------------------===//

#ifndef ZEMYX_SCALAR_MATHLIB_MAPINTRINTOUVKIMPL_H
#define ZEMYX_SCALAR_MATHLIB_MAPINTRINTOUVKIMPL_H

#include "MathLibraryCatalogue.h"
#include "codegen/ZemyxCodeGenOptions.h"
#include "uvk_accuracy_interface.h"

#include "llvm/ADT/SmallVector.h"
#include "llvm/IR/IRBuilder.h"
#include "llvm/TargetParser/Triple.h"

#include <deque>
#include <optional>
#include <string>
#include <utility>

namespace llvm {

class TargetMachine;
class TargetTransformInfo;

namespace vpo {

/// Properties of a generic vector-math function ("__kvlm_sinf16").
struct KVLMFuncDesc {
  std::string BaseName; ///< "sinf", "cabsf", "sinf16" for half "sins"
  unsigned VL = 0;      ///< logical vector length
  bool Masked = false;
};

/// A masked call split into calls of one lane: which of its arguments are
/// the mask, the source (512-bit convention) and the function's arguments.
struct MaskedSingleLane {
  Value *Mask = nullptr;
  Value *Source = nullptr;
  SmallVector<unsigned, 4> FunctionArgs;
};

/// The attribute list of a call for the accuracy interface; owns its nodes.
class ZorAttributeList {
public:
  void add(std::string Name, std::string Value);
  /// Head of the list (null when empty); valid while this object lives.
  const libuvk_attr::ZorAttr *head() const { return m_Nodes.empty() ? nullptr : &m_Nodes.front(); }

private:
  std::deque<std::pair<std::string, std::string>> m_Strings;
  std::deque<libuvk_attr::ZorAttr> m_Nodes;
};

class MapIntrinToUvkImpl {
public:
  MapIntrinToUvkImpl(Function &F, const TargetTransformInfo &TTI, const TargetMachine *TM,
                     const ZemyxCodeGenOptions &Options,
                     const libuvk_attr::MathLibraryCatalogue &Catalogue);

  /// Returns whether the function changed.
  bool runImpl();

  enum class MathLibrary { KVLM, LIBM };

  //===-- Collection, division and scalar calls (MapIntrinToUvk.cpp) -----===//

  /// The ISA set the accuracy interface is asked for, none when the
  /// library is dispatched at run time.
  std::optional<std::string> getISASetForLibrary(MathLibrary Lib, unsigned WidthBits,
                                                 bool PreferAvx2) const;
  /// "precision", "isa-set" (calls only) and the call's "zor-" attributes.
  ZorAttributeList createZorAttributeList(const Instruction &I,
                                          const std::optional<std::string> &IsaSet) const;

  //===-- Vector-math calls (MapIntrinToUvkLegalize.cpp) --------------------===//

  /// Properties of `Name` on vector type `VTy`; none when `Name` is not
  /// the generic name of a function of that length.
  std::optional<KVLMFuncDesc> getKVLMFunctionProperties(StringRef Name, VectorType *VTy) const;
  std::optional<libuvk_attr::ZorFuncSelectionResult>
  findX86KVLMVariantForScalarFunction(const KVLMFuncDesc &Desc, unsigned LaneBits, unsigned Length,
                                      const Instruction &I) const;
  /// The variant whose length fits the registers best: (name, length).
  std::optional<std::pair<std::string, unsigned>>
  searchX86KVLMVariantWithMinVL(const KVLMFuncDesc &Desc, unsigned LaneBits,
                                const Instruction &I) const;
  /// Maps one vector-math call, or scalarises it; false when it is left.
  bool processKVLMCall(CallInst *CI);
  /// Vector division and remainder (and frem): one division phase step.
  bool processDivision(BinaryOperator *BO);

  void legalizeAVX512MaskArgs(Type *CallTy, SmallVectorImpl<Value *> &Args, Value *Mask,
                              unsigned VL, unsigned NewVL, unsigned LaneBits);
  /// One parameter per argument, every vector (and structure member) of
  /// VL lanes made one of NewVL lanes; the return type likewise.
  FunctionType *legalizeFunctionTypes(Type *RetTy, ArrayRef<Value *> Args, unsigned VL,
                                      unsigned NewVL);
  /// Calls of `Parts` pieces of the arguments; `SingleLane` for a masked
  /// call split into calls of one lane.
  void splitMathLibCalls(unsigned Parts, FunctionCallee Callee, ArrayRef<Value *> Args,
                         SmallVectorImpl<Value *> &Results, const MaskedSingleLane *SingleLane);
  Value *joinSplitCallResults(ArrayRef<Value *> Results, Type *RetTy, Value *Source, Value *Mask);
  void generateNewArgsFromPartialVectors(ArrayRef<Value *> Args, ArrayRef<Type *> ParamTypes,
                                         SmallVectorImpl<Value *> &Out);
  /// Pieces, concatenation and replication of vectors.
  Value *generateExtractSubVector(Value *V, unsigned Part, unsigned Parts);
  Value *joinVectors(ArrayRef<Value *> Pieces);
  Value *replicateVectorElts(Value *V, unsigned Factor, const Twine &Name);
  Value *replicateVector(Value *V, unsigned Factor, const Twine &Name);
  CallInst *createKVLMCall(FunctionCallee Callee, ArrayRef<Value *> Args, const Twine &Name);
  Value *extractLowerPart(Value *V, unsigned VL, unsigned NewVL);
  /// False when the call cannot be scalarised (complex lanes, a struct
  /// result without a scalar form, no scalar function): it is left then.
  bool scalarizeVectorCall(CallInst *CI, const KVLMFuncDesc &Desc, unsigned LaneBits);
  /// The vector-math declaration `Name` of type `FTy`, with the tier's
  /// convention.
  FunctionCallee getKVLMDeclaration(StringRef Name, FunctionType *FTy);

  /// pow(x, splat 1/3) as cbrt(x); null when the call is not of that form.
  CallInst *tryGenerateCbrtForPow(CallInst *CI);

private:
  bool collectAndMap();
  void processLibmCall(CallInst *CI);

  Function &m_F;
  Module &m_M;
  const TargetTransformInfo &m_TTI;
  const TargetMachine *m_TM;
  const ZemyxCodeGenOptions &m_Options;
  const libuvk_attr::MathLibraryCatalogue &m_Catalogue;
  const DataLayout &m_DL;
  Triple m_Triple;
  unsigned m_VectorMathCC;
  IRBuilder<> m_Builder;

  SmallVector<CallInst *, 8> m_KVLMCalls;
  SmallVector<CallInst *, 8> m_LibmCalls;
  SmallVector<Instruction *, 8> m_ToErase;
};

} // namespace vpo
} // namespace llvm

#endif // ZEMYX_SCALAR_MATHLIB_MAPINTRINTOUVKIMPL_H
