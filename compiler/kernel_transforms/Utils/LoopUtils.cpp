//===- LoopUtils.cpp - Shared helpers of the work-group loop passes -------===//

#include "Utils/LoopUtils.h"
#include "Utils/CompilationUtils.h"
#include "Utils/RuntimeService.h"

#include "llvm/ADT/SmallPtrSet.h"
#include "llvm/Analysis/LoopInfo.h"
#include "llvm/IR/Constants.h"
#include "llvm/IR/DataLayout.h"
#include "llvm/IR/DerivedTypes.h"
#include "llvm/IR/Instructions.h"
#include "llvm/IR/Module.h"

namespace llvm {
namespace LoopUtils {

// Builds the IR pieces that work-group loops are made of and finds functions by walking uses. The
// overloaded call helpers all funnel into createWICall, which gets its callee from getWIFunc, so
// repeated requests for a name share one function of the module. createLoop puts blocks and an
// induction variable around blocks the caller has already made, and the mask builders compare lane
// numbers with a count. The fill functions start from a set of roots and climb to the functions
// holding their uses, round by round, until a round finds nobody new.
IntegerType *getIndTy(Module *M) {
  return IntegerType::get(M->getContext(),
                          M->getDataLayout().getPointerSizeInBits(0));
}

Function *getWIFunc(Module *M, StringRef Name, Type *RetTy) {
  // The lookup covers variables and aliases too, because Function::Create under a taken name would
  // silently give the new function another name. A function that already exists keeps its own
  // signature and RetTy is ignored.
  if (GlobalValue *existing = M->getNamedValue(Name))
    return dyn_cast<Function>(existing);
  FunctionType *type =
      FunctionType::get(RetTy, {Type::getInt32Ty(M->getContext())}, false);
  return Function::Create(type, GlobalValue::ExternalLinkage, Name, M);
}

namespace {

Value *dimValue(Module *M, unsigned Dim) {
  return ConstantInt::get(Type::getInt32Ty(M->getContext()), Dim);
}

CallInst *createWICall(Module *M, StringRef Name, Type *RetTy, Value *Dim,
                       IRBuilderBase &Builder, const Twine &CallName) {
  Function *F = getWIFunc(M, Name, RetTy);
  if (!F)
    return nullptr;
  // The call type comes from the function found, not from RetTy, so the result type can differ
  // from the one requested. One argument is passed, so an existing function has to accept a single
  // parameter of Dim's type.
  return Builder.CreateCall(F->getFunctionType(), F, {Dim}, CallName);
}

} // namespace

CallInst *getWICall(Module *M, StringRef Name, Type *RetTy, Value *Dim,
                    IRBuilderBase &Builder, const Twine &CallName) {
  return createWICall(M, Name, RetTy, Dim, Builder, CallName);
}

CallInst *getWICall(Module *M, StringRef Name, Type *RetTy, Value *Dim,
                    BasicBlock *InsertAtEnd, const Twine &CallName) {
  IRBuilder<> builder(InsertAtEnd);
  return createWICall(M, Name, RetTy, Dim, builder, CallName);
}

CallInst *getWICall(Module *M, StringRef Name, Type *RetTy, Value *Dim,
                    Instruction *InsertBefore, const Twine &CallName) {
  IRBuilder<> builder(InsertBefore);
  return createWICall(M, Name, RetTy, Dim, builder, CallName);
}

CallInst *getWICall(Module *M, StringRef Name, Type *RetTy, unsigned Dim,
                    IRBuilderBase &Builder, const Twine &CallName) {
  return getWICall(M, Name, RetTy, dimValue(M, Dim), Builder, CallName);
}

CallInst *getWICall(Module *M, StringRef Name, Type *RetTy, unsigned Dim,
                    BasicBlock *InsertAtEnd, const Twine &CallName) {
  return getWICall(M, Name, RetTy, dimValue(M, Dim), InsertAtEnd, CallName);
}

CallInst *getWICall(Module *M, StringRef Name, Type *RetTy, unsigned Dim,
                    Instruction *InsertBefore, const Twine &CallName) {
  return getWICall(M, Name, RetTy, dimValue(M, Dim), InsertBefore, CallName);
}

// The test sits in the latch, on the incremented value, so the body runs at least once and a
// caller with a possibly empty range must guard the loop itself. With Begin 0, Inc 1, End 4 and
// Pred ICMP_EQ, the body sees 0, 1, 2 and 3; next is then 4 and the loop leaves.
LoopRegion createLoop(BasicBlock *Head, BasicBlock *Latch, Value *Begin,
                      Value *Inc, Value *End, CmpInst::Predicate Pred,
                      const std::string &Prefix, LLVMContext &Ctx) {
  Function *F = Head->getParent();
  // Nothing branches to this block yet and the exit block gets no terminator: the caller connects
  // both ends.
  BasicBlock *preHead = BasicBlock::Create(Ctx, Prefix + "pre_head", F, Head);
  BasicBlock *exit = BasicBlock::Create(Ctx, Prefix + "exit", F);
  exit->moveAfter(Latch);
  BranchInst::Create(Head, preHead);

  // Phis must stay grouped at the top of a block, so the new one goes after those Head already
  // has.
  IRBuilder<> phiBuilder(Head, Head->getFirstNonPHIIt());
  PHINode *indVar =
      phiBuilder.CreatePHI(Begin->getType(), 2, Prefix + "ind_var");

  IRBuilder<> latchBuilder(Latch);
  // Both no-wrap flags make the sum poison on overflow, so the last value computed, the one that
  // ends the loop, must also fit the type as signed and as unsigned.
  Value *next = latchBuilder.CreateAdd(indVar, Inc, Prefix + "inc_ind_var",
                                       /*HasNUW=*/true, /*HasNSW=*/true);
  Value *done = latchBuilder.CreateICmp(Pred, next, End, Prefix + "cmp.to.max");
  latchBuilder.CreateCondBr(done, exit, Head);

  // These are the only two incoming edges the phi knows; Head must have no other predecessor.
  indVar->addIncoming(Begin, preHead);
  indVar->addIncoming(next, Latch);
  return {preHead, Head, exit, indVar};
}

Value *generateRemainderMaskBits(unsigned VF, Value *Count, IRBuilderBase &Builder,
                                 Module *M, const Twine &Name, IntegerType *IndexTy) {
  IntegerType *index = IndexTy ? IndexTy : getIndTy(M);
  // Lane i holds i. With VF 4 and Count 3, <0,1,2,3> is compared with <3,3,3,3> and the mask is
  // <1,1,1,0>. Count 0 clears the mask, and a Count of VF or more fills it.
  Value *laneIds = Builder.CreateStepVector(FixedVectorType::get(index, VF));
  // The count is treated as unsigned. A narrower IndexTy drops its high bits, so the count must
  // fit that type.
  if (Count->getType() != index)
    Count = Builder.CreateZExtOrTrunc(Count, index);
  Value *splat = Builder.CreateVectorSplat(VF, Count);
  return Builder.CreateICmpULT(laneIds, splat, Name);
}

Value *generateRemainderMask(unsigned VF, Value *Count, IRBuilderBase &Builder,
                             Module *M, IntegerType *IndexTy) {
  Value *mask = generateRemainderMaskBits(VF, Count, Builder, M, "mask.i1", IndexTy);
  // Sign extension turns a true i1 into -1, all bits set; zero extension would give 1.
  return Builder.CreateSExt(
      mask, FixedVectorType::get(Builder.getInt32Ty(), VF), "mask.i32");
}

Value *generateRemainderMask(unsigned VF, Value *Count, BasicBlock *BB) {
  IRBuilder<> builder(BB);
  return generateRemainderMask(VF, Count, builder, BB->getModule());
}

Value *generateRemainderMask(unsigned VF, Value *Count, Instruction *IP,
                             IntegerType *IndexTy) {
  IRBuilder<> builder(IP);
  return generateRemainderMask(VF, Count, builder, IP->getModule(), IndexTy);
}

void fillInstructionUsers(Function *F, SmallVectorImpl<Instruction *> &Out) {
  SmallVector<User *, 16> work(F->users());
  SmallPtrSet<User *, 16> seen;
  // The list grows inside the loop, and append may reallocate it, so it is walked by index and not
  // by iterator.
  for (size_t next = 0; next < work.size(); ++next) {
    User *user = work[next];
    // A user appears once per operand that names the function, and constants can share users; the
    // set keeps each instruction single in Out.
    if (!seen.insert(user).second)
      continue;
    if (auto *inst = dyn_cast<Instruction>(user)) {
      Out.push_back(inst);
      continue;
    }
    // A constant user, such as an expression or an initializer, sits in no function, so its own
    // users are examined instead.
    work.append(user->user_begin(), user->user_end());
  }
}

void fillDirectUsers(const FuncSet *Funcs, FuncSet *Users, FuncSet *NewUsers) {
  for (Function *F : *Funcs) {
    SmallVector<Instruction *, 16> insts;
    fillInstructionUsers(F, insts);
    for (Instruction *inst : insts) {
      Function *holder = inst->getFunction();
      // Only a function new to Users enters the next round, which ends the walk on recursive call
      // graphs. Functions already in Users on entry are therefore not climbed from.
      if (Users->insert(holder))
        NewUsers->insert(holder);
    }
  }
}

void fillFuncUsersSet(const FuncSet &Roots, FuncSet &Users) {
  FuncSet frontier = Roots;
  FuncSet found;
  while (true) {
    fillDirectUsers(&frontier, &Users, &found);
    if (found.empty())
      return;
    frontier = std::move(found);
    // A moved-from container has no specified content, so it is cleared before the next round
    // fills it.
    found.clear();
  }
}

namespace {

void fillUsersOfDeclarations(Module &M, function_ref<bool(StringRef)> Pred,
                             FuncSet &Users) {
  FuncSet roots;
  for (Function &F : M)
    if (F.isDeclaration() && Pred(F.getName()))
      roots.insert(&F);
  fillFuncUsersSet(roots, Users);
}

} // namespace

void fillAtomicBuiltinUsers(Module &M, const RuntimeService &RTS,
                            FuncSet &Users) {
  fillUsersOfDeclarations(
      M, [&](StringRef name) { return RTS.isAtomicBuiltin(name); }, Users);
}

void fillPrintfs(Module &M, FuncSet &Users) {
  fillUsersOfDeclarations(
      M,
      [](StringRef name) {
        return CompilationUtils::isPrintf(name) ||
               CompilationUtils::isOpenCLPrintf(name);
      },
      Users);
}

void fillWorkItemPipeBuiltinUsers(Module &M, FuncSet &Users) {
  fillUsersOfDeclarations(M, CompilationUtils::isWorkItemPipeBuiltin, Users);
}

bool inSubLoop(BasicBlock *BB, Loop *L, LoopInfo *LI) {
  // A block outside L also answers true, since getLoopFor then gives another loop or null.
  return LI->getLoopFor(BB) != L;
}

} // namespace LoopUtils

namespace WGBoundDecoder {

// Shared by the encoder and the test, so the two cannot drift apart.
static constexpr StringLiteral WGBoundPrefix = "WG.boundaries.";

std::string encodeWGBound(StringRef KernelName) {
  return (WGBoundPrefix + KernelName).str();
}

std::string encodeWGIdGuard(StringRef KernelName) {
  return ("WG.id.guard." + KernelName).str();
}

bool isWGBoundFunction(StringRef Name) {
  return Name.starts_with(WGBoundPrefix);
}

} // namespace WGBoundDecoder
} // namespace llvm
