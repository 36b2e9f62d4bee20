//===- HIRGenerability.cpp - What HIR can represent -----------------------===//
//
// Whether a block, an instruction, a type, an address computation, a loop's
// metadata and a piece of control flow can be lifted into HIR, and the
// directive calls that bracket SIMD, parallel and pragma loops.
//
//===----------------------------------------------------------------------===//

#include "HIRGenerability.h"
#include "HIRRegionIdentification.h"

#include "Utils/VPOAnalysisUtils.h"

#include "llvm/ADT/DenseSet.h"
#include "llvm/Analysis/LoopInfo.h"
#include "llvm/IR/Constants.h"
#include "llvm/IR/DebugInfoMetadata.h"
#include "llvm/IR/Function.h"
#include "llvm/IR/GetElementPtrTypeIterator.h"
#include "llvm/IR/InlineAsm.h"
#include "llvm/IR/Instructions.h"
#include "llvm/IR/IntrinsicInst.h"
#include "llvm/IR/Operator.h"
#include "llvm/Support/CommandLine.h"

using namespace llvm;
using namespace llvm::loopopt;

// Decides which IR can be lifted into HIR, mostly by rejecting what it finds unsupported. A block
// passes when its terminator, its instructions and the types and addresses they use all pass; a
// loop or function passes when its tested blocks do and no cycle escapes the natural loops.
// Directive calls get their own treatment, because a bundle tag both allows a call in a block and
// marks the begin or end around a loop. Walks over metadata, address chains and control flow use
// explicit loops or stacks rather than recursion.
cl::opt<bool> llvm::loopopt::AllowLargeIntegers(
    "hir-allow-large-integers", cl::init(false), cl::Hidden,
    cl::desc("Option to allow integers greater than 64 bits in HIR"));

static cl::opt<bool> AllowConvergentCalls("hir-allow-convergent-calls", cl::init(false),
                                          cl::Hidden,
                                          cl::desc("Option to allow convergent calls in HIR"));

