//===- ResolveSubGroupWICallPass.cpp - Sub-group queries as arithmetic ----===//

#include "ResolveSubGroupWICallPass.h"
#include "BuiltinLibInfoAnalysis.h"
#include "OptimizationDiagInfo.h"
#include "SGSizeAnalysis.h"
#include "Utils/BuiltinLibInfo.h"
#include "Utils/CompilationUtils.h"
#include "Utils/LoopUtils.h"
#include "Utils/RuntimeService.h"
#include "metadata/KernelMetadataAPI.h"

#include "llvm/ADT/MapVector.h"
#include "llvm/ADT/SetVector.h"
#include "llvm/IR/IRBuilder.h"
#include "llvm/IR/Instructions.h"
#include "llvm/IR/Module.h"

#include <map>

using namespace llvm;
using namespace llvm::CompilationUtils;
using LoopUtils::FuncSet;

namespace {

constexpr const char *AtomicWorkItemFence =
    "_Z22atomic_work_item_fencej12memory_order12memory_scope";
/// memory_order_acq_rel, and as a scope memory_scope_sub_group.
constexpr uint64_t AcquireReleaseOrSubGroupScope = 4;

ConstantInt *createVFConstant(LLVMContext &C, const DataLayout &DL, unsigned long VF) {
  return ConstantInt::get(DL.getIntPtrType(C, 0), VF);
}

/// The sub-group width of a kernel: its vectorised width, else its emulation
/// size, else 1; a vectorised twin's width wins.
unsigned long kernelVF(Function *Kernel) {
  SYCLKernelMetadataAPI::KernelInternalMetadataAPI MD(Kernel);
  unsigned long VF = 1;
  if (MD.VectorizedWidth.hasValue())
    VF = MD.VectorizedWidth.get();
  else if (MD.SubgroupEmuSize.hasValue())
    VF = MD.SubgroupEmuSize.get();
  if (MD.VectorizedKernel.hasValue())
    if (Function *Twin = MD.VectorizedKernel.get()) {
      SYCLKernelMetadataAPI::KernelInternalMetadataAPI TwinMD(Twin);
      VF = TwinMD.VectorizedWidth.hasValue() ? TwinMD.VectorizedWidth.get() : 1;
    }
  return VF;
}

} // namespace

PreservedAnalyses ResolveSubGroupWICallPass::run(Module &M, ModuleAnalysisManager &MAM) {
  BuiltinLibInfo *BLI = &MAM.getResult<BuiltinLibInfoAnalysis>(M);
  const SGSizeInfo *EmuSizes = ResolveSGBarrier ? nullptr : &MAM.getResult<SGSizeAnalysisPass>(M);
  return runImpl(M, BLI, EmuSizes) ? PreservedAnalyses::none() : PreservedAnalyses::all();
}

