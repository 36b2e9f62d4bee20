//===- ResolveSubGroupWICallPass.cpp - Sub-group queries as arithmetic ----===//

#include "ResolveSubGroupWICallPass.h"
#include "BuiltinLibInfoAnalysis.h"
#include "JointMatrixCalls.h"
#include "OptimizationDiagInfo.h"
#include "SGSizeAnalysis.h"
#include "Utils/BuiltinLibInfo.h"
#include "Utils/CompilationUtils.h"
#include "Utils/LoopUtils.h"
#include "Utils/RuntimeService.h"
#include "metadata/KernelMetadataAPI.h"

#include "llvm/ADT/MapVector.h"
#include "llvm/ADT/SetVector.h"
#include "llvm/IR/Constants.h"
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

// Uses the same pointer-sized integer type as the vf parameter added to functions, so a constant
// width and a passed one are interchangeable in the replacers.
ConstantInt *createVFConstant(LLVMContext &C, const DataLayout &DL, unsigned long VF) {
  return ConstantInt::get(DL.getIntPtrType(C, 0), VF);
}

/// The sub-group width of a kernel: its vectorised width, else its emulation
/// size, else 1; a vectorised twin's width wins.
unsigned long kernelVF(Function *Kernel) {
  using SYCLKernelMetadataAPI::NamedMDValueAccessor;
  constexpr StringLiteral VectorizedWidth = "vectorized_width";
  NamedMDValueAccessor<int> Width(Kernel, VectorizedWidth);
  NamedMDValueAccessor<int> EmuSize(Kernel, "sg_emu_size");
  NamedMDValueAccessor<Function *> VectorizedKernel(Kernel, "vectorized_kernel");
  unsigned long VF = 1;
  if (Width.hasValue())
    VF = Width.get();
  else if (EmuSize.hasValue())
    VF = EmuSize.get();
  // A twin without a width of its own gives 1, not the kernel's value: a kernel with emulation
  // size 32 and such a twin gets 1, and with a twin of width 16 it gets 16.
  if (VectorizedKernel.hasValue())
    if (Function *Twin = VectorizedKernel.get()) {
      NamedMDValueAccessor<int> TwinWidth(Twin, VectorizedWidth);
      VF = TwinWidth.hasValue() ? TwinWidth.get() : 1;
    }
  return VF;
}

} // namespace

PreservedAnalyses ResolveSubGroupWICallPass::run(Module &M, ModuleAnalysisManager &MAM) {
  BuiltinLibInfo *BLI = &MAM.getResult<BuiltinLibInfoAnalysis>(M);
  // Only the size and id queries read the emulation sizes; the analysis
  // walks the whole call graph, so a module without them does not ask.
  auto readsEmuSizes = [&M] {
    for (const std::string &Name : {mangledGetSubGroupSize(), mangledGetSubGroupId()})
      if (Function *F = M.getFunction(Name); F && !F->use_empty())
        return true;
    return false;
  };
  // A null result defers nothing, so the size and id queries are then resolved in this run along
  // with the rest.
  const SGSizeInfo *EmuSizes =
      ResolveSGBarrier || !readsEmuSizes() ? nullptr : &MAM.getResult<SGSizeAnalysisPass>(M);
  return runImpl(M, BLI, EmuSizes) ? PreservedAnalyses::none() : PreservedAnalyses::all();
}

