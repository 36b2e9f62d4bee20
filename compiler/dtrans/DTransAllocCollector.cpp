//===- DTransAllocCollector.cpp - The program's own allocators ------------===//

#include "DTransAllocCollector.h"

#include "DTransTypes.h"
#include "DTransUtils.h"
#include "TypeMetadataReader.h"

#include "llvm/ADT/DenseSet.h"
#include "llvm/ADT/STLExtras.h"
#include "llvm/ADT/SmallPtrSet.h"
#include "llvm/Analysis/TargetLibraryInfo.h"
#include "llvm/IR/Constants.h"
#include "llvm/IR/Function.h"
#include "llvm/IR/Instructions.h"
#include "llvm/IR/IntrinsicInst.h"
#include "llvm/IR/Module.h"
#include "llvm/IR/Operator.h"

using namespace llvm;
using namespace llvm::dtransOP;

namespace {

bool isTypeI8Ptr(const DTransType *Ty) {
  auto *Pointer = dyn_cast_or_null<DTransPointerType>(Ty);
  if (!Pointer)
    return false;
  auto *Element = dyn_cast<DTransAtomicType>(Pointer->getPointerElementType());
  return Element && Element->getLLVMType()->isIntegerTy(8);
}

bool isPtrToStruct(const DTransType *Ty) {
  auto *Pointer = dyn_cast_or_null<DTransPointerType>(Ty);
  return Pointer && isa<DTransStructType>(Pointer->getPointerElementType());
}

bool isAtomicInteger(const DTransType *Ty) {
  auto *Atomic = dyn_cast_or_null<DTransAtomicType>(Ty);
  return Atomic && Atomic->getLLVMType()->isIntegerTy();
}

DTransFunctionType *functionTypeOf(TypeMetadataReader &Reader, const Function *F) {
  return dyn_cast_or_null<DTransFunctionType>(Reader.getDTransTypeFromMD(F));
}

/// The DTrans function type of the called function, or of the call itself
/// when the callee is not known.
DTransFunctionType *callSignature(TypeMetadataReader &Reader, const CallBase *Call) {
  // A known callee is final: if it has no function type in its metadata, the result is null and
  // the metadata of the call is not tried.
  if (const Function *Callee = dtrans::getCalledFunction(*Call))
    return functionTypeOf(Reader, Callee);
  return dyn_cast_or_null<DTransFunctionType>(Reader.getDTransTypeFromMD(Call));
}

bool isCallSignatureThisAndInt(TypeMetadataReader &Reader, const CallBase *Call) {
  // The argument count of the call is tested first because it needs no metadata; the signature
  // must then agree on two parameters.
  if (Call->arg_size() != 2)
    return false;
  DTransFunctionType *FT = callSignature(Reader, Call);
  return FT && FT->getNumArgs() == 2 && isPtrToStruct(FT->getArgType(0)) &&
         isAtomicInteger(FT->getArgType(1));
}

bool isCallSignatureThisAndInt8Ptr(TypeMetadataReader &Reader, const CallBase *Call) {
  if (Call->arg_size() != 2)
    return false;
  DTransFunctionType *FT = callSignature(Reader, Call);
  return FT && FT->getNumArgs() == 2 && isPtrToStruct(FT->getArgType(0)) &&
         isTypeI8Ptr(FT->getArgType(1));
}

/// S is derived from the size parameter A: A itself, a zero-to-one select
/// of A, or A through zext, sext and additions of a constant.
bool isDerivedFromSize(const Value *S, const Argument *A) {
  // Only an outermost select is accepted, in the form A == 0 ? 1 : A, which turns a request for
  // zero bytes into one byte. A select under a cast or an addition fails in the loop below.
  if (auto *Select = dyn_cast<SelectInst>(S)) {
    auto *Compare = dyn_cast<ICmpInst>(Select->getCondition());
    auto *One = dyn_cast<ConstantInt>(Select->getTrueValue());
    if (!Compare || !Compare->isEquality() || Compare->getPredicate() != CmpInst::ICMP_EQ ||
        !One || !One->isOne() || Select->getFalseValue() != A)
      return false;
    // The zero may stand on either side of the comparison.
    const Value *L = Compare->getOperand(0);
    const Value *R = Compare->getOperand(1);
    auto IsZero = [](const Value *V) {
      auto *C = dyn_cast<ConstantInt>(V);
      return C && C->isZero();
    };
    return (L == A && IsZero(R)) || (R == A && IsZero(L));
  }
  // Each round steps from a value to the operand it was made from. For add(zext(A), 8) the walk
  // goes to zext(A), then to A, and succeeds; a multiplication or a plain constant stops it with
  // false.
  while (S != A) {
    if (isa<ZExtInst>(S) || isa<SExtInst>(S)) {
      S = cast<Instruction>(S)->getOperand(0);
      continue;
    }
    auto *Add = dyn_cast<BinaryOperator>(S);
    if (!Add || Add->getOpcode() != Instruction::Add)
      return false;
    if (isa<ConstantInt>(Add->getOperand(1)))
      S = Add->getOperand(0);
    else if (isa<ConstantInt>(Add->getOperand(0)))
      S = Add->getOperand(1);
    else
      return false;
  }
  return true;
}

bool isAddOfConstant(const Value *V, uint64_t C, const Value *Other) {
  auto *Add = dyn_cast<BinaryOperator>(V);
  if (!Add || Add->getOpcode() != Instruction::Add)
    return false;
  // The constant may be either operand, and the other one must be exactly Other, with no cast
  // between. The constant is compared as unsigned, and getLimitedValue caps values too wide for 64
  // bits.
  for (unsigned I = 0; I != 2; ++I) {
    auto *K = dyn_cast<ConstantInt>(Add->getOperand(I));
    if (K && K->getValue().getLimitedValue() == C && Add->getOperand(1 - I) == Other)
      return true;
  }
  return false;
}

/// A two-operand i8 GEP of Base by the constant Index.
bool isByteGEP(const Value *V, const Value *Base, int64_t Index) {
  // A null Base accepts any pointer operand, for callers that do not know the base yet.
  auto *GEP = dyn_cast<GetElementPtrInst>(V);
  if (!GEP || GEP->getNumOperands() != 2 || !GEP->getSourceElementType()->isIntegerTy(8) ||
      (Base && GEP->getPointerOperand() != Base))
    return false;
  auto *C = dyn_cast<ConstantInt>(GEP->getOperand(1));
  // The width test comes first because getSExtValue asserts on values that need more than 64 bits.
  return C && C->getBitWidth() <= 64 && C->getSExtValue() == Index;
}

const Value *stripBitCast(const Value *V) {
  // Only one cast is removed, whether it is an instruction or a constant expression.
  if (auto *Cast = dyn_cast<BitCastOperator>(V))
    return Cast->getOperand(0);
  return V;
}

} // namespace

