//===- HalfMadPromotionPass.cpp - Half mad chains kept in float -----------===//

#include "HalfMadPromotionPass.h"
#include "Utils/BuiltinNameMatch.h"
#include "Utils/NameMangleAPI.h"

#include "llvm/ADT/DenseMap.h"
#include "llvm/ADT/EquivalenceClasses.h"
#include "llvm/ADT/MapVector.h"
#include "llvm/ADT/PostOrderIterator.h"
#include "llvm/ADT/SetVector.h"
#include "llvm/ADT/SmallPtrSet.h"
#include "llvm/IR/IRBuilder.h"
#include "llvm/IR/Instructions.h"
#include "llvm/IR/Intrinsics.h"
#include "llvm/IR/Module.h"
#include "llvm/Support/CommandLine.h"

using namespace llvm;

static cl::opt<bool> PromoteHalfMadChains(
    "sycl-kernel-promote-half-mad-chains", cl::init(true), cl::Hidden,
    cl::desc("Compute chains of half mad in float, rounding to half where a "
             "value leaves the chain"));

namespace {

/// half or a vector of half.
bool isHalfValueType(Type *T) { return T->getScalarType()->isHalfTy(); }

/// A call of the library's half mad: three operands of the result's type.
bool isHalfMad(const Instruction &I) {
  const auto *call = dyn_cast<CallInst>(&I);
  const Function *callee = call ? call->getCalledFunction() : nullptr;
  if (!callee || !callee->isDeclaration() ||
      callee->getFunctionType() != call->getFunctionType() ||
      call->arg_size() != 3 || !isHalfValueType(call->getType()) ||
      !CompilationUtils::isMangleOf(callee->getName(), "mad"))
    return false;
  return all_of(call->args(),
                [call](const Use &U) { return U->getType() == call->getType(); });
}

/// The library's float mad on operands of `floatType`: the module's
/// declaration of it, or a new one with the attributes of the half mad that
/// `call` calls; null when the module defines a function of that name or
/// declares it with another type.
Function *floatMadLike(CallInst &call, Type *floatType) {
  reflection::FunctionDescriptor descriptor;
  descriptor.name = "mad";
  for (unsigned i = 0; i < 3; ++i) {
    reflection::RefParamType element =
        new reflection::PrimitiveType(reflection::PRIMITIVE_FLOAT);
    auto *vector = dyn_cast<FixedVectorType>(floatType);
    descriptor.parameters.push_back(
        vector ? reflection::RefParamType(new reflection::VectorType(
                     element, static_cast<int>(vector->getNumElements())))
               : element);
  }
  const std::string name = NameMangleAPI::mangle(descriptor);
  Module &M = *call.getModule();
  auto *type = FunctionType::get(floatType, {floatType, floatType, floatType},
                                 /*isVarArg=*/false);
  if (Function *known = M.getFunction(name))
    return known->isDeclaration() && known->getFunctionType() == type ? known
                                                                       : nullptr;
  const Function *halfMad = call.getCalledFunction();
  Function *made = Function::Create(type, halfMad->getLinkage(), name, M);
  made->setAttributes(halfMad->getAttributes());
  made->setCallingConv(halfMad->getCallingConv());
  return made;
}

/// The web of one function: the half mads, and the phis and selects their
/// results reach, in reachable blocks.
class HalfMadWeb {
public:
  explicit HalfMadWeb(Function &F) : F(F) {}

  bool promote();

private:
  void collect();
  void choosePromoted();
  Value *widened(Value *V, IRBuilder<> &Builder);
  void createTwin(Instruction *I);
  void roundWhereValuesLeave();