// Works in phases whose order matters. It maps the built-ins to their replacers, refuses uses that
// are not calls, appends a vf parameter to the functions that need the width and passes it at
// their calls, builds the replacements, and only then swaps them in and deletes what is left over.
// The refusal comes before the first change, so a refused module is returned untouched.
bool ResolveSubGroupWICallPass::runImpl(Module &M, BuiltinLibInfo *BLI,
                                        const SGSizeInfo *EmuSizes) {
  RTService = BLI ? &BLI->getRuntimeService() : nullptr;
  LLVMContext &C = M.getContext();
  const DataLayout &DL = M.getDataLayout();

  // A work-group bound function is found by the name derived from its kernel, and it takes that
  // kernel's width.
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
  // Without this flag barrier calls get no replacer and stay in the module.
  if (ResolveSGBarrier) {
    ReplacerMap.emplace(mangledSGBarrier(BarrierType::NoScope),
                        &ResolveSubGroupWICallPass::replaceSubGroupBarrier);
    ReplacerMap.emplace(mangledSGBarrier(BarrierType::WithScope),
                        &ResolveSubGroupWICallPass::replaceSubGroupBarrier);
  }

  FuncSet SGBuiltinFuncs;
  std::map<Function *, Replacer> ReplacerOf;
  for (const auto &Entry : ReplacerMap)
    if (Function *F = M.getFunction(Entry.first)) {
      SGBuiltinFuncs.insert(F);
      ReplacerOf.emplace(F, Entry.second);
    }
  // The row-slice built-ins carry their types in their names.
  SmallVector<Function *, 4> RowSliceInserts;
  // Row-slice element inserts get no replacer: they are consumed when the matching insert into the
  // matrix is resolved, and leftovers are erased at the end. They are kept apart for that.
  for (Function &F : M) {
    if (!F.isDeclaration())
      continue;
    Replacer Replace = nullptr;
    if (isGetSubGroupSliceLength(F.getName()))
      Replace = &ResolveSubGroupWICallPass::replaceGetSubGroupSliceLength;
    else if (isSubGroupRowSliceExtractElement(F.getName()))
      Replace = &ResolveSubGroupWICallPass::replaceSubGroupRowSliceExtractElement;
    else if (isSubGroupInsertRowSliceToMatrix(F.getName()))
      Replace = &ResolveSubGroupWICallPass::replaceSubGroupInsertRowSliceToMatrix;
    else if (isSubGroupRowSliceInsertElement(F.getName()))
      RowSliceInserts.push_back(&F);
    if (Replace) {
      SGBuiltinFuncs.insert(&F);
      ReplacerOf.emplace(&F, Replace);
    }
  }
  if (SGBuiltinFuncs.empty())
    return false;
  // Uses other than calls cannot be resolved: refuse them.
  for (Function *F : SGBuiltinFuncs)
    for (User *U : F->users()) {
      // The replacement loop further down casts each user to a call without checking, and relies
      // on this test.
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
    // A bound function that uses a built-in is treated as its kernel, so the width is recorded
    // under the kernel and vfIn finds it from either of them.
    auto Bound = WGBoundToKernel.find(F);
    if (Bound != WGBoundToKernel.end())
      F = Bound->second;
    if (Kernels.contains(F)) {
      // A kernel's width is a known constant, so the kernel keeps its signature and its calls are
      // not queued.
      KernelToVF.emplace(F, createVFConstant(C, DL, kernelVF(F)));
      continue;
    }
    // Queued before the function is replaced, while the calls still name the old one; OldToNewFunc
    // is looked up by that old function below.
    for (User *U : F->users())
      if (auto *Call = dyn_cast<CallInst>(U))
        if (Call->getCalledFunction() == F)
          CallsToUpdate.insert(Call);
    Function *New = AddMoreArgsToFunc(F, {DL.getIntPtrType(C, 0)}, {"vf"}, {},
                                      "ResolveSubGroupWICall");
    OldToNewFunc[F] = New;
  }

  // Finds the width valid inside Caller: a constant for a kernel or its bound function, otherwise
  // the last parameter. That parameter is vf only in functions that were extended, so this must
  // not be asked before the loop above has finished. A function with no parameters falls back to
  // width 1.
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

  // Passes the width down the call graph. A kernel of width 16 hands the constant 16 to a helper,
  // and that helper hands its own vf parameter to the next one.
  for (CallInst *Call : CallsToUpdate) {
    Value *VF = vfIn(Call->getFunction());
    AddMoreArgsToCall(Call, {VF}, OldToNewFunc[Call->getCalledFunction()]);
    Call->eraseFromParent();
  }

  // Replacements are applied after all of them are built, since erasing calls would disturb the
  // user lists being walked. A new call may also take a result that is itself queued for
  // replacement, such as the matrix of an earlier insert; the later replaceAllUsesWith corrects
  // that operand.
  SmallVector<std::pair<Instruction *, Value *>, 16> Replacements;
  JointMatrix::Emitter Emit(M);
  RowSliceEmit = &Emit;
  for (Function *B : SGBuiltinFuncs) {
    Replacer Replace = ReplacerOf.at(B);
    // The lane loops add each lane to the get_local_id(0) calls they find:
    // the size and the id read from one would vary by lane to the optimiser.
    // Resolved after the loops, they read the sub-group's first local id.
    const bool ReadsLocalId = Replace == &ResolveSubGroupWICallPass::replaceGetSubGroupSize ||
                              Replace == &ResolveSubGroupWICallPass::replaceGetSubGroupId;
    for (User *U : B->users()) {
      auto *Call = cast<CallInst>(U);
      if (ReadsLocalId && EmuSizes && EmuSizes->hasEmuSize(Call->getFunction()))
        continue;
      // Dimension 0 is the one split into sub-groups. A null result means the replacer reported an
      // error, and the call then stays.
      Value *R = (this->*Replace)(Call, vfIn(Call->getFunction()), 0);
      if (R)
        Replacements.emplace_back(Call, R);
    }
  }
  RowSliceEmit = nullptr;
  RowSliceInsertCallees.clear();
  // These calls go before the row-slice ids they take as operands.
  for (auto &[Call, R] : Replacements) {
    Call->replaceAllUsesWith(R);
    Call->eraseFromParent();
  }
  // Row-slice ids may feed phis queued after them, and one id may be
  // queued by several calls: each is unlinked once, then deleted.
  for (Instruction *I : InstsToErase)
    I->replaceAllUsesWith(PoisonValue::get(I->getType()));
  // The queue can name an instruction twice, so deleting it at once would leave the second entry
  // pointing to freed memory. Unlinking clears the parent, which marks it as done; deletion waits
  // until the whole queue has been read.
  SmallVector<Instruction *, 16> Unlinked;
  Unlinked.reserve(InstsToErase.size());
  for (Instruction *I : InstsToErase)
    if (I->getParent()) {
      I->removeFromParent();
      Unlinked.push_back(I);
    }
  for (Instruction *I : Unlinked)
    I->deleteValue();
  InstsToErase.clear();
  for (Function *Insert : RowSliceInserts)
    for (User *U : make_early_inc_range(Insert->users()))
      if (auto *Call = dyn_cast<CallInst>(U); Call && Call->use_empty())
        Call->eraseFromParent();
  // The cached reads point into function bodies of this module, so they are dropped with the run.
  LocalSizes.clear();
  return !Replacements.empty() || !OldToNewFunc.empty();
}

