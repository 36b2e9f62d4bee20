//===- IRMovement.cpp - IR building and movement utilities of the passes --===//
//
// Moving instructions and debug records between blocks, finding calls and
// synchronising built-ins, call-graph walks, threading a local-id pointer
// through functions that read work-item ids but were not inlined, and
// building the calls of the built-ins the passes introduce.
//
//===----------------------------------------------------------------------===//

#include "Utils/CompilationUtils.h"
#include "Utils/IndirectCallInfo.h"
#include "Utils/LoopUtils.h"
#include "Utils/ParameterType.h"
#include "Utils/VectorizerUtils.h"
#include "metadata/KernelMetadataAPI.h"

#include "llvm/ADT/DepthFirstIterator.h"
#include "llvm/ADT/PostOrderIterator.h"
#include "llvm/ADT/SmallPtrSet.h"
#include "llvm/Analysis/CallGraph.h"
#include "llvm/IR/Constants.h"
#include "llvm/IR/Dominators.h"
#include "llvm/IR/DebugInfo.h"
#include "llvm/IR/DebugProgramInstruction.h"
#include "llvm/IR/DerivedTypes.h"
#include "llvm/IR/Function.h"
#include "llvm/IR/InstIterator.h"
#include "llvm/IR/Instructions.h"
#include "llvm/IR/Module.h"
#include "llvm/Support/MathExtras.h"

#include <algorithm>
#include <optional>

