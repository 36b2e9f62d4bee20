//===- PtrElementTypeInference.cpp - What a pointer points to -------------===//

#include "PtrElementTypeInference.h"

#include "inline_heuristics/InlineHeuristicsUtils.h"

#include "llvm/ADT/DenseMap.h"
#include "llvm/IR/Constants.h"
#include "llvm/IR/DerivedTypes.h"
#include "llvm/IR/Instructions.h"
#include "llvm/IR/Module.h"
#include "llvm/IR/Operator.h"
#include "llvm/Support/raw_ostream.h"

using namespace llvm;

namespace {

/// Chains of callers and callees deeper than this tell nothing more: the
/// inference stays within a small stack.
constexpr unsigned MaxDepth = 64;
constexpr unsigned SubscriptBaseArg = 3;

/// The `elementtype` of a subscript call's base, when CB is one.
Type *subscriptElementType(const CallBase &CB) {
  if (!isSubscriptCall(&CB) || CB.arg_size() <= SubscriptBaseArg)
    return nullptr;
  return CB.getParamElementType(SubscriptBaseArg);
}

/// `Inner` is `Outer` or sits at offset zero of it, through first fields.
bool isAtOffsetZero(Type *Outer, Type *Inner) {
  // For {{i32, i8}, i64} and i32 the walk goes from the outer struct to {i32, i8} to i32 and
  // succeeds. Arrays are not entered, so i32 is not found inside [4 x i32].
  for (Type *T = Outer;;) {
    if (T == Inner)
      return true;
    auto *ST = dyn_cast<StructType>(T);
    if (!ST || ST->getNumElements() == 0)
      return false;
    T = ST->getElementType(0);
  }
}

// Holds the state of one query. Evidence from uses comes first; callers or a bitcast's source are
// asked only when the uses tell nothing. The cache needs no NoCallees in its key, because that
// flag keeps one value throughout a query.
class Inference {
public:
  InferredType infer(Value *V, bool NoCallees, unsigned Depth);

private:
  InferredType fromUses(Value *V, bool NoCallees, unsigned Depth);
  DenseMap<Value *, InferredType> Cache;
};

InferredType Inference::fromUses(Value *V, bool NoCallees, unsigned Depth) {
  InferredType Result;
  for (Use &U : V->uses()) {
    User *Usr = U.getUser();
    InferredType Told;
    if (auto *GEP = dyn_cast<GEPOperator>(Usr)) {
      if (GEP->getPointerOperand() == V)
        Told = GEP->getSourceElementType();
    } else if (auto *LI = dyn_cast<LoadInst>(Usr)) {
      Told = LI->getType();
    } else if (auto *SI = dyn_cast<StoreInst>(Usr)) {
      // Only the stored-to address learns a type. Storing V itself somewhere tells nothing about
      // what V points to.
      if (SI->getPointerOperand() == V && SI->getValueOperand() != V)
        Told = SI->getValueOperand()->getType();
    } else if (auto *CB = dyn_cast<CallBase>(Usr)) {
      if (Type *Element = subscriptElementType(*CB)) {
        // The other arguments of a subscript call give no evidence and are not followed into the
        // callee either.
        if (U.getOperandNo() == SubscriptBaseArg)
          Told = Element;
      } else if (CB->isArgOperand(&U) && !NoCallees) {
        auto *Callee = dyn_cast<Function>(CB->getCalledOperand());
        if (Callee && Callee->getFunctionType() == CB->getFunctionType() &&
            !Callee->isVarArg() && !Callee->isDeclaration())
          Told = infer(Callee->getArg(CB->getArgOperandNo(&U)), false, Depth + 1);
      }
    } else if (auto *Freeze = dyn_cast<FreezeInst>(Usr)) {
      Told = infer(Freeze, NoCallees, Depth + 1);
    }
    Result = mergeTypes(Result, Told);
    // A conflict absorbs whatever is merged with it, so the remaining uses cannot change the
    // answer.
    if (Result && !*Result)
      break;
  }
  return Result;
}

InferredType Inference::infer(Value *V, bool NoCallees, unsigned Depth) {
  if (auto It = Cache.find(V); It != Cache.end())
    return It->second;
  // Gives up without caching, so the value can still be examined if it is met again at a smaller
  // depth.
  if (Depth > MaxDepth)
    return std::nullopt;
  // The allocated type settles the matter; uses that suggest another type are not looked at.
  if (auto *AI = dyn_cast<AllocaInst>(V))
    return Cache[V] = AI->getAllocatedType();
  if (auto *CB = dyn_cast<CallBase>(V))
    if (Type *Element = subscriptElementType(*CB))
      return Cache[V] = Element;
  // Entered before it is examined: a value met again on a cycle tells
  // nothing.
  Cache[V] = std::nullopt;
  InferredType Result = fromUses(V, NoCallees, Depth);
  // Tests for "nothing known" only. A conflict found among the uses is kept and not overruled by
  // the callers.
  if (!Result) {
    if (auto *A = dyn_cast<Argument>(V)) {
      Function *F = A->getParent();
      InferredType FromCallers;
      for (Use &U : F->uses()) {
        auto *CB = dyn_cast<CallBase>(U.getUser());
        // Uses of F other than as the callee, such as F passed as an argument, say nothing about
        // what its parameter receives.
        if (!CB || !CB->isCallee(&U) || A->getArgNo() >= CB->arg_size())
          continue;
        FromCallers =
            mergeTypes(FromCallers, infer(CB->getArgOperand(A->getArgNo()), NoCallees, Depth + 1));
        if (FromCallers && !*FromCallers)
          break;
      }
      // Disagreeing callers count as nothing known, not as a conflict, so they do not spoil
      // evidence the value asking has from elsewhere.
      Result = FromCallers && !*FromCallers ? std::nullopt : FromCallers;
    } else if (auto *BC = dyn_cast<BitCastOperator>(V);
               BC && BC->getType()->isPointerTy() && BC->getOperand(0)->getType()->isPointerTy()) {
      Result = infer(BC->getOperand(0), NoCallees, Depth + 1);
    }
  }
  return Cache[V] = Result;
}

} // namespace