  Function &F;
  ReversePostOrderTraversal<Function *> Order{&F};
  SmallPtrSet<const BasicBlock *, 32> Reachable;
  SetVector<Instruction *> Members;
  EquivalenceClasses<Instruction *> Components;
  SmallPtrSet<Instruction *, 32> Promoted;
  /// In the order the twins were made, so that the output is the same at
  /// every run.
  MapVector<Instruction *, Value *> Twins;
  /// The float form of each value from outside the web that a twin uses.
  DenseMap<Value *, Value *> Widened;
};

void HalfMadWeb::collect() {
  for (BasicBlock *block : Order) {
    Reachable.insert(block);
    for (Instruction &I : *block)
      if (isHalfMad(I))
        Members.insert(&I);
  }
  // Members grow forward: a phi or a select (as one of its two values) that
  // takes a member's value joins, with the user in the member's component.
  for (size_t i = 0; i < Members.size(); ++i) {
    Instruction *member = Members[i];
    Components.insert(member);
    for (User *U : member->users()) {
      auto *user = dyn_cast<Instruction>(U);
      if (!user || !Reachable.contains(user->getParent()))
        continue;
      // A select's condition is boolean: a half member is one of its values.
      const bool joins = Members.contains(user) ||
                         (user->getType() == member->getType() &&
                          (isa<PHINode>(user) || isa<SelectInst>(user)));
      if (!joins)
        continue;
      Members.insert(user);
      Components.unionSets(member, user);
    }
  }
}

void HalfMadWeb::choosePromoted() {
  // A component is a chain when one of its mads takes a member's value. It
  // stays as it is when a value it takes from outside has no single point
  // after its definition to be widened at (the result of a callbr).
  SmallPtrSet<Instruction *, 8> chainLeaders, kept;
  for (Instruction *member : Members) {
    Instruction *leader = Components.getLeaderValue(member);
    for (Value *operand : member->operands()) {
      auto *I = dyn_cast<Instruction>(operand);
      if (!I || !isHalfValueType(I->getType()))
        continue;
      if (Members.contains(I)) {
        if (isHalfMad(*member))
          chainLeaders.insert(leader);
      } else if (!I->getInsertionPointAfterDef()) {
        kept.insert(leader);
      }
    }
  }
  for (Instruction *member : Members) {
    Instruction *leader = Components.getLeaderValue(member);
    if (chainLeaders.contains(leader) && !kept.contains(leader))
      Promoted.insert(member);
  }
}

Value *HalfMadWeb::widened(Value *V, IRBuilder<> &Builder) {
  if (auto *I = dyn_cast<Instruction>(V); I && Promoted.contains(I))
    return Twins.lookup(I);
  Type *floatType = V->getType()->getWithNewType(Builder.getFloatTy());
  if (isa<Constant>(V))
    return Builder.CreateFPExt(V, floatType);
  // One widening per value, right after its definition, where it dominates
  // every use of the value: the phis' incoming values included.
  Value *&known = Widened[V];
  if (known)
    return known;
  auto *I = dyn_cast<Instruction>(V);
  BasicBlock::iterator at =
      I ? *I->getInsertionPointAfterDef() : F.getEntryBlock().getFirstInsertionPt();
  IRBuilder<> there(at->getParent(), at);
  known = there.CreateFPExt(V, floatType);
  return known;
}

void HalfMadWeb::createTwin(Instruction *I) {
  Type *floatType = I->getType()->getWithNewType(Type::getFloatTy(F.getContext()));
  IRBuilder<> builder(I);
  Instruction *twin = nullptr;
  if (auto *phi = dyn_cast<PHINode>(I)) {
    twin = builder.CreatePHI(floatType, phi->getNumIncomingValues());
  } else if (auto *select = dyn_cast<SelectInst>(I)) {
    Value *whenTrue = widened(select->getTrueValue(), builder);
    Value *whenFalse = widened(select->getFalseValue(), builder);
    twin = cast<Instruction>(builder.CreateSelect(select->getCondition(), whenTrue, whenFalse));
  } else {
    // The product of halves widened to float is exact, and mad may round the
    // sum as it likes: the library's float mad of the same width, one fused
    // operation per lane. A call of the built-in rather than the fma it
    // becomes after the import, so that the kernel is weighed and widened
    // as a float mad chain is and as the half chain was.
    auto *call = cast<CallInst>(I);
    Value *operands[3];
    for (unsigned i = 0; i < 3; ++i)
      operands[i] = widened(call->getArgOperand(i), builder);
    if (Function *floatMad = floatMadLike(*call, floatType)) {
      auto *floatCall = builder.CreateCall(floatMad, operands);
      floatCall->setAttributes(call->getAttributes());
      floatCall->setCallingConv(call->getCallingConv());
      floatCall->setTailCallKind(call->getTailCallKind());
      twin = floatCall;
    } else {
      twin = builder.CreateIntrinsic(Intrinsic::fma, {floatType}, operands);
    }
  }
  if (isa<PHINode>(I) || isa<SelectInst>(I))
    twin->copyFastMathFlags(I);
  twin->setDebugLoc(I->getDebugLoc());
  twin->takeName(I);
  Twins[I] = twin;
}

void HalfMadWeb::roundWhereValuesLeave() {
  for (auto &[original, twin] : Twins) {
    Instruction *rounding = nullptr;
    for (Use &U : make_early_inc_range(original->uses())) {
      auto *user = dyn_cast<Instruction>(U.getUser());
      if (user && Promoted.contains(user))
        continue;
      if (!rounding) {
        auto *twinInstruction = cast<Instruction>(twin);
        IRBuilder<> builder(isa<PHINode>(twinInstruction)
                                ? &*twinInstruction->getParent()->getFirstInsertionPt()
                                : twinInstruction->getNextNode());
        rounding = cast<Instruction>(
            builder.CreateFPTrunc(twin, original->getType(), twin->getName() + ".half"));
        rounding->setDebugLoc(original->getDebugLoc());
      }
      U.set(rounding);
    }
  }
}

bool HalfMadWeb::promote() {
  collect();
  choosePromoted();
  if (Promoted.empty())
    return false;
  // Phis first, so that every member's twin exists before a use: in reverse
  // post-order a definition comes before the instructions it dominates.
  for (BasicBlock *block : Order)
    for (PHINode &phi : block->phis())
      if (Promoted.contains(&phi))
        createTwin(&phi);
  for (BasicBlock *block : Order)
    for (Instruction &I : *block)
      if (!isa<PHINode>(I) && Promoted.contains(&I))
        createTwin(&I);
  for (auto &[original, twin] : Twins)
    if (auto *phi = dyn_cast<PHINode>(original))
      for (unsigned i = 0, e = phi->getNumIncomingValues(); i < e; ++i) {
        IRBuilder<> builder(phi->getIncomingBlock(i)->getTerminator());
        cast<PHINode>(twin)->addIncoming(widened(phi->getIncomingValue(i), builder),
                                         phi->getIncomingBlock(i));
      }
  roundWhereValuesLeave();
  // What still uses an original is another original.
  for (auto &entry : Twins)
    entry.first->dropAllReferences();
  for (auto &entry : Twins)
    entry.first->eraseFromParent();
  return true;
}

} // namespace

bool HalfMadPromotionPass::runImpl(Function &F) {
  if (!PromoteHalfMadChains || F.isDeclaration())
    return false;
  return HalfMadWeb(F).promote();
}

PreservedAnalyses HalfMadPromotionPass::run(Function &F, FunctionAnalysisManager &) {
  if (!runImpl(F))
    return PreservedAnalyses::all();
  PreservedAnalyses preserved;
  preserved.preserveSet<CFGAnalyses>();
  return preserved;
}