// Multiplies the sub-group counts of the three dimensions, where D is cut into pieces of VF and
// the other two count fully. The division rounds up as (n - 1) / VF + 1, which needs a size of at
// least 1. For a local size of 20 x 4 x 2 and VF 16 this gives (19 / 16 + 1) * 4 * 2 = 16.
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

// Numbers the sub-groups along D first, then along the lower and the higher of the other two
// dimensions. For local size 20 x 4 x 2, VF 16 and local id (17, 3, 1), the row is 1 * 4 + 3 = 7,
// each row has 2 sub-groups, and the id is 7 * 2 + 17 / 16 = 15, the last of 16.
Value *ResolveSubGroupWICallPass::replaceGetSubGroupId(Instruction *Call, Value *VF, int D) {
  IRBuilder<> Builder(Call);
  Module *M = Call->getModule();
  int Other[2], Count = 0;
  // Collects the dimensions other than D in ascending order, so D = 0 gives E1 = 1 and E2 = 2.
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
  // These three steps compute the sub-groups per row, rounded up, so that a partial last sub-group
  // gets a number of its own.
  Value *Op2 = Builder.CreateSub(LszD, One, "sg.id.op2");
  Value *Op3 = Builder.CreateUDiv(Op2, VF, "sg.id.op3");
  Value *Op4 = Builder.CreateAdd(Op3, One, "sg.id.op4");
  Value *Op5 = Builder.CreateMul(Op4, Op1, "sg.id.op5");
  Value *Op6 = Builder.CreateUDiv(LidD, VF, "sg.id.op6");
  Value *Res = Builder.CreateAdd(Op5, Op6, "sg.id.res");
  return Builder.CreateZExtOrTrunc(Res, Call->getType(), "sg.id.res.trunc");
}

