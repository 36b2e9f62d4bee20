//===- SYCLKernelPostVecPass.cpp - Kernels and their vector kernels -------===//

#include "SYCLKernelPostVecPass.h"

#include "AddFunctionAttrsPass.h"
#include "OptimizationDiagInfo.h"
#include "Utils/CompilationUtils.h"
#include "Utils/NameMangleAPI.h"
#include "Utils/VFABIDemangle.h"
#include "Utils/VecCloneWorkItemIds.h"
#include "Utils/VectorizerUtils.h"
#include "metadata/KernelMetadataAPI.h"

#include "llvm/ADT/StringExtras.h"
#include "llvm/Analysis/LoopInfo.h"
#include "llvm/ADT/SetVector.h"
#include "llvm/ADT/SmallPtrSet.h"
#include "llvm/IR/Constants.h"
#include "llvm/IR/IRBuilder.h"
#include "llvm/IR/InstIterator.h"
#include "llvm/IR/Instructions.h"
#include "llvm/IR/Module.h"
#include "llvm/IR/PatternMatch.h"

#include <optional>

using namespace llvm;
using namespace llvm::PatternMatch;
using namespace llvm::SYCLKernelMetadataAPI;

static constexpr StringLiteral VectorVariantsAttr = "vector-variants";

/// Sets each top-level loop's id to a fresh node holding only `Property`.
static void setTopLevelLoopProperty(LoopInfo &LI, MDNode *Property) {
  LLVMContext &Context = Property->getContext();
  for (Loop *L : LI) {
    auto Temp = MDNode::getTemporary(Context, {});
    MDNode *Id = MDNode::getDistinct(Context, {Temp.get(), Property});
    Id->replaceOperandWith(0, Id);
    L->setLoopID(Id);
  }
}

bool SYCLKernelPostVecPass::rebindVectorizedKernel(Function *Kernel) {
  KernelInternalMetadataAPI Metadata(Kernel);
  if (Metadata.VectorizedKernel.hasValue() && Metadata.VectorizedKernel.get())
    return false;
  if (Metadata.VectorizedMaskedKernel.hasValue() && Metadata.VectorizedMaskedKernel.get())
    return false;
  bool Changed = false;
  if (!Metadata.VectorizedWidth.hasValue() && !Metadata.SubgroupEmuSize.hasValue()) {
    Metadata.VectorizedWidth.set(1);
    Changed = true;
  }
  const int Width = Metadata.RecommendedVL.hasValue() ? Metadata.RecommendedVL.get() : 1;
  SmallVector<StringRef, 4> Names;
  SplitString(Kernel->getFnAttribute(VectorVariantsAttr).getValueAsString(), Names, ",");
  Module &M = *Kernel->getParent();
  for (StringRef Name : Names) {
    std::optional<VFInfo> Info = CompilationUtils::demangleForVFABI(Name);
    Function *Variant = M.getFunction(Info ? StringRef(Info->VectorName) : Name);
    if (!Variant || Variant == Kernel)
      continue;
    KernelInternalMetadataAPI VariantMetadata(Variant);
    VariantMetadata.VectorizedWidth.set(Width);
    VariantMetadata.ScalarKernel.set(Kernel);
    Variant->setMetadata("recommended_vector_length", nullptr);
    if (Variant->getFunctionType() == Kernel->getFunctionType())
      Metadata.VectorizedKernel.set(Variant);
    else
      Metadata.VectorizedMaskedKernel.set(Variant);
    Changed = true;
  }
  return Changed;
}

/// Whether `Call` goes through a function pointer: a call of a loaded or
/// computed address, or of a table placeholder ("__zemyx_indirect_call..."),
/// which becomes one once lowered.
static bool callsThroughPointer(const CallBase &Call) {
  if (Call.isInlineAsm())
    return false;
  if (Call.isIndirectCall())
    return true;
  const Function *Callee = Call.getCalledFunction();
  return Callee && VectorizerUtils::isIndirectCallFunction(Callee->getName());
}