const Function *DTransAllocCollector::calledUserFunction(const CallBase *Call) const {
  return dtrans::getCalledFunction(*Call);
}

DTransAllocCollector::AllocStatus DTransAllocCollector::getAllocStatus(const Function *F) const {
  // An indirect call may hand in a null F. The keys are functions that contain calls or uses, so
  // null is not found and reads as NotUserAlloc.
  auto It = Table.find(F);
  return It == Table.end() ? NotUserAlloc : It->second;
}

dtrans::AllocKind DTransAllocCollector::getAllocFnKind(const CallBase *Call,
                                                       const TargetLibraryInfo &TLI) const {
  // Library allocators take precedence; the table is asked only about calls that dtrans does not
  // recognise. The answer for user functions therefore depends on what populateAllocDeallocTable
  // has recorded so far.
  dtrans::AllocKind Kind = dtrans::getAllocFnKind(Call, TLI);
  if (Kind != dtrans::NotAllocation)
    return Kind;
  switch (getAllocStatus(calledUserFunction(Call))) {
  case MallocLike:
    return dtrans::UserAlloc;
  case MallocWithStoredMMPtr:
    return dtrans::UserAllocMemManager;
  case MallocThisSize:
    return dtrans::UserAllocThisSize;
  // Free-side statuses land here as well, so a call to a recorded free function is not an
  // allocation.
  default:
    return dtrans::NotAllocation;
  }
}