bool ResolveSubGroupWICallPass::runImpl(Module &M, BuiltinLibInfo *BLI,
                                        const SGSizeInfo *EmuSizes) {
  RTService = BLI ? &BLI->getRuntimeService() : nullptr;
  LLVMContext &C = M.getContext();
  const DataLayout &DL = M.getDataLayout();

  std::map<Function *, Function *> WGBoundToKernel;
  SetVector<Function *> Kernels = getAllKernels(M);
  for (Function *Kernel : Kernels)
    if (Function *Bound = M.getFunction(WGBoundDecoder::encodeWGBound(Kernel->getName())))
      WGBoundToKernel.emplace(Bound, Kernel);

  std::map<std::string, Replacer> ReplacerMap = {
      {mangledNumSubGroups(), &ResolveSubGroupWICallPass::replaceGetNumSubGroups},
      {mangledGetSubGroupId(), &ResolveSubGroupWICallPass::replaceGetSubGroupId},
      {mangledEnqueuedNumSubGroups(),
       &ResolveSubGroupWICallPass::replaceGetEnqueuedNumSubGroups},
      {mangledGetSubGroupSize(), &ResolveSubGroupWICallPass::replaceGetSubGroupSize},
      {mangledGetMaxSubGroupSize(), &ResolveSubGroupWICallPass::replaceGetMaxSubGroupSize},
  };
  if (ResolveSGBarrier) {
    ReplacerMap.emplace(mangledSGBarrier(BarrierType::NoScope),
                        &ResolveSubGroupWICallPass::replaceSubGroupBarrier);
    ReplacerMap.emplace(mangledSGBarrier(BarrierType::WithScope),
                        &ResolveSubGroupWICallPass::replaceSubGroupBarrier);
  }

  FuncSet SGBuiltinFuncs;
  for (const auto &Entry : ReplacerMap)
    if (Function *F = M.getFunction(Entry.first))
      SGBuiltinFuncs.insert(F);
  if (SGBuiltinFuncs.empty())
    return false;
  // Uses other than calls cannot be resolved: refuse them.
  for (Function *F : SGBuiltinFuncs)
    for (User *U : F->users()) {
      auto *Call = dyn_cast<CallInst>(U);
      if (!Call || Call->getCalledFunction() != F) {
        auto *I = dyn_cast<Instruction>(U);
        C.diagnose(OptimizationErrorDiagInfo(
            "Function \"" + (I ? I->getFunction()->getName() : F->getName()) +
            "\": a use of " + F->getName() + " that is not a call is not supported"));
        return false;
      }
    }

  FuncSet SGBuiltinUsers;
  LoopUtils::fillFuncUsersSet(SGBuiltinFuncs, SGBuiltinUsers);

  std::map<Function *, Value *> KernelToVF;
  std::map<Function *, Function *> OldToNewFunc;
  SetVector<CallInst *> CallsToUpdate;
  for (Function *F : SGBuiltinUsers) {
    auto Bound = WGBoundToKernel.find(F);
    if (Bound != WGBoundToKernel.end())
      F = Bound->second;
    if (Kernels.contains(F)) {
      KernelToVF.emplace(F, createVFConstant(C, DL, kernelVF(F)));
      continue;
    }
    for (User *U : F->users())
      if (auto *Call = dyn_cast<CallInst>(U))
        if (Call->getCalledFunction() == F)
          CallsToUpdate.insert(Call);
    Function *New = AddMoreArgsToFunc(F, {DL.getIntPtrType(C, 0)}, {"vf"}, {},
                                      "ResolveSubGroupWICall");
    OldToNewFunc[F] = New;
  }

  auto vfIn = [&](Function *Caller) -> Value * {
    auto Kernel = KernelToVF.find(Caller);
    if (Kernel != KernelToVF.end())
      return Kernel->second;
    auto Bound = WGBoundToKernel.find(Caller);
    if (Bound != WGBoundToKernel.end()) {
      auto Of = KernelToVF.find(Bound->second);
      if (Of != KernelToVF.end())
        return Of->second;
    }
    if (Kernels.contains(Caller))
      return createVFConstant(C, DL, kernelVF(Caller));
    if (Caller->arg_empty())
      return createVFConstant(C, DL, 1);
    return Caller->getArg(Caller->arg_size() - 1);
  };

  for (CallInst *Call : CallsToUpdate) {
    Value *VF = vfIn(Call->getFunction());
    AddMoreArgsToCall(Call, {VF}, OldToNewFunc[Call->getCalledFunction()]);
    Call->eraseFromParent();
  }

  SmallVector<std::pair<Instruction *, Value *>, 16> Replacements;
  for (Function *B : SGBuiltinFuncs) {
    Replacer Replace = ReplacerMap.at(B->getName().str());
    // The lane loops add each lane to the get_local_id(0) calls they find:
    // the size and the id read from one would vary by lane to the optimiser.
    // Resolved after the loops, they read the sub-group's first local id.
    const bool ReadsLocalId = Replace == &ResolveSubGroupWICallPass::replaceGetSubGroupSize ||
                              Replace == &ResolveSubGroupWICallPass::replaceGetSubGroupId;
    for (User *U : B->users()) {
      auto *Call = cast<CallInst>(U);
      if (ReadsLocalId && EmuSizes && EmuSizes->hasEmuSize(Call->getFunction()))
        continue;
      Value *R = (this->*Replace)(Call, vfIn(Call->getFunction()), 0);
      if (R)
        Replacements.emplace_back(Call, R);
    }
  }
  for (auto &[Call, R] : Replacements) {
    Call->replaceAllUsesWith(R);
    Call->eraseFromParent();
  }
  for (Instruction *I : InstsToErase)
    I->eraseFromParent();
  InstsToErase.clear();
  LocalSizes.clear();
  return !Replacements.empty() || !OldToNewFunc.empty();
}

Value *ResolveSubGroupWICallPass::numSubGroups(Instruction *Call, Value *VF, int D,
                                               StringRef SizeName, StringRef CallPrefix,
                                               const Twine &VecDimName,
                                               const Twine &ResultName) {
  IRBuilder<> Builder(Call);
  Module *M = Call->getModule();
  Value *N[3];
  for (int Dim = 0; Dim < 3; ++Dim)
    N[Dim] = createWIFunctionCall(M, Builder, SizeName, Builder.getInt32(Dim),
                                  (CallPrefix + Twine(Dim)).str());
  Value *One = ConstantInt::get(VF->getType(), 1);
  N[D] = Builder.CreateAdd(Builder.CreateUDiv(Builder.CreateSub(N[D], One), VF), One,
                           VecDimName);
  Value *Product = Builder.CreateMul(Builder.CreateMul(N[0], N[1]), N[2], ResultName);
  return Builder.CreateZExtOrTrunc(Product, Call->getType());
}

Value *ResolveSubGroupWICallPass::replaceGetNumSubGroups(Instruction *Call, Value *VF, int D) {
  return numSubGroups(Call, VF, D, mangledGetLocalSize(), "lsz", "sg.num.vecdim", "sg.num");
}

Value *ResolveSubGroupWICallPass::replaceGetEnqueuedNumSubGroups(Instruction *Call, Value *VF,
                                                                 int D) {
  return numSubGroups(Call, VF, D, mangledGetEnqueuedLocalSize(), "enqdlz",
                      "sg.num.vecdim.enqd", "sg.num.enqd");
}