/// Whether `F` may be the target of `Call`, a call through a pointer. A
/// table placeholder passes its table first and the lowered call adds a
/// mask, so only the arguments of a plain indirect call are counted.
static bool mayBeCalledThrough(const Function &F, const CallBase &Call) {
  if (Call.getCalledFunction() || F.isVarArg())
    return true;
  return F.arg_size() == Call.arg_size();
}

bool SYCLKernelPostVecPass::reachesFailedSubGroupVariant(Function *VectorKernel) {
  Module &M = *VectorKernel->getParent();
  // The functions a call through a pointer may reach: those whose address
  // is taken (variant tables, variant handles), found once.
  std::optional<SmallVector<Function *, 8>> AddressTaken;
  SmallVector<Function *, 8> Work{VectorKernel};
  SmallPtrSet<Function *, 8> Seen{VectorKernel};
  auto Visit = [&](Function *Callee) {
    if (Callee->isDeclaration() || !Seen.insert(Callee).second)
      return false;
    if (Callee->hasFnAttribute(KernelAttribute::VectorVariantFailure) &&
        Callee->hasFnAttribute(KernelAttribute::HasSubGroups))
      return true;
    Work.push_back(Callee);
    return false;
  };
  while (!Work.empty()) {
    Function *F = Work.pop_back_val();
    for (Instruction &I : instructions(*F)) {
      auto *Call = dyn_cast<CallBase>(&I);
      if (!Call)
        continue;
      if (callsThroughPointer(*Call)) {
        if (!AddressTaken) {
          AddressTaken.emplace();
          for (Function &Target : M)
            if (!Target.isDeclaration() &&
                Target.hasAddressTaken(nullptr, /*IgnoreCallbackUses=*/false,
                                       /*IgnoreAssumeLikeCalls=*/true,
                                       /*IgnoreLLVMUsed=*/true))
              AddressTaken->push_back(&Target);
        }
        for (Function *Target : *AddressTaken)
          if (mayBeCalledThrough(*Target, *Call) && Visit(Target))
            return true;
        continue;
      }
      if (Function *Callee = Call->getCalledFunction(); Callee && Visit(Callee))
        return true;
    }
  }
  return false;
}

/// Whether `Name`, called with `NumArgs` arguments, is a library variant
/// whose last argument (its mask) stands for the sub-group's lanes and whose
/// result changes when lanes past a partial sub-group's end are among them:
/// the ge and gt lane masks, and the ballot's counts, scans and searches,
/// which count only the bits of the sub-group's lanes.
static bool takesSubGroupLanesAsMask(StringRef Name, unsigned NumArgs) {
  if (!NameMangleAPI::isMangledName(Name))
    return false;
  const StringRef Base = NameMangleAPI::stripName(Name);
  // A library variant: vector parameters follow the base name.
  if (Base.empty() || !Name.substr(Base.end() - Name.begin()).starts_with("Dv"))
    return false;
  if (NumArgs == 1)
    return Base == "get_sub_group_ge_mask" || Base == "get_sub_group_gt_mask";
  return NumArgs == 2 &&
         (Base == "sub_group_ballot_bit_count" || Base == "sub_group_ballot_inclusive_scan" ||
          Base == "sub_group_ballot_exclusive_scan" || Base == "sub_group_ballot_find_lsb" ||
          Base == "sub_group_ballot_find_msb");
}