namespace llvm {
namespace CompilationUtils {

namespace {

/// Factor by which a recursive callee's own size counts.
constexpr size_t RecursionSizeFactor = 65535;

// Names the trailing parameter that patchNotInlinedTIDUserFunc adds. It is handed on through
// data() as a plain C string, which works because a StringLiteral is null-terminated.
constexpr StringLiteral LocalIdsArgName = "local.ids";
constexpr StringLiteral PatchedSuffix = "patched";
// Marks functions that have to keep one common signature. As soon as one of them is patched,
// patchNotInlinedTIDUserFunc patches all functions that carry the attribute.
constexpr StringLiteral VectorFunctionPtrsAttr = "vector_function_ptrs";

/// Adds the users of pointer `P` that lie in `I`'s block before `I`. False
/// when a user is a constant expression.
bool collectUserInstBeforeTargetInst(Instruction *I, Value *P,
                                     SmallVectorImpl<Instruction *> &ToMove,
                                     SmallVectorImpl<Instruction *> &WorkList,
                                     DenseSet<Value *> &Visited) {
  // A value that is not a pointer cannot be written through, so its other users have no bearing on
  // what the moved instruction reads.
  if (!P->getType()->isPointerTy())
    return true;
  for (User *user : P->users()) {
    // A constant expression has no position in a block, so whatever reaches the pointer through it
    // cannot be ordered against `I`. The whole collection is given up.
    if (isa<ConstantExpr>(user))
      return false;
    auto *inst = dyn_cast<Instruction>(user);
    // Users after `I` or in other blocks cannot affect `I` from within this block. The users taken
    // here are not entered in `Visited`, so one instruction can be collected twice;
    // moveInstructionIf drops the repeats before it moves anything.
    if (!inst || inst->getParent() != I->getParent() ||
        !inst->comesBefore(I) || Visited.contains(inst))
      continue;
    ToMove.push_back(inst);
    WorkList.push_back(inst);
  }
  return true;
}

/// Position order of instructions that may lie in different blocks: blocks
/// in function order, then instructions in block order.
class InstructionOrder {
public:
  // Within one block the instruction order decides, and comesBefore(A, A) is false, as a strict
  // ordering for a sort requires. Block numbers matter just for instructions of different blocks.
  bool operator()(Instruction *A, Instruction *B) {
    if (A->getParent() == B->getParent())
      return A->comesBefore(B);
    return blockNumber(A->getParent()) < blockNumber(B->getParent());
  }

private:
  unsigned blockNumber(BasicBlock *BB) {
    // A miss numbers the whole function at once, so later lookups in it cost one map access. The
    // numbers are a snapshot: reordering blocks that are already numbered leaves them stale.
    if (m_blockNumbers.empty() || !m_blockNumbers.contains(BB)) {
      unsigned number = 0;
      for (BasicBlock &block : *BB->getParent())
        m_blockNumbers[&block] = number++;
    }
    return m_blockNumbers.lookup(BB);
  }
  DenseMap<BasicBlock *, unsigned> m_blockNumbers;
};

bool isKMPAcquireReleaseLock(StringRef Name) {
  return Name == "__builtin_KQ_kmp_acquire_lock" ||
         Name == "__builtin_KQ_kmp_release_lock";
}

bool isWorkGroupSync(StringRef Name, const Module &M) {
  return isWorkGroupBarrier(Name) || isDeviceBarrier(Name) ||
         isWorkGroupBuiltin(Name) || isWorkGroupAsyncOrPipeBuiltin(Name, M) ||
         isWorkGroupSort(Name);
}

// Gathers the body-less functions whose name satisfies `Pred`. The SetVector keeps them in module
// order, so passes that iterate the result behave the same from run to run.
template <typename PredT>
SetVector<Function *> collectDeclarations(Module &M, PredT Pred) {
  SetVector<Function *> decls;
  for (Function &F : M)
    if (F.isDeclaration() && Pred(F.getName()))
      decls.insert(&F);
  return decls;
}

// Recursion is read from metadata on the function and not worked out from the call graph here, so
// the metadata has to be in place before sizes are computed.
bool isRecursiveCall(Function *F) {
  SYCLKernelMetadataAPI::NamedMDValueAccessor<bool> recursive(F,
                                                              "recursive_call");
  return recursive.get();
}

// `DeclarationAttrs` takes effect when the callee has to be created. A declaration already in the
// module keeps the attributes it has, because getOrInsertCallee returns it unchanged.
CallInst *generateCall(Module *M, StringRef Name, Type *Ret,
                       ArrayRef<Value *> Args, IRBuilder<> &Builder,
                       const Twine &ValueName,
                       function_ref<AttributeList(LLVMContext &)> DeclarationAttrs) {
  return Builder.CreateCall(getOrInsertCallee(*M, Name, Ret, Args, DeclarationAttrs),
                            Args, ValueName);
}

// Puts everything at the function index, so the attributes describe the callee as a whole and not
// its return value or parameters.
AttributeList declarationAttributes(LLVMContext &Ctx,
                                    ArrayRef<Attribute::AttrKind> Kinds,
                                    ArrayRef<StringRef> StringAttrs,
                                    bool NoMemory) {
  AttrBuilder builder(Ctx);
  for (Attribute::AttrKind kind : Kinds)
    builder.addAttribute(kind);
  if (NoMemory)
    builder.addMemoryAttr(MemoryEffects::none());
  for (StringRef attr : StringAttrs)
    builder.addAttribute(attr);
  return AttributeList::get(Ctx, AttributeList::FunctionIndex, builder);
}

// With no memory access, no unwinding and a guaranteed return, LLVM may merge equal calls and
// delete unused ones. This suits queries whose result depends on nothing the optimiser would have
// to see as memory.
AttributeList pureQueryAttributes(LLVMContext &Ctx,
                                  ArrayRef<StringRef> StringAttrs = {}) {
  return declarationAttributes(
      Ctx, {Attribute::NoUnwind, Attribute::WillReturn}, StringAttrs,
      /*NoMemory=*/true);
}

// Leaves the memory effects unstated, so LLVM has to assume that the call may read and write
// memory. It will therefore not drop such a call merely because its result is unused.
AttributeList stringAttributes(LLVMContext &Ctx,
                               ArrayRef<StringRef> StringAttrs) {
  return declarationAttributes(Ctx, {}, StringAttrs, /*NoMemory=*/false);
}

AttributeList pureQuery(LLVMContext &Ctx) { return pureQueryAttributes(Ctx); }
// The convergence marker is a string attribute, not LLVM's own `convergent`, so it has meaning
// just for passes that look for this string.
AttributeList convergentPureQuery(LLVMContext &Ctx) {
  return pureQueryAttributes(Ctx, {"kernel-convergent-call"});
}
AttributeList uniformCall(LLVMContext &Ctx) {
  return stringAttributes(Ctx,
                          {"kernel-uniform-call", "opencl-vec-uniform-return"});
}
// Used for the element extract and insert calls. Without a no-memory attribute, an insert that
// returns void still counts as having an effect and is kept.
AttributeList callOnce(LLVMContext &Ctx) {
  return stringAttributes(Ctx, {"kernel-call-once"});
}

/// `Prefix` followed by the type string of each of `Types`, separated by
/// dots.
std::string nameWithTypes(StringRef Prefix, ArrayRef<Type *> Types) {
  // The dot goes in front of each type but the first, so two types give prefix, first type, dot,
  // second type. `Prefix` must bring its own trailing dot, as the callers' prefixes do.
  std::string name = Prefix.str();
  for (size_t i = 0; i < Types.size(); ++i) {
    bool hasUnnamedType = false;
    if (i)
      name += '.';
    // The flag is an output the mangler requires; its result is not used here.
    appendMangledTypeStr(name, Types[i], hasUnnamedType);
  }
  return name;
}

} // namespace

//===----------------------------------------------------------------------===//
// Moving instructions and debug records
//===----------------------------------------------------------------------===//

void moveAlloca(BasicBlock *From, BasicBlock *To) {
  // The allocas are gathered before the first move because moving one unlinks it from the list
  // being iterated. Each is then placed in front of the same fixed point, after any PHI nodes of
  // `To`, so allocas a, b arrive as a, b.
  BasicBlock::iterator insertPoint = To->getFirstInsertionPt();
  SmallVector<AllocaInst *, 8> allocas;
  for (Instruction &I : *From)
    if (auto *alloca = dyn_cast<AllocaInst>(&I))
      allocas.push_back(alloca);
  for (AllocaInst *alloca : allocas)
    alloca->moveBefore(*To, insertPoint);
}

// Builds the transitive closure of what `I` needs: operands that are instructions and, for
// pointers, the earlier users in `I`'s block that may have written the memory. For `p = alloca;
// store 1, p; v = load p`, starting at the load collects the load, then the alloca, then the
// store. On false, `ToMove` and `Visited` are left partly filled and should be discarded.
// Arguments and simple constants need no move and are passed over.
bool collectDependentInstsToMove(Instruction *I,
                                 SmallVectorImpl<Instruction *> &ToMove,
                                 DenseSet<Value *> &Visited) {
  SmallVector<Instruction *, 16> workList;
  ToMove.push_back(I);
  workList.push_back(I);
  while (!workList.empty()) {
    Instruction *current = workList.pop_back_val();
    for (Value *operand : current->operands()) {
      // The global itself stays where it is, but instructions that use it before `I` have to come
      // along so that `I` still sees the same contents.
      if (auto *global = dyn_cast<GlobalVariable>(operand)) {
        if (Visited.insert(global).second &&
            !collectUserInstBeforeTargetInst(I, global, ToMove, workList,
                                             Visited))
          return false;
      } else if (isa<ConstantExpr>(operand)) {
        return false;
      } else if (auto *inst = dyn_cast<Instruction>(operand)) {
        // `Visited` may arrive holding values accepted for an earlier candidate; those and their
        // dependencies are skipped here. The same test ends the walk when operands are shared.
        if (!Visited.insert(inst).second)
          continue;
        ToMove.push_back(inst);
        workList.push_back(inst);
        // If this operand is a pointer, stores through it that precede `I` are dependencies too,
        // although `I` does not name them as operands.
        if (!collectUserInstBeforeTargetInst(I, inst, ToMove, workList,
                                             Visited))
          return false;
      }
    }
  }
  return true;
}

// Works in two phases. The first decides, candidate by candidate, what can move and changes
// nothing in the IR; the second sorts the accepted instructions and moves them. Keeping the phases
// apart means `From` can be iterated plainly and the dominator tree stays valid while it is
// queried.
bool moveInstructionIf(BasicBlock *From, BasicBlock *To,
                       function_ref<bool(Instruction &)> Pred) {
  // Dependencies of earlier candidates that move anyway need not be
  // collected again; a refused candidate leaves no mark behind.
  DenseSet<Value *> accepted;
  SmallVector<Instruction *, 16> toMove;
  // Built on first need, since many candidates depend on nothing outside `From` and the tree costs
  // a walk over the whole function.
  std::optional<DominatorTree> dominators;
  BasicBlock::iterator insertPoint = To->getFirstInsertionPt();
  bool allMovable = true;
  for (Instruction &I : *From) {
    if (accepted.contains(&I) || !Pred(I))
      continue;
    // A working copy, so that a candidate refused halfway leaves `accepted` untouched. It replaces
    // `accepted` once the candidate has passed all checks.
    DenseSet<Value *> visited = accepted;
    SmallVector<Instruction *, 8> collected;
    if (!collectDependentInstsToMove(&I, collected, visited))
      continue;
    // What lies outside `From` stays where it is; it must then be available
    // at the top of `To`. A PHI node belongs to its block's top and never
    // moves.
    SmallVector<Instruction *, 8> moving;
    bool movable = true;
    for (Instruction *inst : collected) {
      if (isa<PHINode>(inst)) {
        movable = false;
        break;
      }
      if (inst->getParent() == From) {
        moving.push_back(inst);
        continue;
      }
      if (!dominators)
        dominators.emplace(*From->getParent());
      // The end test comes first because a block without an insertion point has no instruction to
      // dereference. Otherwise the outside definition has to dominate the insertion point, or the
      // moved user would refer to a value not yet defined there.
      if (insertPoint == To->end() || !dominators->dominates(inst, &*insertPoint)) {
        movable = false;
        break;
      }
    }
    if (!movable) {
      allMovable = false;
      continue;
    }
    accepted = std::move(visited);
    toMove.append(moving.begin(), moving.end());
  }
  if (toMove.empty())
    return allMovable;
  // Collection runs from users back to operands, so the list holds a load ahead of the alloca it
  // reads. Sorting into original order puts definitions before uses again and keeps stores and
  // loads in sequence.
  std::stable_sort(toMove.begin(), toMove.end(), InstructionOrder());
  // A store that writes through two collected pointers is found twice;
  // moving it a second time would put it after later instructions.
  SmallPtrSet<Instruction *, 16> moved;
  for (Instruction *inst : toMove)
    if (moved.insert(inst).second)
      inst->moveBefore(*To, insertPoint);
  return allMovable;
}

void moveDbgDeclareIf(BasicBlock *From, BasicBlock *To,
                      function_ref<bool(Instruction &)> Pred) {
  // Declare-value records, like declare records, hold for the variable's
  // whole scope rather than from their position, so they travel together.
  SetVector<DbgVariableRecord *> records;
  // Records are gathered first and moved afterwards, since unlinking one while its range is being
  // walked would break the iteration. `Pred` judges the instruction a record is attached to, not
  // the variable it describes.
  for (Instruction &I : *From) {
    if (!Pred(I))
      continue;
    for (DbgVariableRecord &record : filterDbgVars(I.getDbgRecordRange()))
      if (record.isDbgDeclare() || record.isDbgDeclareValue())
        records.insert(&record);
  }
  for (DbgVariableRecord *record : records) {
    // Unlinks the record without deleting it; the insertion that follows hands it to `To`.
    record->removeFromParent();
    To->insertDbgRecordBefore(record, To->getFirstInsertionPt());
  }
}

// Looks for records on `V` itself and, failing that, on its address space casts, stopping at the
// first cast that has some. Records of two casts are therefore not mixed. The result is empty when
// neither has any.
SmallVector<DbgVariableRecord *, 4> findDbgUses(Value *V) {
  SmallVector<DbgVariableRecord *, 4> records;
  findDbgUsers(V, records);
  if (!records.empty())
    return records;
  for (User *user : V->users()) {
    if (!isa<AddrSpaceCastInst>(user))
      continue;
    findDbgUsers(user, records);
    if (!records.empty())
      break;
  }
  return records;
}

//===----------------------------------------------------------------------===//
// Calls and synchronising built-ins
//===----------------------------------------------------------------------===//

SmallVector<CallInst *, 8> getCallInstUsersOfFunc(const Module &M,
                                                  StringRef Name) {
  // A name the module does not contain gives an empty list. Invokes are not collected, since the
  // result holds CallInst. The const_cast lets callers modify the calls although the module is
  // passed as const.
  SmallVector<CallInst *, 8> calls;
  const Function *F = M.getFunction(Name);
  if (!F)
    return calls;
  for (const User *user : F->users())
    if (const auto *call = dyn_cast<CallInst>(user))
      calls.push_back(const_cast<CallInst *>(call));
  return calls;
}

// Picks one of two families: work-group and device synchronisation, or sub-group barriers and
// built-ins. Just declarations present in the module are returned, so an empty set means that no
// built-in of the family is declared.
SetVector<Function *> getAllSyncBuiltinsDecls(Module &M, bool WorkGroupForm) {
  if (WorkGroupForm)
    return collectDeclarations(
        M, [&M](StringRef name) { return isWorkGroupSync(name, M); });
  return collectDeclarations(M, [](StringRef name) {
    return isSubGroupBarrier(name) || isSubGroupBuiltin(name);
  });
}

// Extends the work-group set with sub-group barriers and the lock functions. Other sub-group
// built-ins are left out; inserting into a SetVector keeps the result free of duplicates.
SetVector<Function *> getAllSyncBuiltinsDeclsForNoDuplicateRelax(Module &M) {
  SetVector<Function *> decls = getAllSyncBuiltinsDecls(M, true);
  for (Function &F : M)
    if (F.isDeclaration() && (isSubGroupBarrier(F.getName()) ||
                              isKMPAcquireReleaseLock(F.getName())))
      decls.insert(&F);
  return decls;
}

// Narrower than the work-group set in one way, as work-group built-ins and sorts are missing, and
// wider in another, as sub-group barriers and the lock functions are included.
SetVector<Function *> getAllSyncBuiltinsDeclsForKernelUniformCallAttr(Module &M) {
  return collectDeclarations(M, [&M](StringRef name) {
    return isWorkGroupBarrier(name) || isSubGroupBarrier(name) ||
           isDeviceBarrier(name) || isKMPAcquireReleaseLock(name) ||
           isWorkGroupAsyncOrPipeBuiltin(name, M);
  });
}

// Sorts the calls of `TIDName` by calling function and by dimension. Each function in `Funcs` gets
// an entry even if it has no such call, so callers can look it up without a presence check.
DenseMap<Function *, TIDCallsPerDim>
getTIDCallsInFuncs(Module &M, StringRef TIDName, SetVector<Function *> &Funcs) {
  DenseMap<Function *, TIDCallsPerDim> calls;
  for (Function *F : Funcs)
    calls[F];
  Function *tid = M.getFunction(TIDName);
  if (!tid)
    return calls;
  for (User *user : tid->users()) {
    auto *call = dyn_cast<CallInst>(user);
    // The function also appears among a call's users when it is passed as an argument; comparing
    // the called operand keeps such calls out. The argument count is checked because operand 0 is
    // read below.
    if (!call || call->getCalledOperand() != tid || call->arg_size() == 0)
      continue;
    auto it = calls.find(call->getFunction());
    if (it == calls.end())
      continue;
    // A dimension that is not constant cannot be assigned to a slot. The unsigned comparison on
    // the wide integer also rejects -1 and values beyond 64 bits before getZExtValue is reached,
    // so the index is 0, 1 or 2.
    auto *dim = dyn_cast<ConstantInt>(call->getArgOperand(0));
    if (!dim || dim->getValue().uge(3))
      continue;
    it->second[dim->getZExtValue()].push_back(call);
  }
  return calls;
}

//===----------------------------------------------------------------------===//
// Call graph
//===----------------------------------------------------------------------===//

bool hasFunctionCallInCGNodeIf(CallGraphNode *Node,
                               function_ref<bool(const Function *)> Pred) {
  // Covers indirect callees as well as direct ones, and depth_first visits each node once, so
  // cycles end. `Node` itself does not count, even when it calls itself. The graph's node for
  // external callees has no function, so `Pred` must accept null.
  for (CallGraphNode *reached : depth_first(Node))
    if (reached != Node && Pred(reached->getFunction()))
      return true;
  return false;
}

// `Action` runs while the traversal is still going on, so it must not add or remove call graph
// edges. `Pred` can be given null and has to reject it unless `Action` can handle a null function.
void mapFunctionCallInCGNodeIf(CallGraphNode *Node,
                               function_ref<bool(const Function *)> Pred,
                               function_ref<void(Function *)> Action) {
  for (CallGraphNode *reached : depth_first(Node))
    if (reached != Node && Pred(reached->getFunction()))
      Action(reached->getFunction());
}

// Computes for each defined function its own size plus the largest total among its callees. The
// largest is used, not the sum, because calls made one after another reuse the same stack space:
// own size 32 with callees of 64 and 200 gives 232. Post order finishes callees before callers,
// except along cycles.
void calculateMemorySizeWithPostOrderTraversal(
    CallGraph &CG, DenseMap<Function *, size_t> &OwnSize,
    DenseMap<Function *, size_t> &TotalSize) {
  // Sizes come from the application's code: the sums saturate rather than
  // wrap to a small budget.
  SmallPtrSet<Function *, 16> adjusted;
  for (CallGraphNode *node : post_order(CG.getExternalCallingNode())) {
    Function *F = node->getFunction();
    if (!F || F->isDeclaration())
      continue;
    size_t largestCallee = 0;
    for (const CallGraphNode::CallRecord &edge : *node) {
      Function *callee = edge.second->getFunction();
      if (!callee || callee->isDeclaration())
        continue;
      // For a function of size 100 that calls itself, no total exists yet, so it is provisionally
      // 100 * 65535 = 6553500. Adding its own size at the end of the visit gives 6553600.
      bool recursive = isRecursiveCall(callee);
      size_t own = OwnSize.lookup(callee);
      auto it = TotalSize.find(callee);
      // In post order a callee without a total is one whose visit has not finished, which means
      // the edge closes a cycle. The provisional value stands in until that function's own visit
      // overwrites it.
      if (it == TotalSize.end()) {
        TotalSize[callee] =
            recursive ? SaturatingMultiply(own, RecursionSizeFactor) : own;
        // `adjusted` makes sure the recursion share is added once per callee. Without it, each
        // further caller of a recursive function would enlarge the total again.
        adjusted.insert(callee);
      } else if (adjusted.insert(callee).second && recursive) {
        it->second = SaturatingAdd(
            it->second, SaturatingMultiply(own, RecursionSizeFactor));
      }
      largestCallee = std::max(largestCallee, TotalSize[callee]);
    }
    TotalSize[F] = SaturatingAdd(largestCallee, OwnSize.lookup(F));
  }
}

//===----------------------------------------------------------------------===//
// Work-item id patching
//===----------------------------------------------------------------------===//

bool takesPointerCallForm(Function *F, const IndirectCallInfo &ICI,
                          const SetVector<Function *> &Kernels) {
  return !F->isDeclaration() && ICI.isIndirectlyCallable(F) && !Kernels.contains(F) &&
         !isGlobalCtorDtorOrCPPFunc(F);
}

// Runs in stages whose order matters: find the functions to patch, climb to their callers until a
// root is met, give each a copy with one more parameter, rebuild the calls, then retire the old
// functions. `NewArgOf` is filled with the new parameter of each re-signed function, keyed by the
// new function. Calls whose caller has no such parameter get their value from `ArgForCall`.
// Returns whether anything was rewritten.
bool patchNotInlinedTIDUserFunc(
    Module &M, IndirectCallInfo *ICI, IRBuilderBase &,
    const SetVector<Function *> &Roots,
    const SmallVector<Instruction *, 8> &TIDUses,
    DenseMap<Function *, Value *> &NewArgOf, PointerType *ArgTy,
    function_ref<Value *(CallInst *)> ArgForCall, bool PointerCallForm) {
  // A SetVector, because its order determines the order in which functions are created and should
  // not depend on pointer values.
  SetVector<Function *> toPatch;
  SmallVector<Function *, 16> workList;
  SmallPtrSet<Function *, 16> visited;
  SetVector<CallInst *> callSites;
  // Functions re-signed for the fixed form of calls through pointers.
  SmallPtrSet<Function *, 8> pointerCallable;

  for (Instruction *use : TIDUses)
    if (toPatch.insert(use->getFunction()))
      workList.push_back(use->getFunction());

  if (PointerCallForm && ICI) {
    SetVector<Function *> kernels = getAllKernels(M);
    for (Function &F : M) {
      // A declaration counts when it stands for the calls through a table.
      if (F.isDeclaration() ? !VectorizerUtils::isIndirectCallFunction(F.getName())
                            : !takesPointerCallForm(&F, *ICI, kernels))
        continue;
      if (!F.isDeclaration())
        pointerCallable.insert(&F);
      if (toPatch.insert(&F))
        workList.push_back(&F);
    }
    // A call through a pointer passes the caller's ids like a call of a
    // re-signed function; constructors and functions of other languages
    // pass no implicit values.
    for (Function &F : M)
      if (!isGlobalCtorDtorOrCPPFunc(&F))
        for (Instruction &I : instructions(F))
          if (auto *call = dyn_cast<CallInst>(&I); call && call->isIndirectCall() &&
                                                   !call->isInlineAsm()) {
            callSites.insert(call);
            // The caller has to receive the ids before it can pass them on, so it is patched as
            // well. A root keeps its signature and obtains the value through `ArgForCall`.
            if (!Roots.contains(&F) && toPatch.insert(&F))
              workList.push_back(&F);
          }
  }

  while (!workList.empty()) {
    Function *F = workList.pop_back_val();
    // Marks the function on its first visit, so recursion and call cycles do not keep the list
    // alive.
    if (!visited.insert(F).second)
      continue;
    SmallVector<CallInst *, 8> calls;
    // Only calls of F itself: a call that passes F as an argument calls
    // another function and keeps its arguments.
    for (Use &use : F->uses())
      if (auto *call = dyn_cast<CallInst>(use.getUser());
          call && call->isCallee(&use))
        calls.push_back(call);
    // Calls of F's type reach F only when its address may be taken.
    if (ICI && ICI->isIndirectlyCallable(F))
      for (CallBase *call : ICI->getIndirectCalls(F))
        if (auto *callInst = dyn_cast<CallInst>(call))
          calls.push_back(callInst);
    for (CallInst *call : calls) {
      callSites.insert(call);
      Function *caller = call->getFunction();
      // The climb ends at a root: the call is recorded for rewriting, but the root and its own
      // callers are left as they are.
      if (Roots.contains(caller))
        continue;
      toPatch.insert(caller);
      if (!visited.contains(caller))
        workList.push_back(caller);
    }
  }

  // Calls through a function table use one signature for all entries. Once one member is patched,
  // the remaining members, the functions standing for indirect calls and the calls of both have to
  // follow, or caller and callee would disagree on the number of arguments.
  if (any_of(toPatch, [](Function *F) {
        return F->hasFnAttribute(VectorFunctionPtrsAttr);
      })) {
    for (Function &G : M) {
      if (G.hasFnAttribute(VectorFunctionPtrsAttr)) {
        toPatch.insert(&G);
        if (ICI)
          for (CallBase *call : ICI->getIndirectCalls(&G))
            if (auto *callInst = dyn_cast<CallInst>(call))
              callSites.insert(callInst);
      }
      if (VectorizerUtils::isIndirectCallFunction(G.getName())) {
        toPatch.insert(&G);
        for (User *user : G.users())
          if (auto *call = dyn_cast<CallInst>(user))
            callSites.insert(call);
      }
    }
  }

  LLVMContext &ctx = M.getContext();
  AttributeSet noAlias =
      AttributeSet::get(ctx, {Attribute::get(ctx, Attribute::NoAlias)});
  const char *argName = LocalIdsArgName.data();
  DenseMap<Function *, Function *> oldToNew;
  for (Function *F : toPatch) {
    // The new parameter is appended last, so existing argument positions stay the same; the
    // argument is fetched below as arg_size() - 1 for that reason.
    Function *newF = AddMoreArgsToFunc(F, {ArgTy}, {argName}, {noAlias},
                                       PatchedSuffix);
    // Old functions remain in the module for now, since calls and address uses still refer to
    // them. The map drives both the rewriting of calls and the final replacement.
    oldToNew[F] = newF;
    if (pointerCallable.contains(F))
      newF->addFnAttr(PointerCallFormAttr);
    // A function that synchronises runs its own work-item loops: the
    // caller's ids mean nothing in it.
    if (!(pointerCallable.contains(F) && Roots.contains(F)))
      NewArgOf[newF] = newF->getArg(newF->arg_size() - 1);
  }

  for (CallInst *call : callSites) {
    // The call moved with its block: its function is already the re-signed
    // caller when the caller was patched.
    Function *caller = call->getFunction();
    // A caller that was re-signed forwards its own parameter. The lookup gives null for roots and
    // for functions that synchronise, and the value is then produced at the call.
    Value *arg = NewArgOf.lookup(caller);
    if (!arg)
      arg = ArgForCall(call);
    // With opaque pointers a call can name a function and still use another function type. Such a
    // call is extended according to its own type, like a call through a pointer, and not tied to
    // the new callee's signature.
    auto *callee = dyn_cast<Function>(call->getCalledOperand());
    Function *newCallee =
        callee && callee->getFunctionType() == call->getFunctionType()
            ? oldToNew.lookup(callee)
            : nullptr;
    CallInst *newCall = newCallee
                            ? AddMoreArgsToCall(call, {arg}, newCallee)
                            : addMoreArgsToIndirectCall(call, {arg});
    newCall->takeName(call);
    // The bookkeeping is updated before the old call is erased, so `ICI` is not left with a
    // pointer to a deleted instruction. The name is taken over before that point for the same
    // reason.
    if (ICI && call->isIndirectCall())
      ICI->replaceIndirectCall(call, newCall);
    call->eraseFromParent();
  }

  // Runs after the calls have been rebuilt, so what is left are mainly other uses, such as
  // addresses stored in constants. `ICI` is switched to the new function before the old one is
  // deleted.
  for (auto &[oldF, newF] : oldToNew) {
    if (ICI && ICI->isIndirectlyCallable(oldF))
      ICI->replaceIndirectlyCalledFunc(oldF, newF);
    // A copy of the user list, because replacing uses changes the list while it would be walked.
    SmallVector<User *, 8> users(oldF->users());
    replaceFunctionUses(oldF, newF, users, nullptr);
    // Uses the mapper cannot rewrite in place (constants shared with other
    // users) must not keep the erased function alive.
    if (!oldF->use_empty())
      oldF->replaceAllUsesWith(newF);
    oldF->eraseFromParent();
  }
  return !oldToNew.empty() || !callSites.empty();
}

//===----------------------------------------------------------------------===//
// Building calls
//===----------------------------------------------------------------------===//

bool isCalleeTypeOf(FunctionType *FT, Type *Ret, ArrayRef<Value *> Args) {
  // LLVM types are unique within a context, so comparing pointers is an exact type comparison. A
  // variadic function is refused even if its fixed parameters would fit.
  if (FT->getReturnType() != Ret || FT->isVarArg() ||
      FT->getNumParams() != Args.size())
    return false;
  for (size_t i = 0; i < Args.size(); ++i)
    if (FT->getParamType(i) != Args[i]->getType())
      return false;
  return true;
}

// Has three outcomes. A function of that name with the exact type is returned as it is. If the
// name belongs to something with another type, the existing symbol is called with the requested
// type, so no renamed second declaration appears. Otherwise the function is declared, and just
// then are the attributes applied; a null `DeclarationAttrs` means none.
FunctionCallee getOrInsertCallee(
    Module &M, StringRef Name, Type *Ret, ArrayRef<Value *> Args,
    function_ref<AttributeList(LLVMContext &)> DeclarationAttrs) {
  GlobalValue *existing = M.getNamedValue(Name);
  if (auto *F = dyn_cast_or_null<Function>(existing))
    if (isCalleeTypeOf(F->getFunctionType(), Ret, Args))
      return FunctionCallee(F->getFunctionType(), F);
  SmallVector<Type *, 8> types;
  for (Value *arg : Args)
    types.push_back(arg->getType());
  FunctionType *type = FunctionType::get(Ret, types, /*isVarArg=*/false);
  if (existing)
    return FunctionCallee(type, existing);
  return M.getOrInsertFunction(
      Name, type,
      DeclarationAttrs ? DeclarationAttrs(M.getContext()) : AttributeList());
}

// A function already in the module determines the call's type, so `Arg` has to match its
// parameter. A new declaration takes the type of `Arg` and returns the module's index type.
CallInst *createWIFunctionCall(Module *M, IRBuilderBase &Builder,
                               StringRef Name, Value *Arg,
                               StringRef ValueName) {
  Function *F = M->getFunction(Name);
  FunctionCallee callee;
  if (F) {
    callee = FunctionCallee(F);
  } else {
    FunctionType *type = FunctionType::get(LoopUtils::getIndTy(M),
                                           {Arg->getType()}, false);
    callee = M->getOrInsertFunction(Name, type);
    cast<Function>(callee.getCallee())->setDoesNotAccessMemory();
  }
  CallInst *call = Builder.CreateCall(callee, {Arg}, ValueName);
  // Set on the call as well, because a function that already existed may lack the attribute on its
  // declaration.
  call->setDoesNotAccessMemory();
  return call;
}

// Takes no arguments and is declared as a pure query returning i32, so repeated calls can be
// merged into one.
CallInst *createGetMaxSubGroupSizeCall(Instruction *Before,
                                       const Twine &ValueName) {
  IRBuilder<> builder(Before);
  return generateCall(Before->getModule(), mangledGetMaxSubGroupSize(), builder.getInt32Ty(), {},
                      builder, ValueName, pureQuery);
}

CallInst *createGetSubGroupLocalIdCall(Instruction *Before,
                                       const Twine &ValueName) {
  IRBuilder<> builder(Before);
  return generateCall(Before->getModule(), mangledGetSubGroupLocalId(), builder.getInt32Ty(), {},
                      builder, ValueName, pureQuery);
}

// The name has no type suffix because the signature is fixed: an i32 element count in, an i64
// length out. The string marker on the declaration tells the passes that look for it to treat the
// call as convergent.
CallInst *createGetSubGroupSliceLengthCall(unsigned TotalElementCount,
                                           Instruction *Before,
                                           const Twine &ValueName) {
  IRBuilder<> builder(Before);
  return generateCall(
      Before->getModule(), "get_sub_group_slice_length.",
      builder.getInt64Ty(), {builder.getInt32(TotalElementCount)}, builder,
      ValueName, convergentPureQuery);
}

// Yields the i64 id that the extract, insert and whole-matrix calls below take as their operand.
// The matrix and index types vary, so both go into the name; otherwise two matrix types would
// compete for one declaration. `R` and `C` are i32 constants and need no suffix.
CallInst *createGetSubGroupRowSliceIdCall(Value *Matrix, unsigned R,
                                          unsigned C, Value *Index,
                                          Instruction *Before,
                                          const Twine &ValueName) {
  IRBuilder<> builder(Before);
  std::string name = nameWithTypes("get_sub_group_rowslice_id.",
                                   {Matrix->getType(), Index->getType()});
  return generateCall(
      Before->getModule(), name, builder.getInt64Ty(),
      {Matrix, builder.getInt32(R), builder.getInt32(C), Index}, builder,
      ValueName, uniformCall);
}

// The element type shows up just in the return type, so the name has to carry it to keep, say, a
// float and an i8 variant apart.
CallInst *createSubGroupRowSliceExtractElementCall(Value *RowSliceId,
                                                   Type *ElemTy,
                                                   Instruction *Before,
                                                   const Twine &ValueName) {
  IRBuilder<> builder(Before);
  return generateCall(Before->getModule(),
                      nameWithTypes("sub_group_rowslice_extractelement.", ElemTy),
                      ElemTy, {RowSliceId}, builder, ValueName, callOnce);
}

// Returns void, and LLVM does not allow a void value to have a name, hence the empty one and no
// name parameter.
CallInst *createSubGroupRowSliceInsertElementCall(Value *RowSliceId,
                                                  Value *Elem,
                                                  Instruction *Before) {
  IRBuilder<> builder(Before);
  return generateCall(
      Before->getModule(),
      nameWithTypes("sub_group_rowslice_insertelement.", Elem->getType()),
      builder.getVoidTy(), {RowSliceId, Elem}, builder, "", callOnce);
}

// Returns a whole matrix for the given id. The matrix type is part of the name because the
// operand, an id, says nothing about it.
CallInst *createSubGroupInsertRowSliceToMatrixCall(Value *RowSliceId,
                                                   Type *MatrixTy,
                                                   Instruction *Before,
                                                   const Twine &ValueName) {
  IRBuilder<> builder(Before);
  return generateCall(
      Before->getModule(),
      nameWithTypes("sub_group_insert_rowslice_to_matrix.", MatrixTy), MatrixTy,
      {RowSliceId}, builder, ValueName, uniformCall);
}

// Chooses at run time between a fresh stack buffer and a slice of an existing one, without
// branching. With `cond` true and a size of 256, 256 bytes are allocated and their address is
// returned; with `cond` false the allocation has size 0 and the result is `base` + `Offset` bytes.
// The final select needs both pointers to be of the same type, so `base` must be in the alloca
// address space. `Align` must be a power of two.
Value *allocaArrayForLocalPrivateBuffer(IRBuilder<> &Builder,
                                        std::pair<Value *, Value *> BaseAndCond,
                                        const DataLayout &DL, Value *Size,
                                        unsigned Align, Value *Offset) {
  auto [base, cond] = BaseAndCond;
  Value *count =
      Builder.CreateSelect(cond, Size, Constant::getNullValue(Size->getType()));
  AllocaInst *alloca = Builder.CreateAlloca(
      Builder.getInt8Ty(), DL.getAllocaAddrSpace(), count);
  alloca->setAlignment(llvm::Align(Align));
  Value *address = Builder.CreateGEP(Builder.getInt8Ty(), base, Offset);
  return Builder.CreateSelect(cond, alloca, address);
}

// Rounds up to a multiple of `Align`, which must be a power of two for the mask to work. With
// `Align` 8, 13 becomes 13 + 7 = 20, and clearing the low three bits gives 16; 16 becomes 23 and
// then 16 again, so aligned values are unchanged.
Value *updateValueWithAlignment(Value *V, size_t Align, IRBuilder<> &Builder) {
  Type *type = V->getType();
  Value *bumped = Builder.CreateAdd(V, ConstantInt::get(type, Align - 1));
  return Builder.CreateAnd(bumped, ConstantInt::get(type, 0 - Align));
}

//===----------------------------------------------------------------------===//
// Type and module predicates
//===----------------------------------------------------------------------===//

bool isValidMatrixType(FixedVectorType *T) {
  // Element types outside this list, such as double and i64, make the vector invalid as a matrix,
  // whatever its length.
  Type *element = T->getElementType();
  return element->isHalfTy() || element->isBFloatTy() ||
         element->isFloatTy() || element->isIntegerTy(8) ||
         element->isIntegerTy(16) || element->isIntegerTy(32);
}

// Literal and unnamed structures are sorted out before the name is read, since asking a literal
// structure for its name is an error in LLVM. What remains must wrap exactly one fixed vector of a
// valid element type.
bool isJointMatrixStructType(Type *T) {
  auto *structType = dyn_cast<StructType>(T);
  if (!structType || structType->isLiteral() || !structType->hasName() ||
      structType->getNumElements() != 1 ||
      !structType->getName().contains("joint_matrix"))
    return false;
  auto *vector = dyn_cast<FixedVectorType>(structType->getElementType(0));
  return vector && isValidMatrixType(vector);
}

// isFast requires all fast-math flags, so a division with just some of them does not count. The
// opcode is tested first because isFast may be asked of floating-point operations but not of
// arbitrary instructions.
bool hasFDivWithFastFlag(Module *M) {
  for (Function &F : *M)
    for (Instruction &I : instructions(F))
      if (I.getOpcode() == Instruction::FDiv && I.isFast())
        return true;
  return false;
}

// The two patterns may share an underscore: "f_block_invoke_kernel" matches as well as
// "f_block_invoke_2_kernel".
bool isBlockInvocationKernel(const Function *F) {
  StringRef name = F->getName();
  return name.contains("_block_invoke_") && name.ends_with("_kernel");
}

// A missing attribute yields an empty string, so the answer is false unless the function states
// "true" explicitly.
bool hasUniformWorkGroupSize(const Function &F) {
  return F.getFnAttribute("uniform-work-group-size").getValueAsString() == "true";
}

// The lookup passes over globals with internal linkage, so the variable has to be visible outside
// the module to be found.
bool isModuleUsingAsan(const Module &M) {
  return M.getGlobalVariable("__AsanLaunchInfo") != nullptr;
}

// Maps a scalar or a vector of scalars to its LLVM type and returns null for everything else,
// including a null input, so callers have to check the result. A vector of four PRIMITIVE_UINT
// becomes <4 x i32>.
Type *getLLVMTypeFromReflectionType(
    LLVMContext &Ctx, const IntrusiveRefCntPtr<reflection::ParamType> &T) {
  if (!T)
    return nullptr;
  const reflection::ParamType *element = T.get();
  const auto *vector = dyn_cast<reflection::VectorType>(element);
  if (vector)
    element = vector->getElementType().get();
  // By kind, not by spelling: a structure named "point" is no integer.
  const auto *primitive = dyn_cast_or_null<reflection::PrimitiveType>(element);
  if (!primitive)
    return nullptr;
  Type *scalar = nullptr;
  // Signed and unsigned kinds share a case because LLVM integer types carry no sign; a caller that
  // needs signedness must take it from the reflection type.
  switch (primitive->getPrimitive()) {
  case reflection::PRIMITIVE_BOOL:
    scalar = Type::getInt1Ty(Ctx);
    break;
  case reflection::PRIMITIVE_CHAR:
  case reflection::PRIMITIVE_UCHAR:
    scalar = Type::getInt8Ty(Ctx);
    break;
  case reflection::PRIMITIVE_SHORT:
  case reflection::PRIMITIVE_USHORT:
    scalar = Type::getInt16Ty(Ctx);
    break;
  case reflection::PRIMITIVE_INT:
  case reflection::PRIMITIVE_UINT:
    scalar = Type::getInt32Ty(Ctx);
    break;
  case reflection::PRIMITIVE_LONG:
  case reflection::PRIMITIVE_ULONG:
    scalar = Type::getInt64Ty(Ctx);
    break;
  case reflection::PRIMITIVE_HALF:
    scalar = Type::getHalfTy(Ctx);
    break;
  case reflection::PRIMITIVE_FLOAT:
    scalar = Type::getFloatTy(Ctx);
    break;
  case reflection::PRIMITIVE_DOUBLE:
    scalar = Type::getDoubleTy(Ctx);
    break;
  default:
    return nullptr;
  }
  if (!vector)
    return scalar;
  // FixedVectorType requires at least one element. Testing before the cast also keeps a negative
  // length from turning into a huge unsigned one.
  if (vector->getLength() <= 0)
    return nullptr;
  return FixedVectorType::get(scalar, static_cast<unsigned>(vector->getLength()));
}

} // namespace CompilationUtils
} // namespace llvm