namespace {

bool isLargeInteger(const Type *Ty) {
  // The limit is inclusive: i64 passes and i65 is large unless the option is set.
  return !AllowLargeIntegers && Ty->isIntegerTy() && Ty->getIntegerBitWidth() > 64;
}

bool isAMXOrLarge(const Type *Ty) { return Ty->isX86_AMXTy() || isLargeInteger(Ty); }

// Exception-handling terminators, indirect branches and `callbr` are refused here. This test has
// to come before `hasLoweringForKind`, which accepts any terminator.
bool isSupportedTerminator(const Instruction *Term) {
  switch (Term->getOpcode()) {
  case Instruction::Invoke:
  case Instruction::Resume:
  case Instruction::CleanupRet:
  case Instruction::CatchRet:
  case Instruction::CatchSwitch:
  case Instruction::IndirectBr:
  case Instruction::CallBr:
    return false;
  default:
    return true;
  }
}

/// The instruction kinds HIR's lowering has a row for; `va_arg` is not
/// among them (the va_list update would be lost).
bool hasLoweringForKind(const Instruction &I) {
  if (I.isBinaryOp() || I.isUnaryOp() || I.isCast() || I.isTerminator())
    return true;
  switch (I.getOpcode()) {
  case Instruction::Alloca:
  case Instruction::Load:
  case Instruction::Store:
  case Instruction::GetElementPtr:
  case Instruction::ICmp:
  case Instruction::FCmp:
  case Instruction::PHI:
  case Instruction::Call:
  case Instruction::Select:
  case Instruction::ExtractElement:
  case Instruction::InsertElement:
  case Instruction::ShuffleVector:
  case Instruction::ExtractValue:
  case Instruction::InsertValue:
  case Instruction::Freeze:
    return true;
  default:
    return false;
  }
}

/// Operands 0 to 4 of a subscript call: rank, lower bound, stride, base,
/// index, and optionally the dimension's element count. A call of another
/// shape is unsupported.
constexpr unsigned SubscriptArity = 5;

// The rank must be a constant. The base pointer, operand 3, must carry an element type attribute,
// since an opaque pointer does not tell what it addresses and `containsUnsupportedTy` reads the
// type from there.
bool isWellFormedSubscript(const CallInst *Call) {
  if (Call->arg_size() != SubscriptArity && Call->arg_size() != SubscriptArity + 1)
    return false;
  if (!isa<ConstantInt>(Call->getArgOperand(0)))
    return false;
  return Call->getParamElementType(3) != nullptr;
}

/// Debug-information nodes and nodes named by a supported string stay on a
/// loop without a look at their operands.
bool isSupportedLeaf(const MDNode *N) {
  if (isa<DILocation>(N) || isa<DINode>(N))
    return true;
  // An empty node is no leaf, yet the walk below accepts it, having no operand to object to.
  if (N->getNumOperands() == 0)
    return false;
  const auto *Name = dyn_cast_or_null<MDString>(N->getOperand(0).get());
  if (!Name)
    return false;
  StringRef S = Name->getString();
  // Exact names must match in full, while a prefix covers a family: "llvm.loop.unroll.count"
  // passes through "llvm.loop.unroll".
  static constexpr StringLiteral Exact[] = {
      "llvm.loop.distribute.enable", "llvm.loop.zemyx.max.trip_count",
      "llvm.loop.parallel_accesses", "llvm.loop.mustprogress", "zemyx.optreport"};
  static constexpr StringLiteral Prefixes[] = {
      "llvm.loop.unroll",          "llvm.loop.interleave", "llvm.loop.vector",
      "llvm.loop.zemyx.loopcount", "llvm.loop.fusion",     "llvm.loop.zemyx.vector"};
  return llvm::is_contained(Exact, S) ||
         llvm::any_of(Prefixes, [S](StringRef P) { return S.starts_with(P); });
}

/// Every operand must be the node itself or a supported node. The walk is
/// explicit; a node met again on the current path is a cycle other than the
/// self-reference and makes the node unsupported.
bool isSupportedMetadataImpl(const MDNode *Root) {
  // For a loop ID !0 = {!0, !1} with !1 = {"llvm.loop.unroll.count", 4}, the self-reference is
  // skipped and !1 is a leaf, so the answer is true. With an unknown name, !1 is pushed instead,
  // and its string operand, not being a node, makes the answer false.
  if (isSupportedLeaf(Root))
    return true;
  struct Frame {
    const MDNode *Node;
    unsigned Next;
  };
  SmallVector<Frame, 8> Stack;
  SmallPtrSet<const MDNode *, 8> OnPath;
  SmallPtrSet<const MDNode *, 16> Done;
  Stack.push_back({Root, 0});
  OnPath.insert(Root);
  while (!Stack.empty()) {
    Frame &F = Stack.back();
    // All operands passed, so the node moves from the current path to the finished set. A node
    // shared by several parents is then walked once and is not mistaken for a cycle.
    if (F.Next == F.Node->getNumOperands()) {
      OnPath.erase(F.Node);
      Done.insert(F.Node);
      Stack.pop_back();
      continue;
    }
    // Copied out of the frame because the push below can reallocate the stack and leave `F`
    // dangling.
    const MDNode *Node = F.Node;
    const Metadata *Op = Node->getOperand(F.Next++).get();
    if (Op == Node)
      continue;
    const auto *N = dyn_cast_or_null<MDNode>(Op);
    if (!N)
      return false;
    if (isSupportedLeaf(N) || Done.contains(N))
      continue;
    if (!OnPath.insert(N).second)
      return false;
    Stack.push_back({N, 0});
  }
  return true;
}

} // namespace

// Null gives false, so a caller that accepts loops without metadata has to test for that first.
bool llvm::loopopt::isSupportedMetadata(MDNode *LoopID) {
  return LoopID && isSupportedMetadataImpl(LoopID);
}