bool SYCLKernelPostVecPass::limitHelperLaneMasksToSubGroup(Function &F) {
  if (F.isDeclaration() || F.hasMetadata("scalar_kernel"))
    return false;
  Module &M = *F.getParent();
  Value *Size = nullptr;
  bool Changed = false;
  for (Instruction &I : instructions(F)) {
    auto *Call = dyn_cast<CallInst>(&I);
    Function *Callee = Call ? Call->getCalledFunction() : nullptr;
    if (!Callee || !takesSubGroupLanesAsMask(Callee->getName(), Call->arg_size()))
      continue;
    const unsigned MaskArg = Call->arg_size() - 1;
    auto *Mask = dyn_cast<Constant>(Call->getArgOperand(MaskArg));
    auto *MaskTy = dyn_cast<FixedVectorType>(Call->getArgOperand(MaskArg)->getType());
    if (!Mask || !Mask->isAllOnesValue() || !MaskTy || !MaskTy->getElementType()->isIntegerTy())
      continue;
    IRBuilder<> Builder(Call);
    if (!Size) {
      // Once, at the entry: the sub-group's size is the same for every lane.
      IRBuilder<> Entry(&*F.getEntryBlock().getFirstInsertionPt());
      FunctionCallee Query = M.getOrInsertFunction(CompilationUtils::mangledGetSubGroupSize(),
                                                   Entry.getInt32Ty());
      if (auto *Decl = dyn_cast<Function>(Query.getCallee()); Decl && Decl->use_empty()) {
        Decl->setDoesNotThrow();
        Decl->setWillReturn();
        Decl->setDoesNotAccessMemory();
      }
      Size = Entry.CreateCall(Query, {}, "sub.group.size");
    }
    const unsigned VF = MaskTy->getNumElements();
    Value *Lane = ConstantVector::get([&] {
      SmallVector<Constant *, 64> Lanes;
      for (unsigned L = 0; L < VF; ++L)
        Lanes.push_back(Builder.getInt32(L));
      return Lanes;
    }());
    Value *InSubGroup = Builder.CreateICmpULT(Lane, Builder.CreateVectorSplat(VF, Size),
                                              "sub.group.lanes");
    Call->setArgOperand(MaskArg, Builder.CreateSExt(InSubGroup, MaskTy));
    Changed = true;
  }
  return Changed;
}

bool SYCLKernelPostVecPass::optimizeGIDShlAshr(Function *VectorKernel, Function *GetGlobalId) {
  if (!VectorKernel || !GetGlobalId)
    return false;
  for (User *U : GetGlobalId->users()) {
    auto *Call = dyn_cast<CallInst>(U);
    if (!Call || Call->getFunction() != VectorKernel ||
        !VecCloneWorkItemIds::TIDFitsInInt32(Call))
      continue;
    for (User *S : Call->users()) {
      if (!S->hasOneUse() || !match(S, m_Shl(m_Specific(Call), m_SpecificInt(32))))
        continue;
      auto *A = dyn_cast<Instruction>(S->user_back());
      if (!A || !match(A, m_AShr(m_Specific(S), m_SpecificInt(32))))
        continue;
      A->replaceAllUsesWith(Call);
      return true;
    }
  }
  return false;
}

bool SYCLKernelPostVecPass::emulateSubGroupsOfScalarKernel(Function *Kernel, int Width,
                                                           FunctionAnalysisManager &FAM) {
  KernelInternalMetadataAPI Metadata(Kernel);
  const bool HasSubGroups =
      Metadata.KernelHasSubgroups.hasValue() && Metadata.KernelHasSubgroups.get();
  if (!HasSubGroups || Metadata.SubgroupEmuSize.hasValue())
    return false;
  // Only the vector kernel gives the lanes their ids; without it the
  // scalar kernel runs its sub-groups as loops over the lanes, at the width
  // the vector kernel would have had (the required size, when there is one).
  if (!SYCLEnableSubGroupEmulation) {
    Kernel->getContext().diagnose(OptimizationErrorDiagInfo(
        "kernel \"" + Kernel->getName() + "\": Subgroup calls in scalar function can't be resolved"));
    return false;
  }
  if (Width < 2)
    return false;
  Kernel->setMetadata("vectorized_width", nullptr);
  Metadata.SubgroupEmuSize.set(Width);
  Metadata.NoBarrierPath.set(false);
  // The calls of the kernel and of the functions it reaches name the
  // vectoriser's variants of their callees, whose lanes and masks are not
  // the emulation's: emulation picks its own from the callees. A call
  // through a variant table keeps its list: the table holds the variants
  // alone, so the call's lowering takes the masked one with one lane on,
  // as for any scalar call through the table.
  SmallVector<Function *, 8> Work{Kernel};
  SmallPtrSet<Function *, 8> Seen{Kernel};
  while (!Work.empty()) {
    Function *F = Work.pop_back_val();
    for (Instruction &I : instructions(*F)) {
      auto *Call = dyn_cast<CallBase>(&I);
      if (!Call)
        continue;
      Function *Callee = Call->getCalledFunction();
      if (!Callee || !VectorizerUtils::isIndirectCallFunction(Callee->getName()))
        Call->removeFnAttr(VectorVariantsAttr);
      if (Callee && !Callee->isDeclaration() && Seen.insert(Callee).second)
        Work.push_back(Callee);
    }
  }
  // The vectoriser's variants of those functions that only the failed
  // vector kernels called go: emulation builds its own variants, whose
  // names may be theirs.
  Module &M = *Kernel->getParent();
  for (Function *F : Seen) {
    if (F == Kernel)
      continue;
    SmallVector<StringRef, 4> Names;
    SplitString(F->getFnAttribute(VectorVariantsAttr).getValueAsString(), Names, ",");
    for (StringRef Name : Names) {
      std::optional<VFInfo> Info = CompilationUtils::demangleForVFABI(Name);
      Function *Variant = M.getFunction(Info ? StringRef(Info->VectorName) : Name);
      if (Variant && Variant != F && !Seen.contains(Variant) && Variant->use_empty()) {
        FAM.clear(*Variant, Variant->getName());
        Variant->eraseFromParent();
      }
    }
  }
  return true;
}