dtrans::FreeKind DTransAllocCollector::getFreeFnKind(const CallBase *Call,
                                                     const TargetLibraryInfo &TLI) const {
  // As on the allocation side, library functions are settled before the table is read.
  if (dtrans::isFreeFn(Call, TLI))
    return dtrans::isDeleteFn(Call, TLI) ? dtrans::Delete : dtrans::Free;
  switch (getAllocStatus(calledUserFunction(Call))) {
  case FreeLike:
    return dtrans::UserFree;
  case FreeWithStoredMMPtr:
    return dtrans::UserFreeMemManager;
  case FreeThisPtr:
    return dtrans::UserFreeThisPtr;
  default:
    return dtrans::NotFree;
  }
}

bool DTransAllocCollector::isDummyFuncWithThisAndIntArgs(const CallBase *Call,
                                                         const TargetLibraryInfo &TLI,
                                                         TypeMetadataReader &Reader) {
  return dtrans::isDummyFuncWithUnreachable(Call, TLI) && isCallSignatureThisAndInt(Reader, Call);
}

bool DTransAllocCollector::isUserAllocOrDummyFunc(const CallBase *Call) const {
  const TargetLibraryInfo &TLI = GetTLI(*Call->getFunction());
  // A dummy function qualifies by its behaviour and signature alone, without a table entry; any
  // other callee must be recorded as MallocThisSize.
  if (dtrans::isDummyFuncWithUnreachable(Call, TLI) && isCallSignatureThisAndInt(Reader, Call))
    return true;
  return getAllocFnKind(Call, TLI) == dtrans::UserAllocThisSize;
}

bool DTransAllocCollector::isUserFreeOrDummyFunc(const CallBase *Call) const {
  const TargetLibraryInfo &TLI = GetTLI(*Call->getFunction());
  // This differs from the allocation side in the second parameter, which must be an i8 pointer,
  // the block to free, instead of an integer.
  if (dtrans::isDummyFuncWithUnreachable(Call, TLI) &&
      isCallSignatureThisAndInt8Ptr(Reader, Call))
    return true;
  return getFreeFnKind(Call, TLI) == dtrans::UserFreeThisPtr;
}