InferredType llvm::mergeTypes(InferredType A, InferredType B) {
  if (!A)
    return B;
  if (!B)
    return A;
  // An optional that holds null marks a conflict, unlike an empty one, which is neutral in a
  // merge.
  if (!*A || !*B)
    return static_cast<Type *>(nullptr);
  if (*A == *B)
    return A;
  // The inner type wins: {i32, i64} merged with i32 gives i32. Merging that with i64 then gives a
  // conflict, as neither contains the other.
  if (isAtOffsetZero(*A, *B))
    return B;
  if (isAtOffsetZero(*B, *A))
    return A;
  return static_cast<Type *>(nullptr);
}

Type *llvm::inferPtrElementType(Value &V, bool NoCallees) {
  if (!V.getType()->isPointerTy())
    return nullptr;
  // A fresh cache for each query, so no answer outlives a change to the IR.
  Inference I;
  InferredType Result = I.infer(&V, NoCallees, 0);
  return Result ? *Result : nullptr;
}

PreservedAnalyses PtrElementTypePrinterPass::run(Module &M, ModuleAnalysisManager &) {
  auto print = [this](Value &V) {
    if (!V.getType()->isPointerTy())
      return;
    OS << "  ";
    V.printAsOperand(OS, false);
    OS << ": ";
    // "none" stands for both nothing known and conflicting evidence, which the null result does
    // not tell apart.
    if (Type *T = inferPtrElementType(V))
      OS << *T;
    else
      OS << "none";
    OS << "\n";
  };
  for (Function &F : M) {
    if (F.isDeclaration())
      continue;
    OS << "Pointer element types of " << F.getName() << ":\n";
    for (Argument &A : F.args())
      print(A);
    for (BasicBlock &BB : F)
      for (Instruction &I : BB)
        print(I);
  }
  return PreservedAnalyses::all();
}