bool llvm::loopopt::isKnownLoopDirective(const Instruction *I, bool IsBegin,
                                         bool OnlyLoopDirectives) {
  const auto *Call = dyn_cast_or_null<CallBase>(I);
  if (!Call || Call->getNumOperandBundles() == 0)
    return false;
  // Only the tag of the first operand bundle is read; a directive named in a later bundle is not
  // seen.
  switch (vpo::VPOAnalysisUtils::getDirectiveID(Call->getOperandBundleAt(0).getTagName())) {
  case DIR_OMP_PARALLEL_LOOP:
  case DIR_PRAGMA_BLOCK_LOOP:
  case DIR_OMP_SIMD:
  case DIR_PRAGMA_PREFETCH_LOOP:
    return IsBegin;
  case DIR_OMP_END_PARALLEL_LOOP:
  case DIR_PRAGMA_END_BLOCK_LOOP:
  case DIR_OMP_END_SIMD:
  case DIR_PRAGMA_END_PREFETCH_LOOP:
    return !IsBegin;
  // These bracket a stretch of code rather than a loop. `isGenerable` accepts them by passing
  // false for `OnlyLoopDirectives`, while the search for a loop's own directives leaves them out.
  case DIR_PRAGMA_DISTRIBUTE_POINT:
  case DIR_VPO_GUARD_MEM_MOTION:
    return IsBegin && !OnlyLoopDirectives;
  case DIR_PRAGMA_END_DISTRIBUTE_POINT:
  case DIR_VPO_END_GUARD_MEM_MOTION:
    return !IsBegin && !OnlyLoopDirectives;
  default:
    return false;
  }
}

namespace {

/// Whether every loop around `BB` holds `L` too. A directive inside a loop
/// that leaves `L` out runs once per iteration of that loop, so it brackets
/// no single run of `L`.
bool isInLoopsAround(const BasicBlock *BB, const Loop &L, const LoopInfo &LI) {
  // A block outside all loops passes. Otherwise its innermost loop must contain the header of `L`,
  // which holds for `L` itself too.
  const Loop *In = LI.getLoopFor(BB);
  return !In || In->contains(L.getHeader());
}

/// The begin and end directives bracketing `L`, each looked for once; both
/// null when the begin found brackets no single run of `L`.
std::pair<Instruction *, Instruction *> findLoopDirectives(const Loop &L, const LoopInfo &LI) {
  Instruction *Begin = vpo::VPOAnalysisUtils::getBeginLoopDirective(
      L, [](Instruction *I) { return isKnownLoopDirective(I, true, true); });
  if (!Begin)
    return {nullptr, nullptr};
  Instruction *End = vpo::VPOAnalysisUtils::getEndLoopDirective(
      L, [](Instruction *I) { return isKnownLoopDirective(I, false, true); });
  // A begin that sits in no block cannot be placed among the loops, so the checks below are
  // skipped. Callers must test the parent before using its block.
  if (!Begin->getParent())
    return {Begin, End};
  // The region must be entered and left once around the loop: its begin and
  // every end lie in the loops around `L` only, and the end directive met
  // after the loop, if any, closes this region and not another one.
  if (!isInLoopsAround(Begin->getParent(), L, LI))
    return {nullptr, nullptr};
  // The end directives are found as users of the begin's value, so a region with several ends has
  // each of them checked.
  for (const User *U : Begin->users())
    if (const auto *I = dyn_cast<Instruction>(U); !I || !isInLoopsAround(I->getParent(), L, LI))
      return {nullptr, nullptr};
  if (End && !is_contained(End->operands(), Begin))
    return {nullptr, nullptr};
  return {Begin, End};
}

} // namespace

Instruction *llvm::loopopt::getBeginLoopDirective(const Loop &L, const LoopInfo &LI) {
  return findLoopDirectives(L, LI).first;
}

namespace {

/// Appends `From`, then its single predecessors (`Backward`) or single
/// successors, until `To` is appended; stops at a block without one.
void addBBlocks(const BasicBlock *From, const BasicBlock *To, bool Backward,
                SmallVectorImpl<const BasicBlock *> &Blocks) {
  const BasicBlock *BB = From;
  SmallPtrSet<const BasicBlock *, 8> Seen;
  // The set stops the walk on a chain that runs in a circle. If `To` is not on the chain, the
  // blocks passed so far stay in the list, so the last entry need not be `To`.
  while (BB && Seen.insert(BB).second) {
    Blocks.push_back(BB);
    if (BB == To)
      return;
    BB = Backward ? BB->getSinglePredecessor() : BB->getSingleSuccessor();
  }
}

} // namespace