// The entry block dominates the rest of the function, so the cached value can be used at any later
// query, whichever block it is in. The cache is kept per function and dimension.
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

// Gives VF to work-items in full sub-groups and the remainder to those in the last, partial one.
// With size 20 and VF 16 the full part ends at 16, so id 5 gets 16 and id 17 gets 4. With size 32
// the remainder is 0, but every id lies below 32 and it is not selected.
Value *ResolveSubGroupWICallPass::replaceGetSubGroupSize(Instruction *Call, Value *VF, int D) {
  Value *Size = localSizeAtEntry(Call->getFunction(), D);
  IRBuilder<> Builder(Call);
  Value *Id = createWIFunctionCall(Call->getModule(), Builder, mangledGetLID(),
                                   Builder.getInt32(D), "");
  // Masking with -VF rounds the size down to a multiple of VF, which holds only when VF is a power
  // of two.
  Value *MinusVF = Builder.CreateSub(ConstantInt::get(VF->getType(), 0), VF, "minus.vf");
  Value *UniformMax = Builder.CreateAnd(MinusVF, Size, "uniform.id.max");
  Value *NonUniformSize = Builder.CreateSub(Size, UniformMax, "nonuniform.size");
  Value *InUniformPart = Builder.CreateICmpULT(Id, UniformMax);
  Value *Result = Builder.CreateSelect(InUniformPart, VF, NonUniformSize, "subgroup.size");
  return Builder.CreateZExtOrTrunc(Result, Call->getType());
}

Value *ResolveSubGroupWICallPass::replaceGetMaxSubGroupSize(Instruction *Call, Value *VF, int) {
  IRBuilderBase &Builder = RowSliceEmit->at(Call);
  return Builder.CreateZExtOrTrunc(VF, Call->getType(), "max.sg.size");
}

// Turns the barrier into an atomic_work_item_fence call that keeps the barrier's flags. The fence
// comes from the built-in library; if there is no runtime service or no such function, the error
// is reported and the barrier stays.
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
  // The fence lives in a library module, and a call may refer only to functions of its own module,
  // so a declaration is brought in.
  Function *Declaration = importFunctionDecl(Call->getModule(), Fence);
  auto *Barrier = cast<CallInst>(Call);
  IRBuilder<> Builder(Call);
  // The two-operand form brings its own scope; the one-operand form gets the sub-group scope.
  Value *Scope = Barrier->arg_size() == 2
                     ? Barrier->getArgOperand(1)
                     : static_cast<Value *>(Builder.getInt32(AcquireReleaseOrSubGroupScope));
  return Builder.CreateCall(Declaration, {Barrier->getArgOperand(0),
                                          Builder.getInt32(AcquireReleaseOrSubGroupScope), Scope});
}