Value *ResolveSubGroupWICallPass::replaceGetSubGroupId(Instruction *Call, Value *VF, int D) {
  IRBuilder<> Builder(Call);
  Module *M = Call->getModule();
  int Other[2], Count = 0;
  for (int Dim = 0; Dim < 3; ++Dim)
    if (Dim != D)
      Other[Count++] = Dim;
  const int E1 = Other[0], E2 = Other[1];
  auto lid = [&](int Dim) {
    return createWIFunctionCall(M, Builder, mangledGetLID(), Builder.getInt32(Dim),
                                ("lid" + Twine(Dim)).str());
  };
  auto lsz = [&](int Dim) {
    return createWIFunctionCall(M, Builder, mangledGetLocalSize(), Builder.getInt32(Dim),
                                ("lsz" + Twine(Dim)).str());
  };
  Value *LidE2 = lid(E2), *LidE1 = lid(E1), *LidD = lid(D);
  Value *LszE1 = lsz(E1), *LszD = lsz(D);
  Value *One = ConstantInt::get(VF->getType(), 1);
  Value *Op0 = Builder.CreateMul(LidE2, LszE1, "sg.id.op0");
  Value *Op1 = Builder.CreateAdd(Op0, LidE1, "sg.id.op1");
  Value *Op2 = Builder.CreateSub(LszD, One, "sg.id.op2");
  Value *Op3 = Builder.CreateUDiv(Op2, VF, "sg.id.op3");
  Value *Op4 = Builder.CreateAdd(Op3, One, "sg.id.op4");
  Value *Op5 = Builder.CreateMul(Op4, Op1, "sg.id.op5");
  Value *Op6 = Builder.CreateUDiv(LidD, VF, "sg.id.op6");
  Value *Res = Builder.CreateAdd(Op5, Op6, "sg.id.res");
  return Builder.CreateZExtOrTrunc(Res, Call->getType(), "sg.id.res.trunc");
}

Value *ResolveSubGroupWICallPass::localSizeAtEntry(Function *F, int D) {
  auto [It, New] = LocalSizes.try_emplace({F, D});
  if (New) {
    // The local size is the same for the whole group, so one read at the
    // entry serves every query: an emulated kernel asks once per sub-group
    // call, and each read becomes a handful of loads and selects.
    IRBuilder<> Builder(&*F->getEntryBlock().getFirstNonPHIOrDbgOrAlloca());
    It->second = createWIFunctionCall(F->getParent(), Builder, mangledGetLocalSize(),
                                      Builder.getInt32(D), "");
  }
  return It->second;
}

Value *ResolveSubGroupWICallPass::replaceGetSubGroupSize(Instruction *Call, Value *VF, int D) {
  Value *Size = localSizeAtEntry(Call->getFunction(), D);
  IRBuilder<> Builder(Call);
  Value *Id = createWIFunctionCall(Call->getModule(), Builder, mangledGetLID(),
                                   Builder.getInt32(D), "");
  Value *MinusVF = Builder.CreateSub(ConstantInt::get(VF->getType(), 0), VF, "minus.vf");
  Value *UniformMax = Builder.CreateAnd(MinusVF, Size, "uniform.id.max");
  Value *NonUniformSize = Builder.CreateSub(Size, UniformMax, "nonuniform.size");
  Value *InUniformPart = Builder.CreateICmpULT(Id, UniformMax);
  Value *Result = Builder.CreateSelect(InUniformPart, VF, NonUniformSize, "subgroup.size");
  return Builder.CreateZExtOrTrunc(Result, Call->getType());
}

Value *ResolveSubGroupWICallPass::replaceGetMaxSubGroupSize(Instruction *Call, Value *VF, int) {
  IRBuilder<> Builder(Call);
  return Builder.CreateZExtOrTrunc(VF, Call->getType(), "max.sg.size");
}

Value *ResolveSubGroupWICallPass::replaceSubGroupBarrier(Instruction *Call, Value *, int) {
  Function *Fence =
      RTService ? RTService->findFunctionInBuiltinModules(AtomicWorkItemFence) : nullptr;
  if (!Fence) {
    Call->getContext().diagnose(OptimizationErrorDiagInfo(
        "Function \"" + Call->getFunction()->getName() +
        "\": sub_group_barrier needs the built-in " + AtomicWorkItemFence +
        ", which no built-in library defines"));
    return nullptr;
  }
  Function *Declaration = importFunctionDecl(Call->getModule(), Fence);
  auto *Barrier = cast<CallInst>(Call);
  IRBuilder<> Builder(Call);
  Value *Scope = Barrier->arg_size() == 2
                     ? Barrier->getArgOperand(1)
                     : static_cast<Value *>(Builder.getInt32(AcquireReleaseOrSubGroupScope));
  return Builder.CreateCall(Declaration, {Barrier->getArgOperand(0),
                                          Builder.getInt32(AcquireReleaseOrSubGroupScope), Scope});
}