bool llvm::loopopt::isLoopWithDirective(const Loop &L, const LoopInfo &LI,
                                        SmallVectorImpl<const BasicBlock *> *DirectiveBBs,
                                        BasicBlock **BeginBB, BasicBlock **EndBB) {
  // A loop leaving to several different blocks is refused, since the walk to the end directive
  // needs one starting block.
  BasicBlock *Exit = L.getExitBlock();
  if (!Exit)
    return false;
  auto [Begin, End] = findLoopDirectives(L, LI);
  if (!Begin || !Begin->getParent())
    return false;
  BasicBlock *BeginDirBB = Begin->getParent();
  BasicBlock *EndDirBB = End ? End->getParent() : nullptr;
  // Blocks are appended to what the caller's list already holds. Without a preheader the begin
  // side adds nothing, and without an end directive the exit side adds nothing.
  if (DirectiveBBs) {
    if (BasicBlock *Preheader = L.getLoopPreheader())
      addBBlocks(Preheader, BeginDirBB, /*Backward=*/true, *DirectiveBBs);
    if (EndDirBB)
      addBBlocks(Exit, EndDirBB, /*Backward=*/false, *DirectiveBBs);
  }
  // The outputs are written only on success, and the end block may be null even then.
  if (BeginBB)
    *BeginBB = BeginDirBB;
  if (EndBB)
    *EndBB = EndDirBB;
  return true;
}

bool HIRRegionIdentification::isSupported(Type *Ty, bool IsGEPRelated, const Instruction *,
                                          const Loop *, bool AllowVector) {
  if (Ty->isX86_AMXTy())
    return false;
  // Vectors are refused only as part of an address computation, and there only when the caller
  // does not allow them.
  if (IsGEPRelated && !AllowVector && Ty->isVectorTy())
    return false;
  return !isLargeInteger(Ty);
}

bool HIRRegionIdentification::isOnePastEndConstGEP(const GEPOperator *G) {
  // Matches indices 1, 0 over an array type: with [10 x i32] that is the address just after the
  // tenth element, a common end pointer.
  if (G->getNumOperands() != 3 || !G->getSourceElementType()->isArrayTy())
    return false;
  const auto *First = dyn_cast<ConstantInt>(G->getOperand(1));
  const auto *Second = dyn_cast<ConstantInt>(G->getOperand(2));
  return First && Second && First->isOne() && Second->isZero();
}

bool HIRRegionIdentification::containsUnsupportedIdx(const GEPOrSubsOperator *G, const Loop *) {
  if (isSubscriptCall(G))
    return false;
  const auto *Inner = dyn_cast<GEPOperator>(G);
  if (!Inner)
    return false;
  // The chain is walked iteratively: address chains can be long.
  SmallPtrSet<const Value *, 8> Seen;
  // Goes down to the innermost address computation, whose base is no longer a GEP. `Seen` ends the
  // walk on a cycle, which instructions in unreachable code can form. A base computed by another
  // instruction has no constant object to step past, so it is accepted.
  while (true) {
    const Value *Base = Inner->getPointerOperand();
    if (const auto *Next = dyn_cast<GEPOperator>(Base)) {
      if (!Seen.insert(Next).second)
        return false;
      Inner = Next;
      continue;
    }
    if (isa<Instruction>(Base))
      return false;
    break;
  }
  // What remains is a global variable with at least two indices. A nonzero constant first index
  // steps over the whole object: over [10 x i32], indices 2, 3 are unsupported, while 0, 3 and the
  // end pointer 1, 0 are fine.
  if (Inner->getNumOperands() <= 2 || !isa<GlobalVariable>(Inner->getPointerOperand()))
    return false;
  const auto *First = dyn_cast<ConstantInt>(Inner->getOperand(1));
  if (!First || First->isZero())
    return false;
  return !isOnePastEndConstGEP(Inner);
}