// Computes how many elements of a matrix fall to one work-item, rounded up: 20 elements at VF 16
// give 19 / 16 + 1 = 2. The count must be a constant.
Value *ResolveSubGroupWICallPass::replaceGetSubGroupSliceLength(Instruction *Call, Value *VF,
                                                               int) {
  auto *SliceLength = cast<CallInst>(Call);
  auto *Count = SliceLength->arg_size() == 1
                    ? dyn_cast<ConstantInt>(SliceLength->getArgOperand(0))
                    : nullptr;
  if (!Count) {
    Call->getContext().diagnose(OptimizationErrorDiagInfo(
        "Function \"" + Call->getFunction()->getName() +
        "\": the element count of a joint-matrix slice length is not a constant"));
    return nullptr;
  }
  // Zero is answered separately, because C - 1 would wrap to a huge count.
  const uint32_t C = static_cast<uint32_t>(Count->getZExtValue());
  if (C == 0)
    return Constant::getNullValue(Call->getType());
  IRBuilderBase &Builder = RowSliceEmit->at(Call);
  // Elements spread over VF work-items, rounded up: (C - 1) / VF + 1, which
  // never exceeds C, where C - 1 + VF could wrap.
  Value *Whole = Builder.CreateUDiv(ConstantInt::get(VF->getType(), C - 1), VF);
  Value *Length = Builder.CreateAdd(Whole, ConstantInt::get(VF->getType(), 1), "",
                                    /*HasNUW=*/true);
  return Builder.CreateZExtOrTrunc(Length, Call->getType());
}