PreservedAnalyses SYCLKernelPostVecPass::run(Module &M, ModuleAnalysisManager &MAM) {
  FunctionAnalysisManager &FAM = MAM.getResult<FunctionAnalysisManagerModuleProxy>(M).getManager();
  LLVMContext &Context = M.getContext();
  const bool IsOCLC = !CompilationUtils::isGeneratedFromOCLCPP(M);
  Function *GetGlobalId = M.getFunction(CompilationUtils::mangledGetGID());
  const bool SkipGID = !IsOCLC || !GetGlobalId;
  auto *I1 = Type::getInt1Ty(Context);
  auto *I32 = Type::getInt32Ty(Context);

  bool Changed = false;
  for (Function *Kernel : KernelList(&M).getList()) {
    if (!Kernel || Kernel->isDeclaration())
      continue;
    KernelInternalMetadataAPI Metadata(Kernel);
    const bool NoWGLoops =
        Metadata.MaxWGDimensions.hasValue() && Metadata.MaxWGDimensions.get() == 0;
    // A task whose width is no longer recorded (this pass ran before)
    // keeps the loop properties it was given then.
    MDNode *Property = nullptr;
    if (!NoWGLoops)
      Property = MDNode::get(Context, {MDString::get(Context, "llvm.loop.vectorize.enable"),
                                       ConstantAsMetadata::get(ConstantInt::getFalse(I1))});
    else if (Metadata.RecommendedVL.hasValue())
      Property = MDNode::get(
          Context, {MDString::get(Context, "llvm.loop.vectorize.width"),
                    ConstantAsMetadata::get(ConstantInt::get(I32, Metadata.RecommendedVL.get()))});
    if (Property) {
      LoopInfo &KernelLoops = FAM.getResult<LoopAnalysis>(*Kernel);
      if (!KernelLoops.empty())
        Changed = true;
      setTopLevelLoopProperty(KernelLoops, Property);
    }

    const int Width = Metadata.RecommendedVL.hasValue() ? Metadata.RecommendedVL.get() : 0;
    Changed |= rebindVectorizedKernel(Kernel);
    if (Kernel->getMetadata("recommended_vector_length")) {
      Kernel->setMetadata("recommended_vector_length", nullptr);
      Changed = true;
    }

    // A failed variant of a function with sub-group calls is still its
    // lane loop: each lane calls the scalar function, whose sub-group calls
    // then see a sub-group of one. A vector kernel calling one, directly or
    // not, computes wrong results, so the kernel loses all its vector
    // kernels and emulates its sub-groups.
    bool ReachesFailedSubGroups = false;
    auto linked = [&](StringRef Key) {
      NamedMDValueAccessor<Function *> Link(Kernel, Key);
      return Link.hasValue() ? Link.get() : nullptr;
    };
    for (StringRef Key : {"vectorized_kernel", "vectorized_masked_kernel"}) {
      Function *Vector = linked(Key);
      if (Vector && !Vector->hasFnAttribute(KernelAttribute::VectorVariantFailure) &&
          reachesFailedSubGroupVariant(Vector))
        ReachesFailedSubGroups = true;
    }
    // The unmasked vector kernel alone serves only whole sub-groups: the
    // work-items past the last multiple of its width, and every group
    // whose size is no multiple of it, run the scalar kernel, whose
    // sub-group calls would then see one lane each. A kernel with
    // sub-groups whose masked vector kernel failed therefore loses the
    // unmasked one too and emulates its sub-groups.
    const bool HasSubGroups =
        Metadata.KernelHasSubgroups.hasValue() && Metadata.KernelHasSubgroups.get();
    auto failed = [](Function *Vector) {
      return Vector && Vector->hasFnAttribute(KernelAttribute::VectorVariantFailure);
    };
    Function *Unmasked = linked("vectorized_kernel");
    Function *Masked = linked("vectorized_masked_kernel");
    const bool OnlyUnmaskedLeft =
        HasSubGroups && failed(Masked) && Unmasked && !failed(Unmasked);
    const bool DropAll = ReachesFailedSubGroups || OnlyUnmaskedLeft;

    bool LostVector = false;
    bool KeptVector = false;
    for (StringRef Key : {"vectorized_kernel", "vectorized_masked_kernel"}) {
      NamedMDValueAccessor<Function *> Link(Kernel, Key);
      Function *Vector = Link.hasValue() ? Link.get() : nullptr;
      if (!Vector)
        continue;
      if (DropAll || Vector->hasFnAttribute(KernelAttribute::VectorVariantFailure)) {
        Kernel->setMetadata(Key, nullptr);
        FAM.clear(*Vector, Vector->getName());
        if (Vector->use_empty())
          Vector->eraseFromParent();
        LostVector = true;
        Changed = true;
        continue;
      }
      KeptVector = true;
      Vector->setMetadata("recommended_vector_length", nullptr);
      LoopInfo &VectorLoops = FAM.getResult<LoopAnalysis>(*Vector);
      MDNode *Vectorized =
          MDNode::get(Context, {MDString::get(Context, "llvm.loop.isvectorized"),
                                ConstantAsMetadata::get(ConstantInt::getTrue(I1))});
      for (Loop *L : VectorLoops)
        L->setLoopID(makePostTransformationMetadata(Context, L->getLoopID(),
                                                    {"llvm.loop.isvectorized"}, {Vectorized}));
      Changed = true;
      if (VecCloneWorkItemIds::lessThanTwoGigMaxGlobalWorkSize() ==
              GlobalWorkSizeLT2GState::Auto &&
          !SkipGID)
        Changed |= optimizeGIDShlAshr(Vector, GetGlobalId);
    }
    if (LostVector && !KeptVector)
      Changed |= emulateSubGroupsOfScalarKernel(Kernel, Width, FAM);
  }

  // Failed variants of functions that nothing calls any more, those they
  // alone called included.
  for (bool Erased = true; Erased;) {
    Erased = false;
    for (Function &F : make_early_inc_range(M))
      if (F.hasLocalLinkage() && F.hasFnAttribute(KernelAttribute::VectorVariantFailure) &&
          F.use_empty()) {
        FAM.clear(F, F.getName());
        F.eraseFromParent();
        Erased = Changed = true;
      }
  }

  // Only the callers of the lane-mask and ballot variants can change.
  SetVector<Function *> MaskCallers;
  for (Function &Decl : M)
    if (Decl.isDeclaration() && takesSubGroupLanesAsMask(Decl.getName(), Decl.arg_size()))
      for (User *U : Decl.users())
        if (auto *Call = dyn_cast<CallInst>(U); Call && Call->getCalledFunction() == &Decl)
          MaskCallers.insert(Call->getFunction());
  for (Function *F : MaskCallers)
    Changed |= limitHelperLaneMasksToSubGroup(*F);

  for (Function &F : M)
    if (F.hasLocalLinkage() && F.hasFnAttribute(VectorVariantsAttr)) {
      F.removeFnAttr(VectorVariantsAttr);
      Changed = true;
    }
  return Changed ? PreservedAnalyses::none() : PreservedAnalyses::all();
}