// Fills the table in two passes. The first looks at the callers of library allocation and free
// functions and records those that simply wrap them. The second looks at the users of the recorded
// functions for wrappers that keep a memory manager pointer in front of the block. The second pass
// reads the table through isUserAllocOrDummyFunc and isUserFreeOrDummyFunc, so it must run after
// the first.
void DTransAllocCollector::populateAllocDeallocTable(const Module &M) {
  SmallPtrSet<const Function *, 16> FreeSideSeen;
  SmallPtrSet<const Function *, 16> MallocSideSeen;
  SmallVector<const CallBase *, 8> Calls;
  for (const Function &F : M) {
    // The first call alone tells whether F allocates or frees: the others
    // are gathered only then, so that the calls of every other function
    // are not walked.
    auto Users = F.users();
    auto FirstCall = find_if(Users, [](const User *U) { return isa<CallBase>(U); });
    if (FirstCall == Users.end())
      continue;
    // The library info is taken for the function that contains the call, not for F.
    const auto *First = cast<CallBase>(*FirstCall);
    const TargetLibraryInfo &TLI = GetTLI(*First->getFunction());
    const bool IsFree = dtrans::isFreeFn(First, TLI);
    if (!IsFree) {
      dtrans::AllocKind Kind = dtrans::getAllocFnKind(First, TLI);
      if (Kind != dtrans::Malloc && Kind != dtrans::NewLike)
        continue;
    }
    Calls.clear();
    for (const User *U : make_range(FirstCall, Users.end()))
      if (auto *Call = dyn_cast<CallBase>(U))
        Calls.push_back(Call);
    for (const CallBase *Call : Calls) {
      const Function *Caller = Call->getFunction();
      // A caller with several such calls is analysed once per side. The sets are separate, so a
      // function that both allocates and frees is still examined for each role.
      if (!(IsFree ? FreeSideSeen : MallocSideSeen).insert(Caller).second)
        continue;
      AllocStatus Status = IsFree ? analyzeForFreeStatus(Caller) : analyzeForMallocStatus(Caller);
      // A failed analysis leaves no entry, which getAllocStatus reports as NotUserAlloc.
      if (Status != NotUserAlloc)
        Table[Caller] = Status;
    }
  }

  // Wrappers around the recorded functions that go through a memory
  // manager. Notes are merged afterwards; a recorded function keeps its
  // status.
  FreeSideSeen.clear();
  // The sets start afresh because this pass applies other tests: a function refused above can
  // still be a manager wrapper.
  MallocSideSeen.clear();
  // Results are held back because inserting into the table while looping over it could invalidate
  // the loop. It also keeps the table fixed while the wrapper tests read it, so one wrapper found
  // here does not influence the next.
  MapVector<const Function *, AllocStatus> Notes;
  for (const auto &[G, Status] : Table) {
    const bool MallocSide = Status == MallocLike || Status == MallocWithStoredMMPtr ||
                            Status == MallocThisSize;
    // Any instruction that uses G makes its function a candidate, not only a call to G; the shape
    // tests below decide.
    for (const User *U : G->users()) {
      auto *I = dyn_cast<Instruction>(U);
      if (!I)
        continue;
      const Function *H = I->getFunction();
      if (!(MallocSide ? MallocSideSeen : FreeSideSeen).insert(H).second)
        continue;
      if (MallocSide ? isMallocWithStoredMMPtr(H) : isFreeWithStoredMMPtr(H))
        Notes.insert({H, MallocSide ? MallocWithStoredMMPtr : FreeWithStoredMMPtr});
    }
  }
  for (const auto &[H, Status] : Notes)
    Table.insert({H, Status});
}