// Turns a row-slice id into the operands of a slice call, appended to Args in this order: matrix,
// row, column, element count N, rows, columns, layout. Callers rely on the matrix being first. On
// failure it reports the reason and returns false; on success the id, and the phi that merged
// several, are queued for erasure.
bool ResolveSubGroupWICallPass::resolveGetSubGroupRowSliceId(Value *RowSliceId, unsigned N,
                                                             IRBuilderBase &B,
                                                             SmallVectorImpl<Value *> &Args) {
  Function *F = B.GetInsertBlock()->getParent();
  auto fail = [&](const Twine &What) {
    F->getContext().diagnose(OptimizationErrorDiagInfo("Function \"" + F->getName() + "\": " +
                                                       What));
    return false;
  };
  // Accepts an id call only when its rows and columns are constants, which is what makes the casts
  // of operands 1 and 2 below valid.
  auto asIdCall = [](Value *V) -> CallInst * {
    auto *Call = dyn_cast<CallInst>(V);
    Function *Callee = Call ? Call->getCalledFunction() : nullptr;
    return Callee && Callee->getName().starts_with("get_sub_group_rowslice_id") &&
                   Call->arg_size() == 4 && isa<ConstantInt>(Call->getArgOperand(1)) &&
                   isa<ConstantInt>(Call->getArgOperand(2))
               ? Call
               : nullptr;
  };

  auto *Phi = dyn_cast<PHINode>(RowSliceId);
  CallInst *S = nullptr;
  // The first id call among the incoming values sets the shape and types that the others are
  // compared with.
  if (Phi) {
    for (Value *In : Phi->incoming_values())
      if ((S = asIdCall(In)))
        break;
  } else {
    S = asIdCall(RowSliceId);
  }
  if (!S)
    return fail("a joint-matrix row-slice id is neither a row-slice id call nor a phi of such calls");
  const uint32_t R = static_cast<uint32_t>(cast<ConstantInt>(S->getArgOperand(1))->getZExtValue());
  const uint32_t Cn = static_cast<uint32_t>(cast<ConstantInt>(S->getArgOperand(2))->getZExtValue());
  // The column count is the divisor for row and column below, so zero has to be refused here.
  if (Cn == 0)
    return fail("a joint-matrix row-slice id has no columns");
  Value *Mx = S->getArgOperand(0);
  Value *X = S->getArgOperand(3);

  if (Phi) {
    // Each path brings its own matrix and index: sinking may have merged
    // the ids of an if and an else into one phi.
    const unsigned Preds = Phi->getNumIncomingValues();
    // Phis must stand at the head of their block, so they need a builder of their own; B points at
    // the call being replaced.
    IRBuilder<> PhiBuilder(Phi->getParent(), Phi->getParent()->getFirstNonPHIIt());
    PHINode *MxPhi = PhiBuilder.CreatePHI(Mx->getType(), Preds);
    PHINode *XPhi = PhiBuilder.CreatePHI(X->getType(), Preds);
    for (unsigned I = 0; I < Preds; ++I) {
      Value *In = Phi->getIncomingValue(I);
      BasicBlock *From = Phi->getIncomingBlock(I);
      if (CallInst *Id = asIdCall(In)) {
        // Constants are unique within a context, so comparing the operand pointers compares the
        // shape values.
        if (Id->getArgOperand(0)->getType() != Mx->getType() ||
            Id->getArgOperand(3)->getType() != X->getType() ||
            Id->getArgOperand(1) != S->getArgOperand(1) ||
            Id->getArgOperand(2) != S->getArgOperand(2)) {
          MxPhi->eraseFromParent();
          XPhi->eraseFromParent();
          return fail("a phi merges joint-matrix row-slice ids of different shapes");
        }
        MxPhi->addIncoming(Id->getArgOperand(0), From);
        XPhi->addIncoming(Id->getArgOperand(3), From);
        InstsToErase.push_back(Id);
      } else if (isa<UndefValue>(In)) {
        // An undefined path carries no matrix or index, but a phi needs an entry for each
        // predecessor, so both new phis get undef there.
        MxPhi->addIncoming(UndefValue::get(Mx->getType()), From);
        XPhi->addIncoming(UndefValue::get(X->getType()), From);
      } else if (In == Phi) {
        // In a loop the phi can feed itself; the new phis then do the same, so that matrix and
        // index keep their values along that edge.
        MxPhi->addIncoming(MxPhi, From);
        XPhi->addIncoming(XPhi, From);
      } else {
        MxPhi->eraseFromParent();
        XPhi->eraseFromParent();
        return fail("a phi merges a joint-matrix row-slice id with another value");
      }
    }
    InstsToErase.push_back(Phi);
    Mx = MxPhi;
    X = XPhi;
  }

  JointMatrix::Emitter &Decls = *RowSliceEmit;
  ConstantInt *NC = Decls.getInt32(N);
  ConstantInt *CnC = Decls.getInt32(Cn);
  Value *X32 = B.CreateSExtOrTrunc(X, B.getInt32Ty());
  // Slice X starts at element X * N, counted row by row. With index 5, N = 8 and 16 columns the
  // start is element 40, which is row 2, column 8.
  Value *Base = B.CreateMul(X32, NC, "rowslice.baseid", /*HasNUW=*/false,
                            /*HasNSW=*/true);
  Value *Row = B.CreateUDiv(Base, CnC, "rowslice.row.index");
  Value *Col = B.CreateURem(Base, CnC, "rowslice.col.index");
  Args.append({Mx, Row, Col, NC, Decls.getInt32(R), CnC, Decls.metadata("matrix.rowmajor")});
  // For a phi this id is already queued; the cleanup in runImpl copes with the repeat.
  InstsToErase.push_back(S);
  return true;
}

// Remembers the answer for each callee, so the name is examined once however many users of the ids
// are scanned.
bool ResolveSubGroupWICallPass::isRowSliceInsertElement(Function *Callee) {
  auto [It, New] = RowSliceInsertCallees.try_emplace(Callee);
  if (New)
    It->second = isSubGroupRowSliceInsertElement(Callee->getName());
  return It->second;
}

namespace {

/// Elements one row-slice call moves: a fixed vector's, else one.
std::pair<unsigned, Type *> rowSliceElements(Type *T) {
  if (auto *Vec = dyn_cast<FixedVectorType>(T))
    return {Vec->getNumElements(), Vec->getElementType()};
  return {1, T};
}

} // namespace