bool HIRRegionIdentification::containsUnsupportedTy(const GEPOrSubsOperator *G, const Loop *L) {
  if (isSubscriptCall(G)) {
    const auto *Call = cast<CallInst>(G);
    if (!isWellFormedSubscript(Call))
      return true;
    Type *Element = Call->getParamElementType(3);
    return !isSupported(Element, true, nullptr, L, false) ||
           !isSupported(Call->getArgOperand(3)->getType(), true, nullptr, L, false) ||
           !isSupported(Call->getArgOperand(4)->getType(), true, nullptr, L, false) ||
           !isSupported(Call->getArgOperand(2)->getType(), true, nullptr, L, false);
  }
  const auto *GEP = dyn_cast<GEPOperator>(G);
  if (!GEP)
    return false;
  // Covers the base as well as the indices, so a GEP yielding a vector of pointers is refused
  // here.
  for (const Value *Op : GEP->operands()) {
    Type *Ty = Op->getType();
    if (Ty->isVectorTy() || isAMXOrLarge(Ty))
      return true;
  }
  if (containsUnsupportedIdx(G, L))
    return true;
  const unsigned NumIndices = GEP->getNumIndices();
  unsigned Position = 0;
  // The type at `Position` is the one selected by operand `Position + 1`; the index into that type
  // is therefore operand `Position + 2`. A vector may be selected only by the last index, because
  // going on would address a single vector element.
  for (gep_type_iterator It = gep_type_begin(GEP), E = gep_type_end(GEP); It != E;
       ++It, ++Position) {
    Type *Selected = It.getIndexedType();
    const bool IsLast = Position + 1 == NumIndices;
    if (isAMXOrLarge(Selected) || (Selected->isVectorTy() && !IsLast))
      return true;
    auto *Array = dyn_cast<ArrayType>(Selected);
    if (!Array || Array->getNumElements() == 0 || IsLast)
      continue;
    // An index equal to the element count passes as one past the end. For [4 x [10 x i32]] with
    // indices 0, 2, 11, the 2 is within 4 but 11 exceeds 10, so the GEP is unsupported; 10 would
    // pass. Zero-length arrays were skipped above, as their count bounds nothing, and the width
    // test keeps `getSExtValue` within its 64-bit limit.
    const auto *Next = dyn_cast<ConstantInt>(GEP->getOperand(Position + 2));
    if (Next && Next->getBitWidth() <= 64 &&
        Next->getSExtValue() > static_cast<int64_t>(Array->getNumElements()))
      return true;
  }
  return false;
}

bool HIRRegionIdentification::containsUnsupportedTy(const Instruction *I, const Loop *L) {
  if (isSubscriptCall(I))
    return containsUnsupportedTy(static_cast<const GEPOrSubsOperator *>(I), L);
  if (isa<GetElementPtrInst>(I))
    return containsUnsupportedTy(static_cast<const GEPOrSubsOperator *>(I), L);
  // For a call, the result type is tested and the operands are narrowed to the arguments, leaving
  // out the callee and the bundle operands.
  auto Operands = I->operands();
  if (const auto *Call = dyn_cast<CallInst>(I)) {
    if (isAMXOrLarge(Call->getType()))
      return true;
    Operands = Call->args();
  }
  for (const Use &U : Operands) {
    const Value *O = U.get();
    // An address used as an operand may be a constant expression, which is no instruction of the
    // block and would not be tested by the block's own scan.
    if ((isa<GEPOperator>(O) || isSubscriptCall(O)) &&
        containsUnsupportedIdx(cast<User>(O), L))
      return true;
    if (isAMXOrLarge(O->getType()))
      return true;
  }
  return false;
}