// Accepts f(size) and f(this, size) when what they return is null or a fresh library allocation
// whose size comes from the size parameter. The parameters choose the candidate status, the return
// values are then collected and checked, and a single mismatch rejects the function.
DTransAllocCollector::AllocStatus
DTransAllocCollector::analyzeForMallocStatus(const Function *F) const {
  if (F->isDeclaration() || F->isVarArg())
    return NotUserAlloc;
  DTransFunctionType *FT = functionTypeOf(Reader, F);
  // The DTrans and IR parameter counts must agree, or the indexes used below would pair up
  // different parameters.
  if (!FT || FT->isVarArg() || !isTypeI8Ptr(FT->getReturnType()) ||
      FT->getNumArgs() != F->arg_size())
    return NotUserAlloc;
  AllocStatus Candidate = NotUserAlloc;
  const Argument *SizeArg = nullptr;
  // The two shapes are told apart by parameter count. In the two-parameter form the object pointer
  // must be unused, so the allocation cannot depend on the object.
  if (F->arg_size() == 1 && F->getArg(0)->getType()->isIntegerTy()) {
    Candidate = MallocLike;
    SizeArg = F->getArg(0);
  } else if (F->arg_size() == 2 && isPtrToStruct(FT->getArgType(0)) &&
             F->getArg(0)->use_empty() && isAtomicInteger(FT->getArgType(1)) &&
             F->getArg(1)->getType()->isIntegerTy()) {
    Candidate = MallocThisSize;
    SizeArg = F->getArg(1);
  } else {
    return NotUserAlloc;
  }

  const TargetLibraryInfo &TLI = GetTLI(*F);
  SmallVector<const Value *, 4> SizeValues;
  bool Qualified = false;
  for (const BasicBlock &B : *F) {
    auto *Ret = dyn_cast<ReturnInst>(B.getTerminator());
    // Blocks that end without returning a value, such as those ending in unreachable, put no
    // condition on the result.
    if (!Ret || !Ret->getReturnValue())
      continue;
    SmallVector<const Value *, 4> Returned;
    const Value *V = Ret->getReturnValue();
    // One level of phi or select is opened, so that "p ? p : null" style returns are checked value
    // by value. A phi nested in another is neither a call nor a GEP and is rejected below.
    if (auto *Phi = dyn_cast<PHINode>(V))
      Returned.append(Phi->op_begin(), Phi->op_end());
    else if (auto *Select = dyn_cast<SelectInst>(V))
      Returned.append({Select->getTrueValue(), Select->getFalseValue()});
    else
      Returned.push_back(V);
    for (const Value *R : Returned) {
      // A null return is taken as the failure path. It does not count as an allocation, so a
      // function returning nothing but null stays unqualified.
      if (isa<ConstantPointerNull>(R))
        continue;
      const CallBase *Allocation = dyn_cast<CallBase>(R);
      dtrans::AllocKind Kind = dtrans::NotAllocation;
      if (Allocation) {
        Kind = getAllocFnKind(Allocation, TLI);
      } else if (auto *GEP = dyn_cast<GetElementPtrInst>(R)) {
        // A returned GEP may point into an allocation; the helper then supplies the underlying
        // call and its kind.
        CallBase *Base = nullptr;
        if (!dtrans::analyzeGEPAsAllocationResult(const_cast<GetElementPtrInst *>(GEP), TLI,
                                                  &Base, &Kind))
          return NotUserAlloc;
        Allocation = Base;
      }
      // Only library malloc and new kinds pass. A wrapper around an already recorded user
      // allocator has a user kind and is refused here.
      if (!Allocation || (Kind != dtrans::Malloc && Kind != dtrans::NewLike))
        return NotUserAlloc;
      unsigned Size = dtrans::NoArgument;
      unsigned Count = dtrans::NoArgument;
      dtrans::getAllocSizeArgs(Kind, Allocation, Size, Count, TLI);
      // The index must name a real argument before getArgOperand uses it.
      if (Size == dtrans::NoArgument || Size >= Allocation->arg_size())
        return NotUserAlloc;
      SizeValues.push_back(Allocation->getArgOperand(Size));
      Qualified = true;
    }
  }
  if (!Qualified)
    return NotUserAlloc;
  // Every collected size must qualify. If one path returns malloc(n + 16) and another malloc(64),
  // the first leads back to n but the constant 64 does not, and the function is rejected.
  for (const Value *S : SizeValues)
    if (!isDerivedFromSize(S, SizeArg))
      return NotUserAlloc;
  return Candidate;
}