// One call may fetch several lanes: a result of type <8 x float> asks for 8 elements and a plain
// float for one. That count also scales the slice index to its first element.
Value *ResolveSubGroupWICallPass::replaceSubGroupRowSliceExtractElement(Instruction *Call, Value *,
                                                                       int) {
  auto [N, T] = rowSliceElements(Call->getType());
  IRBuilderBase &Builder = RowSliceEmit->at(Call);
  SmallVector<Value *, 8> Args;
  if (cast<CallInst>(Call)->arg_size() != 1 || Call->getType()->isVoidTy()) {
    Call->getContext().diagnose(OptimizationErrorDiagInfo(
        "Function \"" + Call->getFunction()->getName() +
        "\": a joint-matrix row-slice extract has operands of another form"));
    return nullptr;
  }
  if (!resolveGetSubGroupRowSliceId(cast<CallInst>(Call)->getArgOperand(0), N, Builder, Args))
    return nullptr;
  // The slice call returns a vector even for one element, so a scalar result is taken out of lane
  // 0 at the end.
  auto *SliceTy = FixedVectorType::get(T, N);
  CallInst *Slice = JointMatrix::createCall(*RowSliceEmit, "extract.row.slice",
                                            {SliceTy, Args[0]->getType()}, SliceTy, Args, Builder);
  if (N > 1)
    return Slice;
  return Builder.CreateExtractElement(Slice, RowSliceEmit->getInt32(0));
}

// Joins two calls into one: the element comes from the insert that shares the id, and the matrix,
// position and shape come from the id itself. The result is the updated matrix that replaces Call.
Value *ResolveSubGroupWICallPass::replaceSubGroupInsertRowSliceToMatrix(Instruction *Call, Value *,
                                                                       int) {
  if (cast<CallInst>(Call)->arg_size() != 1) {
    Call->getContext().diagnose(OptimizationErrorDiagInfo(
        "Function \"" + Call->getFunction()->getName() +
        "\": a joint-matrix row-slice insert has operands of another form"));
    return nullptr;
  }
  Value *Id = cast<CallInst>(Call)->getArgOperand(0);
  CallInst *Insert = nullptr;
  // The id is the only link to the element, so its users are searched for a two-operand insert;
  // the first one found supplies the value.
  for (User *U : Id->users()) {
    auto *UserCall = dyn_cast<CallInst>(U);
    Function *Callee = UserCall ? UserCall->getCalledFunction() : nullptr;
    if (Callee && UserCall->arg_size() == 2 && isRowSliceInsertElement(Callee)) {
      Insert = UserCall;
      break;
    }
  }
  if (!Insert) {
    Call->getContext().diagnose(OptimizationErrorDiagInfo(
        "Function \"" + Call->getFunction()->getName() +
        "\": a joint-matrix row-slice insert has no element to insert"));
    return nullptr;
  }
  IRBuilderBase &Builder = RowSliceEmit->at(Call);
  Value *V = Insert->getArgOperand(1);
  auto [N, T] = rowSliceElements(V->getType());
  auto *SliceTy = FixedVectorType::get(T, N);
  // The slice operand is a vector, so a scalar is wrapped in a one-element vector.
  if (N == 1)
    V = Builder.CreateInsertElement(UndefValue::get(SliceTy), V, RowSliceEmit->getInt32(0));
  SmallVector<Value *, 8> Args;
  if (!resolveGetSubGroupRowSliceId(Id, N, Builder, Args))
    return nullptr;
  // Queued only after the id was resolved: the new call takes over the work of this insert, and a
  // failed rewrite should not remove it.
  InstsToErase.push_back(Insert);
  // The slice goes directly after the matrix and ahead of the row, which is the one difference
  // from the operands of the extract.
  Args.insert(Args.begin() + 1, V);
  return JointMatrix::createCall(*RowSliceEmit, "insert.row.slice",
                                 {Call->getType(), SliceTy}, Call->getType(), Args, Builder);
}