bool HIRRegionIdentification::isGenerable(const BasicBlock *BB, const Loop *L) {
  // Blocks that begin an exception handler are refused before anything else is looked at.
  auto FirstNonPhi = BB->getFirstNonPHIIt();
  if (FirstNonPhi != BB->end() && FirstNonPhi->isEHPad())
    return false;
  const Instruction *Term = BB->getTerminator();
  if (!Term || !isSupportedTerminator(Term))
    return false;
  // The exiting-block query walks the loop: ask it only of switches.
  if (const auto *Switch = dyn_cast<SwitchInst>(Term); Switch && L && !L->getExitingBlock()) {
    // `getExitingBlock` is null here, so the loop does not have exactly one exiting block. If two
    // cases of the switch leave for the same block and that block starts with a phi, the block is
    // refused, as the phi has one entry for each edge. Without a phi the duplicate edges make no
    // difference.
    SmallPtrSet<const BasicBlock *, 8> Seen;
    for (unsigned I = 0, E = Switch->getNumSuccessors(); I != E; ++I) {
      const BasicBlock *Succ = Switch->getSuccessor(I);
      if (L->contains(Succ))
        continue;
      if (!Seen.insert(Succ).second && isa<PHINode>(Succ->begin()))
        return false;
    }
  }
  for (const Instruction &I : *BB) {
    if (I.isAtomic() || I.isVolatile() || !hasLoweringForKind(I))
      return false;
    if (const auto *Call = dyn_cast<CallInst>(&I)) {
      if (Call->isInlineAsm())
        return false;
      const Function *Callee = Call->getCalledFunction();
      // The name test applies to direct calls whose type agrees with the callee's declaration.
      if (Callee && Callee->getFunctionType() == Call->getFunctionType()) {
        StringRef Name = Callee->getName();
        if (Name.starts_with("llvm.x86.sse") || Name.starts_with("llvm.x86.ssse"))
          return false;
      }
      // Bundles on an assume are accepted whatever their tag. On other calls a bundle must be a
      // known begin or end directive, block-level ones included.
      const bool IsAssume = isa<AssumeInst>(Call);
      if (!IsAssume && Call->hasOperandBundles() && !isKnownLoopDirective(Call, true, false) &&
          !isKnownLoopDirective(Call, false, false))
        return false;
      if (!AllowConvergentCalls && Call->isConvergent())
        return false;
    }
    if (containsUnsupportedTy(&I, L))
      return false;
  }
  return true;
}

namespace {

/// The depth-first walk of the irreducibility test, with an explicit stack.
bool isIrreducible(const LoopInfo *LI, const Loop *L, const BasicBlock *Entry) {
  // With a loop the walk starts at its header and stays inside it; without one it starts at the
  // given entry block.
  if (L)
    Entry = L->getHeader();
  SmallPtrSet<const BasicBlock *, 32> Visited;
  SmallPtrSet<const BasicBlock *, 32> OnPath;
  struct Frame {
    const BasicBlock *BB;
    const_succ_iterator Next, End;
  };
  SmallVector<Frame, 32> Stack;
  Visited.insert(Entry);
  OnPath.insert(Entry);
  Stack.push_back({Entry, succ_begin(Entry), succ_end(Entry)});
  while (!Stack.empty()) {
    Frame &F = Stack.back();
    if (F.Next == F.End) {
      OnPath.erase(F.BB);
      Stack.pop_back();
      continue;
    }
    const BasicBlock *From = F.BB;
    const BasicBlock *To = *F.Next++;
    if (L && !L->contains(To))
      continue;
    const Loop *ToLoop = LI->getLoopFor(To);
    // An edge from inside a loop to its header is the ordinary back edge and is skipped. Any other
    // edge to a block on the current path closes a cycle that is no natural loop. If the entry
    // branches to both A and B, and these branch to each other, the walk goes entry, A, B and then
    // meets A on the path, so the answer is true.
    if (ToLoop && ToLoop->getHeader() == To && ToLoop->contains(From))
      continue;
    // A block already visited but no longer on the path is a join of forward edges, which is fine.
    if (!Visited.insert(To).second) {
      if (OnPath.contains(To))
        return true;
      continue;
    }
    OnPath.insert(To);
    Stack.push_back({To, succ_begin(To), succ_end(To)});
  }
  return false;
}

} // namespace

bool HIRRegionIdentification::areBBlocksGenerable(const Loop &L) const {
  const bool Innermost = L.isInnermost();
  for (const BasicBlock *BB : L.blocks()) {
    // Blocks of inner loops are left out, so a true answer for an outer loop says nothing about
    // their instructions; the inner loops have to be asked separately. The irreducibility walk
    // below does enter them.
    if (!Innermost && LI->getLoopFor(BB) != &L)
      continue;
    if (!isGenerable(BB, &L))
      return false;
  }
  return !isIrreducible(LI, &L, nullptr);
}

bool HIRRegionIdentification::areBBlocksGenerable(Function &F) const {
  const BasicBlock &Entry = F.getEntryBlock();
  // For the entry block only the terminator is tested. Its other instructions are not examined, so
  // they do not stop the rest of the function from being generable.
  const Instruction *Term = Entry.getTerminator();
  if (!Term || !isSupportedTerminator(Term))
    return false;
  for (const BasicBlock &BB : F)
    if (&BB != &Entry && !isGenerable(&BB, nullptr))
      return false;
  return !isIrreducible(LI, nullptr, &Entry);
}