// Accepts f(ptr) and f(this, ptr) when the pointer, or a pointer loaded through it, reaches a call
// that frees. The uses of the parameter are followed forward with a work list, and the first such
// call settles the result.
DTransAllocCollector::AllocStatus
DTransAllocCollector::analyzeForFreeStatus(const Function *F) const {
  if (F->isDeclaration() || F->isVarArg() || F->arg_size() == 0)
    return NotUserAlloc;
  DTransFunctionType *FT = functionTypeOf(Reader, F);
  Type *RetTy = F->getReturnType();
  if (!FT || FT->getNumArgs() != F->arg_size() || !(RetTy->isPointerTy() || RetTy->isVoidTy()))
    return NotUserAlloc;
  AllocStatus Candidate = NotUserAlloc;
  const Argument *Pointer = nullptr;
  // As with allocators, the object pointer of the two-parameter form must be unused.
  if (F->arg_size() == 2 && F->getArg(0)->use_empty() && isPtrToStruct(FT->getArgType(0)) &&
      isTypeI8Ptr(FT->getArgType(1))) {
    Candidate = FreeThisPtr;
    Pointer = F->getArg(1);
  } else if (F->arg_size() == 1 && isTypeI8Ptr(FT->getArgType(0))) {
    Candidate = FreeLike;
    Pointer = F->getArg(0);
  } else {
    return NotUserAlloc;
  }
  // A pointer return type is tolerated only if each return gives the constant null, so no block is
  // handed back to the caller.
  if (RetTy->isPointerTy()) {
    for (const BasicBlock &B : *F)
      if (auto *Ret = dyn_cast<ReturnInst>(B.getTerminator()))
        if (!isa_and_nonnull<ConstantPointerNull>(Ret->getReturnValue()))
          return NotUserAlloc;
  }

  const TargetLibraryInfo &TLI = GetTLI(*F);
  // A value reached from the pointer, with what its path has gone through: a negative offset, a
  // load, or both. The flags belong to the path, so separate branches of the walk do not affect
  // each other.
  struct Step {
    const Value *V;
    bool AfterOffset;
    bool AfterLoad;
  };
  SmallVector<Step, 8> Work{{Pointer, false, false}};
  // A value is queued once, with the flags of the path that reached it first.
  DenseSet<const Value *> Seen{Pointer};
  while (!Work.empty()) {
    Step S = Work.pop_back_val();
    for (const User *U : S.V->users()) {
      if (auto *Call = dyn_cast<CallBase>(U)) {
        // This also consults the table, so a call to a free function recorded earlier counts like
        // a library free.
        if (getFreeFnKind(Call, TLI) != dtrans::NotFree)
          return Candidate;
        continue;
      }
      Step Next = S;
      // A bitcast changes neither flag; it is simply followed.
      if (isa<BitCastInst>(U)) {
      } else if (isa<LoadInst>(U)) {
        // One load may be passed. A second on the same path rejects the whole function rather than
        // just dropping that path.
        if (S.AfterLoad)
          return NotUserAlloc;
        Next.AfterLoad = true;
      } else if (auto *GEP = dyn_cast<GetElementPtrInst>(U)) {
        auto *Index = GEP->getNumOperands() == 2 ? dyn_cast<ConstantInt>(GEP->getOperand(1))
                                                 : nullptr;
        // The only offset allowed is a single constant step backwards over pointer-sized slots,
        // before any load. For a block whose real start is stored just before it, the walk goes
        // from p to the GEP at index -1 (AfterOffset), to the load from it (AfterLoad), to the
        // free call, and returns Candidate.
        if (S.AfterOffset || S.AfterLoad || !Index ||
            !GEP->getSourceElementType()->isPointerTy() || Index->getBitWidth() > 64 ||
            Index->getSExtValue() >= 0)
          return NotUserAlloc;
        Next.AfterOffset = true;
      } else {
        // Other users, such as null comparisons and stores, are neither followed nor held against
        // the function.
        continue;
      }
      Next.V = U;
      if (Seen.insert(U).second)
        Work.push_back(Next);
    }
  }
  // The walk ran out without meeting a free.
  return NotUserAlloc;
}

