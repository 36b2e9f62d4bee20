//===- VPlanTransformLibraryCalls.cpp - Vector-friendly library calls -----===//

#include "Vectorizer/VPlanTransformLibraryCalls.h"

#include "Vectorizer/Analysis/VPlanDivergenceAnalysis.h"
#include "Vectorizer/VPlan/VPBasicBlock.h"
#include "Vectorizer/VPlan/VPInstructions.h"
#include "Vectorizer/VPlan/VPlan.h"

#include "llvm/ADT/STLExtras.h"
#include "llvm/IR/Constants.h"
#include "llvm/IR/DataLayout.h"
#include "llvm/IR/DerivedTypes.h"
#include "llvm/IR/Intrinsics.h"
#include "llvm/IR/Module.h"

namespace llvm {
namespace vpo {

// Each of the three rewrites first collects matching calls from the plan and then edits it, so the
// walk over the blocks is finished before instructions are inserted or erased. Two of them replace
// the call by one that returns its results as a value, followed by extractions and, for sincos
// calls, stores; the intrinsic rewrite keeps the call and replaces its extractions. New
// instructions are registered with the plan's divergence analysis when it has one, since DA may be
// null. NeedsArgRepacking is a non-owning reference, so the callable behind it must outlive this
// object's use.
VPlanTransformLibraryCalls::VPlanTransformLibraryCalls(
    VPlanVector &Plan, const TargetLibraryInfo *,
    function_ref<bool(StringRef)> NeedsArgRepacking)
    : Plan(Plan), DA(Plan.getVPlanDA()), NeedsArgRepacking(NeedsArgRepacking) {}

bool VPlanTransformLibraryCalls::isSincosLikeLibFunc(StringRef Name) {
  return Name == "sincos" || Name == "sincosf" || Name == "sincospi" || Name == "sincospif";
}

// The match is on the full mangled name, so a sincos whose result pointer has another mangling,
// such as one in a different address space, yields the empty name.
StringRef VPlanTransformLibraryCalls::getBuiltinSincosLibraryName(StringRef Name) {
  if (Name == "_Z6sincosfPf")
    return "sincosf";
  if (Name == "_Z6sincosdPd")
    return "sincos";
  return {};
}

StringRef VPlanTransformLibraryCalls::getSincosLibraryName(StringRef Name) {
  if (Name == "llvm.sincos.f32")
    return "sincosf";
  if (Name == "llvm.sincos.f64")
    return "sincos";
  return getBuiltinSincosLibraryName(Name);
}

// This accepts the extractions both before and after transform(): extract-values of one index as
// they come in, and the AggregateExtract instructions that replace them. A call without users is
// accepted too.
bool VPlanTransformLibraryCalls::hasOnlyElementUsers(const VPCallInstruction &Call) {
  return all_of(Call.users(), [](const VPUser *U) {
    if (auto *E = dyn_cast<VPInsertExtractValue>(U))
      return E->getOpcode() == Instruction::ExtractValue && E->getIndices().size() == 1;
    auto *I = dyn_cast<VPInstruction>(U);
    return I && I->getOpcode() == VPInstruction::AggregateExtract;
  });
}

// For float, 8 lanes and a mask the type is {<8 x float>, <8 x float>} (<8 x float>, <8 x i32>);
// without a mask the last parameter is dropped.
FunctionType *VPlanTransformLibraryCalls::getSincosVectorFunctionType(Type *T, unsigned VF,
                                                                       bool Masked) {
  auto *VT = FixedVectorType::get(T, VF);
  SmallVector<Type *, 2> Params{VT};
  if (Masked)
    Params.push_back(
        FixedVectorType::get(IntegerType::get(T->getContext(), T->getScalarSizeInBits()), VF));
  return FunctionType::get(StructType::get(VT, VT), Params, /*isVarArg=*/false);
}

void VPlanTransformLibraryCalls::transform() {
  transformSincosCalls();
  transformSincosIntrin();
  transformCallsWithArgRepacking();
}

/// The calls of the plan, in block order, that `Pred` accepts.
template <typename PredTy>
static SmallVector<VPCallInstruction *, 8> collectCalls(VPlanVector &Plan, PredTy Pred) {
  // Indirect calls are filtered out before Pred runs, so predicates may dereference
  // getCalledFunction(). The result is a snapshot: callers can erase the calls in it without
  // disturbing the iteration.
  SmallVector<VPCallInstruction *, 8> Calls;
  for (VPBasicBlock &BB : Plan)
    for (VPInstruction &I : BB)
      if (auto *Call = dyn_cast<VPCallInstruction>(&I);
          Call && Call->getCalledFunction() && Pred(*Call))
        Calls.push_back(Call);
  return Calls;
}

/// Every user extracts one element of the call's aggregate result.
static bool onlyExtractUsers(const VPCallInstruction &Call) {
  // The intrinsic and repacking rewrites depend on this: they cast every user to
  // VPInsertExtractValue and read index 0 of its index list without a further test.
  return all_of(Call.users(), [](const VPUser *U) {
    auto *E = dyn_cast<VPInsertExtractValue>(U);
    return E && E->getOpcode() == Instruction::ExtractValue && E->getIndices().size() == 1;
  });
}

void VPlanTransformLibraryCalls::transformSincosCalls() {
  // The C functions store both results; OpenCL C's built-in returns the
  // sine and stores the cosine.
  auto IsBuiltin = [](const VPCallInstruction &C) {
    // The built-in has two operands, the angle and the cosine's pointer, where the C functions
    // have three. The operand count keeps other signatures out, as the rewrite addresses operands
    // by position.
    return C.getNumArgOperands() == 2 &&
           !getBuiltinSincosLibraryName(C.getCalledFunction()->getName()).empty();
  };
  SmallVector<VPCallInstruction *, 8> Calls = collectCalls(Plan, [&](VPCallInstruction &C) {
    return C.getVectorizationScenario() == VPCallInstruction::LibraryFunc &&
           ((C.getNumArgOperands() == 3 && isSincosLikeLibFunc(C.getCalledFunction()->getName())) ||
            IsBuiltin(C));
  });
  const DataLayout &DL = Plan.getModule()->getDataLayout();
  for (VPCallInstruction *Call : Calls) {
    Builder.setInsertPoint(Call);
    Builder.setCurrentDebugLocation(Call->getDebugLocation());
    // Operand 0 is the angle in both forms. It alone is passed on, and its type becomes the
    // element type of the returned pair.
    VPValue *Angle = Call->getArgOperand(0);
    Type *T = Angle->getType();
    // A literal pair: a named type per call would pile up in a context
    // that lives as long as the process.
    auto *PairTy = StructType::get(T, T);
    auto *FTy = FunctionType::get(PairTy, {T}, false);
    auto *New = Builder.insert(
        new VPTransformLibraryCall(*Call, Call->getCallee(), FTy, ArrayRef<VPValue *>(Angle)));
    New->setName("transformed");
    Type *I64 = Type::getInt64Ty(Plan.getLLVMContext());
    VPValue *Results[2];
    // Both halves are extracted for either form: index 0 is the sine and index 1 the cosine. The
    // built-in needs the sine as its return value even though it does not store it.
    for (unsigned K = 0; K < 2; ++K) {
      Results[K] = Builder.createInstruction(VPInstruction::AggregateExtract, T,
                                             {New, Plan.getVPConstant(ConstantInt::get(I64, K))},
                                             K == 0 ? "sincos.sin" : "sincos.cos");
      if (DA)
        DA->markDivergent(*Results[K]);
    }
    if (DA)
      DA->markDivergent(*New);
    const bool Builtin = IsBuiltin(*Call);
    // For sincos(x, s, c) the loop stores result 0 to operand 1 and result 1 to operand 2. For the
    // built-in it starts at 1 and stores just the cosine, to operand 1.
    for (unsigned K = Builtin ? 1 : 0; K < 2; ++K) {
      VPLoadStoreInst *Store = Builder.createStore(
          Results[K], Call->getArgOperand(Builtin ? 1 : K + 1), nullptr, "store");
      Store->setAlignment(DL.getPrefTypeAlign(T));
      if (DA)
        DA->markDivergent(*Store);
    }
    // The built-in's own result is the sine, so its users must move to the extracted value before
    // the call is erased.
    if (Builtin)
      Call->replaceAllUsesWith(Results[0]);
    Call->getParent()->eraseInstruction(Call);
  }
}

void VPlanTransformLibraryCalls::transformSincosIntrin() {
  SmallVector<VPCallInstruction *, 8> Calls = collectCalls(Plan, [](VPCallInstruction &C) {
    return C.getIntrinsicID() == Intrinsic::sincos && onlyExtractUsers(C);
  });
  Type *I64 = Type::getInt64Ty(Plan.getLLVMContext());
  for (VPCallInstruction *Call : Calls) {
    Type *T = Call->getArgOperand(0)->getType();
    // The users are copied because erasing an extract changes the call's user list during the
    // loop. The call itself stays and ends up with AggregateExtract users.
    for (VPUser *U : SmallVector<VPUser *, 4>(Call->users())) {
      auto *E = cast<VPInsertExtractValue>(U);
      unsigned Index = E->getIndices()[0];
      Builder.setInsertPoint(E);
      Builder.setCurrentDebugLocation(E->getDebugLocation());
      VPInstruction *X = Builder.createInstruction(
          VPInstruction::AggregateExtract, T,
          {Call, Plan.getVPConstant(ConstantInt::get(I64, Index))},
          Index == 0 ? "sincos.sin" : "sincos.cos");
      if (DA)
        DA->markDivergent(*X);
      E->replaceAllUsesWith(X);
      E->getParent()->eraseInstruction(E);
    }
  }
}

void VPlanTransformLibraryCalls::transformCallsWithArgRepacking() {
  SmallVector<VPCallInstruction *, 8> Calls = collectCalls(Plan, [&](VPCallInstruction &C) {
    if (C.getVectorizationScenario() != VPCallInstruction::LibraryFunc || !onlyExtractUsers(C) ||
        C.getNumArgOperands() == 0)
      return false;
    // One vector can hold the arguments only if they share a type that is a valid vector element
    // type, so a call with mixed argument types is left as it is.
    Type *T = C.getArgOperand(0)->getType();
    if (!FixedVectorType::isValidElementType(T) ||
        any_of(C.operands().drop_back(), [&](const VPValue *A) { return A->getType() != T; }))
      return false;
    return NeedsArgRepacking(C.getVecProperties().VectorLibraryFn.value_or(StringRef()));
  });
  Type *I64 = Type::getInt64Ty(Plan.getLLVMContext());
  for (VPCallInstruction *Call : Calls) {
    Builder.setInsertPoint(Call);
    Builder.setCurrentDebugLocation(Call->getDebugLocation());
    unsigned N = Call->getNumArgOperands();
    Type *T = Call->getArgOperand(0)->getType();
    auto *VT = FixedVectorType::get(T, N);
    // The scalars go into a poison vector in argument order, and each is overwritten: f(x, y) on
    // doubles builds <2 x double> with x at 0 and y at 1.
    VPValue *Packed = Plan.getVPConstant(PoisonValue::get(VT));
    for (unsigned K = 0; K < N; ++K) {
      Packed = Builder.createInstruction(
          Instruction::InsertElement, VT,
          {Packed, Call->getArgOperand(K), Plan.getVPConstant(ConstantInt::get(I64, K))},
          "cwar.arg." + Twine(K));
      if (DA)
        DA->markDivergent(*Packed);
    }
    // The result has the same vector type as the packed argument, so an extract-value of index 1
    // turns into an extract-element of index 1.
    auto *FTy = FunctionType::get(VT, {VT}, false);
    auto *New = Builder.insert(
        new VPTransformLibraryCall(*Call, Call->getCallee(), FTy, ArrayRef<VPValue *>(Packed)));
    New->setName("transformed");
    if (DA)
      DA->markDivergent(*New);
    // The extracts are replaced in one pass over this copy and erased in a second one. The call
    // can go only after that, when no user refers to it any more.
    SmallVector<VPUser *, 4> Users(Call->users());
    for (VPUser *U : Users) {
      auto *E = cast<VPInsertExtractValue>(U);
      Builder.setInsertPoint(E);
      VPInstruction *X = Builder.createInstruction(
          Instruction::ExtractElement, T,
          {New, Plan.getVPConstant(ConstantInt::get(I64, E->getIndices()[0]))});
      if (DA)
        DA->markDivergent(*X);
      E->replaceAllUsesWith(X);
    }
    for (VPUser *U : Users) {
      auto *E = cast<VPInstruction>(U);
      E->getParent()->eraseInstruction(E);
    }
    Call->getParent()->eraseInstruction(Call);
  }
}

} // namespace vpo
} // namespace llvm