// Matches f(size, manager) that asks the manager for size + 8 bytes, stores the manager at the
// start of the block and returns the address 8 bytes in. For a size of 24 it requests 32 bytes,
// keeps the manager in bytes 0 to 7 and returns offset 8. isFreeWithStoredMMPtr matches the
// reverse.
bool DTransAllocCollector::isMallocWithStoredMMPtr(const Function *F) const {
  // Counting the blocks would walk all of a large function's: only up to
  // one past the limit is counted, after the cheaper tests.
  if (F->isDeclaration() || F->isVarArg() || F->arg_size() != 2 ||
      !F->getArg(0)->getType()->isIntegerTy() || !hasNItemsOrLess(*F, 5))
    return false;
  DTransFunctionType *FT = functionTypeOf(Reader, F);
  if (!FT || FT->getNumArgs() != 2 || !isTypeI8Ptr(FT->getReturnType()) ||
      !isPtrToStruct(FT->getArgType(1)))
    return false;
  const Value *Size = F->getArg(0);
  const Value *Manager = F->getArg(1);
  const ReturnInst *Ret = nullptr;
  for (const BasicBlock &B : *F)
    if (auto *R = dyn_cast<ReturnInst>(B.getTerminator())) {
      // A second return is refused, so the one value checked below is all the function can return.
      if (Ret)
        return false;
      Ret = R;
    }
  if (!Ret || !Ret->getReturnValue() || !isByteGEP(Ret->getReturnValue(), nullptr, 8))
    return false;
  // X is the start of the whole block, before the 8 bytes are skipped. The cast holds because
  // isByteGEP has just matched a GEP.
  const Value *X = cast<GetElementPtrInst>(Ret->getReturnValue())->getPointerOperand();
  auto IsManagerAllocation = [&](const Value *V) {
    auto *Call = dyn_cast<CallBase>(V);
    // The manager must be the object the call is made on and the size exactly the parameter plus
    // 8; a rounded or widened size does not match.
    return Call && Call->arg_size() == 2 && Call->getArgOperand(0) == Manager &&
           isAddOfConstant(Call->getArgOperand(1), 8, Size) && isUserAllocOrDummyFunc(Call);
  };
  unsigned N = 1;
  if (auto *Phi = dyn_cast<PHINode>(X)) {
    // The block may come from several alternative calls joined by a phi, each of which must be a
    // manager allocation. N then sets how many calls the body may contain.
    N = Phi->getNumIncomingValues();
    if (!all_of(Phi->incoming_values(), [&](const Use &U) { return IsManagerAllocation(U); }))
      return false;
  } else if (!IsManagerAllocation(X)) {
    return false;
  }
  unsigned Calls = 0;
  bool SawStore = false;
  for (const BasicBlock &B : *F)
    for (const Instruction &I : B) {
      if (isa<CallInst>(I) || isa<InvokeInst>(I)) {
        // Debug and type-test intrinsics do no work of their own here and must not use up the call
        // limit.
        if (isa<DbgInfoIntrinsic>(I) || dtrans::isTypeTestRelatedIntrinsic(&I))
          continue;
        // X already accounts for the allowed calls: with a single allocation, N is 1 and any
        // second call rejects the function.
        if (++Calls > N)
          return false;
      } else if (auto *Store = dyn_cast<StoreInst>(&I)) {
        // Exactly one store is permitted, the manager into the first bytes of the block. Any other
        // store would be an effect the status does not describe.
        if (SawStore || Store->getValueOperand() != Manager ||
            stripBitCast(Store->getPointerOperand()) != X)
          return false;
        SawStore = true;
      }
    }
  // Without the store, the matching free function would have no manager to load.
  return SawStore && Calls > 0;
}

// Matches f(ptr) with an optional structure pointer, where ptr - 8 is the start of the block, the
// manager is loaded from there, and the manager is asked to free that address. The test works
// backwards from the single return block: each way into it must be a null check or come from such
// a free.
bool DTransAllocCollector::isFreeWithStoredMMPtr(const Function *F) const {
  if (F->isDeclaration() || F->isVarArg() || F->arg_size() < 1 || F->arg_size() > 2 ||
      !F->getReturnType()->isVoidTy() || !hasNItemsOrLess(*F, 7))
    return false;
  DTransFunctionType *FT = functionTypeOf(Reader, F);
  if (!FT || FT->getNumArgs() != F->arg_size() || !isTypeI8Ptr(FT->getArgType(0)) ||
      (F->arg_size() == 2 && !isPtrToStruct(FT->getArgType(1))))
    return false;
  const Value *Pointer = F->getArg(0);
  const BasicBlock *RetBlock = nullptr;
  for (const BasicBlock &B : *F)
    if (isa<ReturnInst>(B.getTerminator())) {
      // With one return block, its predecessors cover all the normal ways out.
      if (RetBlock)
        return false;
      RetBlock = &B;
    }
  if (!RetBlock)
    return false;

  auto IsManagerFree = [&](const Instruction *I) {
    auto *Call = dyn_cast_or_null<CallBase>(I);
    if (!Call || Call->arg_size() != 2)
      return false;
    const Value *Q = Call->getArgOperand(1);
    // The step of -8 undoes the +8 of isMallocWithStoredMMPtr: a pointer at offset 8 leads back to
    // offset 0.
    if (!isByteGEP(Q, Pointer, -8))
      return false;
    auto *Load = dyn_cast<LoadInst>(Call->getArgOperand(0));
    // The manager must be loaded from the very address being freed, which ties the call to the
    // block's own header.
    return Load && Load->getType()->isPointerTy() &&
           stripBitCast(Load->getPointerOperand()) == Q && isUserFreeOrDummyFunc(Call);
  };
  auto IsNullExit = [&](const BasicBlock *P) {
    // Two instructions leave room for just the comparison and the terminator, so the block does
    // nothing besides testing the pointer against null.
    if (P->size() != 2)
      return false;
    auto *Compare = dyn_cast<ICmpInst>(&P->front());
    if (!Compare || !Compare->isEquality())
      return false;
    const Value *L = Compare->getOperand(0);
    const Value *R = Compare->getOperand(1);
    return (L == Pointer && isa<ConstantPointerNull>(R)) ||
           (R == Pointer && isa<ConstantPointerNull>(L));
  };
  // The free must be alone in its block, as an invoke or as a call followed by an unconditional
  // branch. The size limits leave no room for the GEP and the load, which therefore sit in other
  // blocks.
  auto IsFreeBlock = [&](const BasicBlock *B) {
    const Instruction *T = B->getTerminator();
    if (isa<InvokeInst>(T))
      return B->size() == 1 && IsManagerFree(T);
    auto *Branch = dyn_cast<BranchInst>(T);
    return Branch && Branch->isUnconditional() && B->size() == 2 && IsManagerFree(&B->front());
  };
  // The users of a block include the terminators that jump to it, so this visits the predecessors
  // of the return block; other users are skipped.
  for (const User *U : RetBlock->users()) {
    auto *Term = dyn_cast<Instruction>(U);
    if (!Term || !Term->isTerminator())
      continue;
    const BasicBlock *P = Term->getParent();
    if (IsNullExit(P))
      continue;
    const BasicBlock *B = P;
    SmallPtrSet<const BasicBlock *, 8> Walked;
    // Steps back over blocks that hold nothing but a jump, as long as there is a single
    // predecessor. Walked stops the loop if such blocks form a cycle.
    while (B->size() == 1 && isa<BranchInst>(B->front()) &&
           cast<BranchInst>(B->front()).isUnconditional() && B->getSinglePredecessor() &&
           Walked.insert(B).second)
      B = B->getSinglePredecessor();
    // An invoke ends its block, so a free made that way is found directly at the terminator.
    if (isa<InvokeInst>(B->getTerminator()) && IsManagerFree(B->getTerminator()))
      continue;
    // Otherwise B is judged by what leads into it: one predecessor that is not a free block
    // rejects the function.
    for (const BasicBlock *Pred : predecessors(B))
      if (!IsFreeBlock(Pred))
        return false;
  }
  return true;
}
