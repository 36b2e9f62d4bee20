//===- AndersensConstraints.cpp - Objects, globals and instructions -------===//
//
// Numbers the nodes and turns globals, initialisers and instructions into
// constraints. Field-insensitive: an element address is a copy of its base,
// and values of aggregate or vector type point anywhere. Where a rule models
// a value as "anywhere" although pointers flowed into it, those pointers are
// recorded so that the escape analysis lets their pointees escape; memory
// read as something other than a pointer is recorded the same way.
//
//===----------------------------------------------------------------------===//

#include "AndersensAA.h"

#include "AndersensOptions.h"
#include "AndersensSupport.h"
#include "ZemyxIntrinsicNames.h"

#include "llvm/Analysis/TargetLibraryInfo.h"
#include "llvm/IR/Constants.h"
#include "llvm/IR/InlineAsm.h"
#include "llvm/IR/InstIterator.h"
#include "llvm/IR/Instructions.h"
#include "llvm/IR/IntrinsicInst.h"
#include "llvm/IR/Module.h"
#include "llvm/Support/raw_ostream.h"

using namespace llvm;
using namespace llvm::andersens;

namespace {

using Constraint = AndersensAAResult::Constraint;

/// Calls of these (of the callee's own type) are address computations on
/// their base argument: the fake load returns argument 0, the exact
/// subscript an element address of argument 3.
bool isAddressIntrinsic(const CallBase &CB, unsigned &BaseOperand) {
  // BaseOperand may already be written when the answer is false, so it has a meaning only after
  // true.
  const Function *F = CB.getCalledFunction();
  if (!F || F->getFunctionType() != CB.getFunctionType())
    return false;
  switch (getZemyxIntrinsic(F->getName())) {
  case ZemyxIntrinsic::FakeLoad:
    BaseOperand = 0;
    break;
  case ZemyxIntrinsic::Subscript:
    BaseOperand = 3;
    break;
  default:
    return false;
  }
  // A declaration of another shape is an ordinary call.
  return CB.arg_size() > BaseOperand && CB.getArgOperand(BaseOperand)->getType()->isPointerTy();
}

// Casts and aliases are not looked through, so only a plain call with the matching signature
// receives an object node of its own.
bool isDirectAllocationCall(const CallBase &CB) {
  const auto *F = dyn_cast<Function>(CB.getCalledOperand());
  return F && F->getFunctionType() == CB.getFunctionType() &&
         isAllocationFunctionName(F->getName());
}

/// A defined function of one block: a call passing exactly the function's
/// formals, in order, to a function of the call's type, then a return of
/// its result (debug instructions aside). Returns the callee.
const Function *getForwardedFunction(const Function &F) {
  // The loop below is a small state machine: the first real instruction must be the call, the
  // second the return, and a third one fails. A function returning void fails too, because its
  // return has no value to equal the call.
  if (F.isDeclaration() || F.size() != 1)
    return nullptr;
  const CallBase *Call = nullptr;
  const ReturnInst *Ret = nullptr;
  for (const Instruction &I : F.front()) {
    if (isa<DbgInfoIntrinsic>(I))
      continue;
    if (!Call) {
      Call = dyn_cast<CallBase>(&I);
      if (!Call)
        return nullptr;
      continue;
    }
    if (Ret)
      return nullptr;
    Ret = dyn_cast<ReturnInst>(&I);
    if (!Ret)
      return nullptr;
  }
  if (!Call || !Ret || Ret->getReturnValue() != Call)
    return nullptr;
  const auto *Callee = dyn_cast<Function>(Call->getCalledOperand());
  if (!Callee || Callee->getFunctionType() != Call->getFunctionType() ||
      Call->arg_size() != F.arg_size())
    return nullptr;
  for (unsigned I = 0, E = F.arg_size(); I != E; ++I)
    if (Call->getArgOperand(I) != F.getArg(I))
      return nullptr;
  return Callee;
}

// Instructions in different blocks give false, so the order is claimed only where it can be read
// off directly.
bool comesBefore(const Instruction *A, const Instruction *B) {
  return A->getParent() == B->getParent() && A->comesBefore(B);
}

} // namespace

//===----------------------------------------------------------------------===//
// Variadic vsprintf wrappers.
//===----------------------------------------------------------------------===//

bool AndersensAAResult::isVarArgAddress(Value *P, Instruction *C, Value *GEP,
                                        SmallPtrSetImpl<const Value *> &Visited) {
  // Proves that the list at P is a local variable used for nothing but one start, one end, the
  // call C, and lifetime or debug markers. It walks all users of the alloca, following bitcasts
  // and the given element address, and a single use of another kind fails the whole proof. Visited
  // collects the accepted instructions and may be partly filled when the answer is false.
  if (!isa<AllocaInst>(P))
    return false;
  const IntrinsicInst *Start = nullptr;
  const IntrinsicInst *End = nullptr;
  SmallVector<Value *, 8> Work{P};
  SmallPtrSet<const Value *, 8> Walked;
  while (!Work.empty()) {
    Value *V = Work.pop_back_val();
    // Keeps an address reached by two routes from being walked twice, which would otherwise count
    // its start or end marker as a second one.
    if (!Walked.insert(V).second)
      continue;
    for (User *U : V->users()) {
      auto *I = dyn_cast<Instruction>(U);
      if (!I)
        return false;
      if (I == C || isa<DbgInfoIntrinsic>(I)) {
        Visited.insert(I);
        continue;
      }
      if (auto *II = dyn_cast<IntrinsicInst>(I)) {
        switch (II->getIntrinsicID()) {
        case Intrinsic::lifetime_start:
        case Intrinsic::lifetime_end:
          Visited.insert(I);
          continue;
        case Intrinsic::vastart:
          if (Start)
            return false;
          Start = II;
          Visited.insert(I);
          continue;
        case Intrinsic::vaend:
          if (End)
            return false;
          End = II;
          Visited.insert(I);
          continue;
        default:
          return false;
        }
      }
      if (isa<BitCastInst>(I) || I == GEP) {
        Visited.insert(I);
        Work.push_back(I);
        continue;
      }
      return false;
    }
  }
  // The call must lie between start and end in the same block; only there is the list known to
  // hold this function's variadic arguments.
  if (!Start || !End || !comesBefore(Start, C) || !comesBefore(C, End))
    return false;
  Visited.insert(P);
  return true;
}

// Recognises a one-block function such as w(fmt, ...) that passes its format on in vsprintf(buf,
// fmt, list). Calls to it are later modelled as having no effect on pointers, so each test here
// must hold before a function may count as a wrapper.
bool AndersensAAResult::isVarArgPrintfWrapper(Function &F) {
  if (F.isDeclaration() || F.size() != 1 || !F.isVarArg() || F.arg_size() != 1)
    return false;
  Argument *A = F.getArg(0);
  // With a single use, the format can go nowhere but into the call examined next.
  if (!A->hasOneUse())
    return false;
  auto *C = dyn_cast<CallBase>(A->user_back());
  if (!C || C->arg_size() != 3 || C->getArgOperand(1) != A)
    return false;
  const auto *G = dyn_cast<Function>(C->getCalledOperand());
  if (!G || G->getFunctionType() != C->getFunctionType())
    return false;
  // Looks through one level of pure forwarding, so a thin function that merely hands its arguments
  // to vsprintf is accepted as well.
  if (const Function *Forwarded = getForwardedFunction(*G))
    G = Forwarded;
  LibFunc Func;
  const TargetLibraryInfo &TLI = GetTLI(F);
  if (!TLI.getLibFunc(*G, Func) || Func != LibFunc_vsprintf || !TLI.has(Func))
    return false;
  // All-zero indices keep the address at the start of the list variable, so the pointer operand
  // below is the list itself.
  auto *GEP = dyn_cast<GetElementPtrInst>(C->getArgOperand(2));
  if (!GEP || !GEP->hasAllZeroIndices())
    return false;
  SmallPtrSet<const Value *, 8> Visited;
  return isVarArgAddress(GEP->getPointerOperand(), C, GEP, Visited);
}

//===----------------------------------------------------------------------===//
// Object identification.
//===----------------------------------------------------------------------===//

void AndersensAAResult::IdentifyObjects(Module &M) {
  // Numbers are given out in one sweep, and the node vector is sized only at the end. Each global
  // takes two in a row, object first and then value: if the first global gets n and n+1, the
  // second gets n+2 and n+3. Temporaries made during collection come after all of these.
  unsigned Next = FirstOrdinaryNode;
  for (GlobalVariable &G : M.globals()) {
    ObjectNodeMap[&G] = Next++;
    ValueNodeMap[&G] = Next++;
  }
  for (GlobalIFunc &I : M.ifuncs())
    ValueNodeMap[&I] = Next++;
  for (GlobalAlias &A : M.aliases())
    ValueNodeMap[&A] = Next++;
  for (Function &F : M) {
    // A function's own node, its return, its vararg node and its pointer-like formals are numbered
    // without a gap. A variadic function returning a pointer, with one pointer parameter, takes
    // 1+1+1+1 = 4 nodes.
    const unsigned First = Next;
    ValueNodeMap[&F] = Next++;
    if (isPointerLike(F.getReturnType()))
      ReturnNodeMap[&F] = Next++;
    if (F.isVarArg())
      VarargNodeMap[&F] = Next++;
    for (Argument &A : F.args())
      if (isPointerLike(A.getType()))
        ValueNodeMap[&A] = Next++;
    // Must be recorded before the body is numbered, or the instructions would be counted as part
    // of the block.
    FunctionBlockSize[First] = Next - First;
    for (Instruction &I : instructions(F)) {
      // Each instruction gets a value node whatever its type, since an integer may also carry a
      // pointer's bits. Allocas and direct allocation calls get an object node besides.
      ValueNodeMap[&I] = Next++;
      if (isa<AllocaInst>(I)) {
        ObjectNodeMap[&I] = Next++;
      } else if (auto *CB = dyn_cast<CallBase>(&I)) {
        if (!isa<CallInst>(CB) && !isa<InvokeInst>(CB))
          continue;
        if (isa<InlineAsm>(CB->getCalledOperand()))
          ValueNodeMap[CB->getCalledOperand()] = Next++;
        else if (isDirectAllocationCall(*CB))
          ObjectNodeMap[CB] = Next++;
      }
    }
  }
  Nodes.resize(Next);
}

//===----------------------------------------------------------------------===//
// Constraint collection.
//===----------------------------------------------------------------------===//

void AndersensAAResult::AddConstraintsForNonInternalLinkage(Function *F) {
  // Callers that cannot be seen may pass any pointer, so the formals start out pointing anywhere.
  for (Argument &A : F->args())
    if (isPointerLike(A.getType()))
      CreateConstraint(Constraint::Copy, getNode(&A), UniversalNode);
}

void AndersensAAResult::AddGlobalInitializerConstraints(unsigned ObjectNode,
                                                        const Constant *C) {
  // Flattens the initialiser into the single object node of the global. For {&a, 3, {null, &b}}
  // the pointer leaves a, null and b are copied into it, and the 3 is skipped. The explicit
  // worklist avoids recursion on deeply nested constants.
  SmallVector<const Constant *, 16> Work{C};
  while (!Work.empty()) {
    const Constant *Init = Work.pop_back_val();
    Type *T = Init->getType();
    if (T->isPointerTy()) {
      CreateConstraint(Constraint::Copy, ObjectNode, getNodeForConstantPointer(Init));
      continue;
    }
    // A vector of pointers is read element by element like an aggregate:
    // loads of one element must find the addresses it holds.
    const bool PointerVector = T->isVectorTy() && T->getScalarType()->isPointerTy();
    // Plain numbers and numeric vectors hold no address that is tracked here.
    if (T->isSingleValueType() && !PointerVector)
      continue;
    // A zero-filled aggregate has no operands to visit, so one copy from the null object stands
    // for all its fields.
    if (Init->isNullValue()) {
      ConstraintList.push_back({Constraint::Copy, ObjectNode, NullObjectNode, 0});
      continue;
    }
    if (isa<UndefValue>(Init))
      continue;
    // Operands are pushed last to first and popped first to last, so constraints appear in element
    // order. Packed numeric arrays have no operands and add nothing.
    for (unsigned I = Init->getNumOperands(); I-- > 0;)
      Work.push_back(cast<Constant>(Init->getOperand(I)));
  }
}

// Used where a rule replaces a value by "anywhere": the link to the operand's pointees is lost in
// the constraints, so the node is put on record here instead.
void AndersensAAResult::escapeOperand(const Value *V) {
  if (isPointerLike(V->getType()))
    EscapedOperands.push_back(getNode(V));
}

void AndersensAAResult::addNonPointerWrite(unsigned P, const Value *V,
                                           bool InPointerCarryingAccess) {
  // Neither undef nor null brings in a pointee, so the memory learns nothing new from the write.
  if (isa<UndefValue>(V) || isa<ConstantPointerNull>(V))
    return;
  if ((isa<ConstantInt>(V) || isa<ConstantFP>(V)) && isNarrowScalar(V->getType(), PointerWidth))
    return;
  if (const auto *L = dyn_cast<LoadInst>(V)) {
    const auto *Source =
        dyn_cast<GlobalVariable>(L->getPointerOperand()->stripPointerCasts());
    // With one use, the loaded integer goes nowhere but into this write, so the pair is a plain
    // pointer copy. Loading an i64 from @g and storing it to p becomes T = *g and *p = T, which is
    // more exact than letting p's memory hold anything.
    if (L->getType()->isIntegerTy() && L->hasOneUse() && Source &&
        Source->getValueType()->isPointerTy()) {
      // A pointer copied through an integer load of a pointer global.
      const unsigned T = PointerCarryingAccesses.contains(L)
                             ? getNode(L)
                             : getNodeValue(const_cast<LoadInst *>(L));
      CreateConstraint(Constraint::Load, T, getNode(L->getPointerOperand()));
      CreateConstraint(Constraint::Store, P, T);
      return;
    }
  }
  // Any other non-pointer value, narrow ones too: the bytes may be part of
  // a pointer, so what the memory holds is unknown.
  (void)InPointerCarryingAccess;
  CreateConstraint(Constraint::Store, P, UniversalNode);
}

void AndersensAAResult::collectStore(StoreInst &SI) {
  Value *V = SI.getValueOperand();
  const unsigned P = getNode(SI.getPointerOperand());
  if (isa<UndefValue>(V) || isa<ConstantPointerNull>(V))
    return;
  if ((isa<ConstantInt>(V) || isa<ConstantFP>(V)) && isNarrowScalar(V->getType(), PointerWidth))
    return;
  // A non-pointer value in a pointer-carrying store is handled twice: its node is stored here, and
  // addNonPointerWrite below also accounts for its raw bits. A real pointer needs only the first.
  const bool Carrying = PointerCarryingAccesses.contains(&SI);
  if (V->getType()->getScalarType()->isPointerTy() || Carrying)
    CreateConstraint(Constraint::Store, P, getNode(V));
  if (V->getType()->getScalarType()->isPointerTy())
    return;
  addNonPointerWrite(P, V, Carrying);
}

// Translates one instruction, chosen by opcode. Cases that add nothing return at once; an opcode
// without a case drops to the end and stops the analysis. callbr is such an opcode, as only call
// and invoke lead to checkCall.
void AndersensAAResult::collectInstruction(Instruction &I) {
  Type *T = I.getType();
  switch (I.getOpcode()) {
  case Instruction::Ret: {
    Value *V = cast<ReturnInst>(I).getReturnValue();
    if (!V)
      return;
    // All returns of a function feed the same node, which direct calls copy into their results.
    const unsigned Ret = getReturnNode(I.getFunction());
    if (isAggregateOrVector(V->getType())) {
      CreateConstraint(Constraint::Copy, Ret, UniversalNode);
      // The caller reads the aggregate as "anywhere": what it carries escapes.
      escapeOperand(V);
    } else if (V->getType()->isPointerTy()) {
      CreateConstraint(Constraint::Copy, Ret, getNode(V));
    }
    return;
  }
  case Instruction::Br:
  case Instruction::Switch:
  case Instruction::IndirectBr:
  case Instruction::Resume:
  case Instruction::Unreachable:
  case Instruction::CatchSwitch:
  case Instruction::Fence:
  case Instruction::ICmp:
  case Instruction::FCmp:
    return;
  case Instruction::Call:
  case Instruction::Invoke: {
    auto &CB = cast<CallBase>(I);
    unsigned Base;
    // Must be tested before checkCall, which would treat these as calls to unknown functions and
    // lose the tie to the base pointer.
    if (isAddressIntrinsic(CB, Base)) {
      const unsigned N = getNodeValue(&I);
      if (isAggregateOrVector(T))
        CreateConstraint(Constraint::Copy, N, UniversalNode);
      else
        CreateConstraint(Constraint::Copy, N, getNode(CB.getArgOperand(Base)));
      return;
    }
    checkCall(CB);
    return;
  }
  case Instruction::CleanupRet:
  case Instruction::CatchRet:
    // Control passes to the exception runtime here, so memory behind a pointer operand may receive
    // any value.
    for (Value *Op : I.operands())
      if (Op->getType()->isPointerTy())
        CreateConstraint(Constraint::Store, getNode(Op), UniversalNode);
    return;
  case Instruction::CatchPad: {
    if (T->isPointerTy())
      CreateConstraint(Constraint::Copy, getNodeValue(&I), UniversalNode);
    // The last operand is the enclosing pad, not an argument of the handler, so the loop stops one
    // short. Writing the bound as Op + 1 < E also avoids subtracting from an unsigned count.
    for (unsigned Op = 0, E = I.getNumOperands(); Op + 1 < E; ++Op)
      if (I.getOperand(Op)->getType()->isPointerTy())
        CreateConstraint(Constraint::Store, getNode(I.getOperand(Op)), UniversalNode);
    return;
  }
  case Instruction::CleanupPad:
    if (T->isPointerTy())
      CreateConstraint(Constraint::Copy, getNodeValue(&I), UniversalNode);
    for (Value *Op : I.operands())
      if (Op->getType()->isPointerTy())
        CreateConstraint(Constraint::Store, getNode(Op), UniversalNode);
    return;
  case Instruction::InsertValue:
  case Instruction::InsertElement:
    CreateConstraint(Constraint::Copy, getNodeValue(&I), UniversalNode);
    // Operand 1 is the element being inserted. The result already reads as "anywhere", so this is
    // the one place that records the pointer going in.
    escapeOperand(I.getOperand(1));
    return;
  case Instruction::Freeze:
    CreateConstraint(Constraint::Copy, getNodeValue(&I), UniversalNode);
    escapeOperand(I.getOperand(0));
    return;
  case Instruction::FNeg:
  case Instruction::ExtractElement:
  case Instruction::ShuffleVector:
    CreateConstraint(Constraint::Copy, getNodeValue(&I), UniversalNode);
    return;
  case Instruction::Alloca: {
    // The value node and the object node are distinct: the first is the address, the second the
    // contents of the slot. A later store through the address reaches the object by way of this
    // constraint.
    const unsigned N = getNodeValue(&I);
    const unsigned O = getObject(&I);
    Nodes[O].IRValue = &I;
    CreateConstraint(Constraint::AddressOf, N, O);
    return;
  }
  case Instruction::Load: {
    auto &L = cast<LoadInst>(I);
    const unsigned N = getNodeValue(&I);
    const unsigned P = getNode(L.getPointerOperand());
    // An aggregate result is unknown, while a pointer or a pointer-carrying integer takes what the
    // memory holds. Any other scalar gets no constraint and is only recorded below.
    if (isAggregateOrVector(T))
      CreateConstraint(Constraint::Copy, N, UniversalNode);
    else if (T->isPointerTy() || PointerCarryingAccesses.contains(&L))
      CreateConstraint(Constraint::Load, N, P);
    // Reading memory as anything but a pointer may read a pointer's bits.
    if (!T->isPointerTy())
      OpaqueReads.push_back(P);
    return;
  }
  case Instruction::Store:
    collectStore(cast<StoreInst>(I));
    return;
  case Instruction::GetElementPtr: {
    const unsigned N = getNodeValue(&I);
    Value *Base = cast<GetElementPtrInst>(I).getPointerOperand();
    // A constant base such as null or undef names no object, so the computed address is unknown
    // and there is nothing to let escape.
    if (isAggregateOrVector(T) || isa<ConstantData>(Base)) {
      CreateConstraint(Constraint::Copy, N, UniversalNode);
      if (!isa<ConstantData>(Base))
        escapeOperand(Base);
    } else {
      CreateConstraint(Constraint::Copy, N, getNode(Base));
    }
    return;
  }
  case Instruction::AtomicCmpXchg: {
    auto &X = cast<AtomicCmpXchgInst>(I);
    getNodeValue(&I);
    const unsigned P = getNode(X.getPointerOperand());
    Value *New = X.getNewValOperand();
    // The exchange may fail at run time, but the store is assumed to happen: the analysis ignores
    // control flow, so a possible write counts as a write.
    if (New->getType()->getScalarType()->isPointerTy())
      CreateConstraint(Constraint::Store, P, getNode(New));
    else
      addNonPointerWrite(P, New, false);
    // The old value comes back inside a pair, which reads as "anywhere".
    OpaqueReads.push_back(P);
    return;
  }
  case Instruction::AtomicRMW: {
    auto &RMW = cast<AtomicRMWInst>(I);
    const unsigned N = getNodeValue(&I);
    const unsigned P = getNode(RMW.getPointerOperand());
    Value *V = RMW.getValOperand();
    // Only an exchange can write a pointer unchanged. Arithmetic operations work on numbers and
    // take the other branch, where the result of the operation is unknown.
    if (V->getType()->getScalarType()->isPointerTy()) {
      CreateConstraint(Constraint::Store, P, getNode(V));
      // The old value is a pointer read from the memory.
      if (T->isPointerTy())
        CreateConstraint(Constraint::Load, N, P);
      else
        OpaqueReads.push_back(P);
    } else {
      // The memory receives a value computed from the old one.
      CreateConstraint(Constraint::Store, P, UniversalNode);
      OpaqueReads.push_back(P);
    }
    return;
  }
  case Instruction::Trunc:
  case Instruction::ZExt:
  case Instruction::SExt:
  case Instruction::FPToUI:
  case Instruction::FPToSI:
  case Instruction::UIToFP:
  case Instruction::SIToFP:
  case Instruction::FPTrunc:
  case Instruction::FPExt:
  case Instruction::BitCast:
  case Instruction::AddrSpaceCast: {
    Value *Op = I.getOperand(0);
    if (isAggregateOrVector(T)) {
      CreateConstraint(Constraint::Copy, getNodeValue(&I), UniversalNode);
      if (Op->getType()->isPointerTy())
        escapeOperand(Op);
    } else if (T->isPointerTy()) {
      const unsigned N = getNodeValue(&I);
      if (Op->getType()->isPointerTy())
        CreateConstraint(Constraint::Copy, N, getNode(Op));
    }
    return;
  }
  case Instruction::PtrToInt: {
    Value *Op = I.getOperand(0);
    // The destination is the operand, not the resulting integer: the pointer itself is taken to
    // point anywhere once its bits are exposed.
    CreateConstraint(Constraint::Copy, getNode(Op), UniversalNode);
    // The integer may become a pointer again anywhere: the pointees escape.
    escapeOperand(Op);
    return;
  }
  case Instruction::IntToPtr:
  case Instruction::ExtractValue:
  case Instruction::LandingPad:
    // These results have no traceable source: an integer, a field of an aggregate or an exception
    // object may be any pointer.
    CreateConstraint(Constraint::Copy, getNodeValue(&I), UniversalNode);
    return;
  case Instruction::PHI: {
    auto &Phi = cast<PHINode>(I);
    const unsigned N = getNodeValue(&I);
    if (isAggregateOrVector(T)) {
      CreateConstraint(Constraint::Copy, N, UniversalNode);
    } else if (T->isPointerTy() || PointerCarryingAccesses.contains(&Phi)) {
      // Undef, null and narrow constants contribute no pointee and are left out. For phi [p, a],
      // [null, b] only the copy from p is made.
      for (Value *In : Phi.incoming_values()) {
        if (isa<UndefValue>(In) || isa<ConstantPointerNull>(In))
          continue;
        if ((isa<ConstantInt>(In) || isa<ConstantFP>(In)) &&
            isNarrowScalar(In->getType(), PointerWidth))
          continue;
        CreateConstraint(Constraint::Copy, N, getNode(In));
      }
    }
    return;
  }
  case Instruction::Select: {
    auto &S = cast<SelectInst>(I);
    const unsigned N = getNodeValue(&I);
    if (isAggregateOrVector(T)) {
      CreateConstraint(Constraint::Copy, N, UniversalNode);
    } else if (T->isPointerTy()) {
      CreateConstraint(Constraint::Copy, N, getNode(S.getTrueValue()));
      CreateConstraint(Constraint::Copy, N, getNode(S.getFalseValue()));
    }
    return;
  }
  case Instruction::VAArg: {
    const unsigned N = getNodeValue(&I);
    if (isAggregateOrVector(T))
      CreateConstraint(Constraint::Copy, N, UniversalNode);
    else if (T->isPointerTy())
      CreateConstraint(Constraint::Copy, N, getVarargNode(I.getFunction()));
    return;
  }
  default:
    break;
  }
  // Scalar arithmetic needs no constraint: a pointer has to pass through ptrtoint first, and that
  // case has already let its pointees escape.
  if (I.isBinaryOp()) {
    if (isAggregateOrVector(T))
      CreateConstraint(Constraint::Copy, getNodeValue(&I), UniversalNode);
    return;
  }
  if (!SkipAndersUnreachableAsserts)
    errs() << "Unknown instruction: " << I << "\n";
  SkipAnalysis = true;
}

void AndersensAAResult::CollectConstraints(Module &M) {
  // Sets up the special nodes. The universal node points to itself and its memory holds itself, so
  // loading through an unknown pointer gives an unknown pointer again. The null pointer points
  // only to the null object.
  CreateConstraint(Constraint::AddressOf, UniversalNode, UniversalNode);
  CreateConstraint(Constraint::Store, UniversalNode, UniversalNode);
  CreateConstraint(Constraint::AddressOf, NullPointerNode, NullObjectNode);

  for (GlobalVariable &G : M.globals()) {
    const unsigned O = getObject(&G);
    const unsigned V = getNode(&G);
    Nodes[O].IRValue = &G;
    Nodes[V].IRValue = &G;
    CreateConstraint(Constraint::AddressOf, V, O);
    // The contents at run time may differ from the initialiser seen here, or there is none, so the
    // object holds anything and the initialiser is not read.
    if (G.isDeclaration() || G.isInterposable() || G.isExternallyInitialized()) {
      CreateConstraint(Constraint::Copy, O, UniversalNode);
      continue;
    }
    AddGlobalInitializerConstraints(O, G.getInitializer());
    UseWalkCache Cache;
    // The initialiser alone describes the contents only while all writers are visible. An
    // externally visible global, or one whose address escapes, may be overwritten by unknown code.
    if (!G.hasLocalLinkage() || anyUnhandledUseEscaped(&G, Cache))
      CreateConstraint(Constraint::Copy, O, UniversalNode);
  }

  InitEscAnalForGlobals(M);

  // A limit of -1 means no limit. The test runs once per defined function, so the list can pass
  // the limit by as much as one function adds.
  const auto overLimit = [this] {
    return AndersNumConstraintsBeforeOptLimit != -1 &&
           ConstraintList.size() > static_cast<unsigned>(AndersNumConstraintsBeforeOptLimit);
  };
  for (Function &F : M) {
    // Callback uses count as address-taken here without regard to IgnoreCallbackUses, whose final
    // value is not known until the calls in all bodies have been seen.
    if (F.hasAddressTaken(nullptr, /*IgnoreCallbackUses=*/false,
                          /*IgnoreAssumeLikeCalls=*/true, /*IngoreLLVMUsed=*/false)) {
      const unsigned N = getNodeValue(&F);
      // A function's node serves as both its address and the object found there, so a load through
      // a function pointer yields the function again.
      CreateConstraint(Constraint::AddressOf, N, N);
      CreateConstraint(Constraint::Store, N, N);
    }
    if (isPointerLike(F.getReturnType()))
      Nodes[getReturnNode(&F)].IRValue = &F;
    if (F.isVarArg())
      Nodes[getVarargNode(&F)].IRValue = &F;
    for (Argument &A : F.args())
      if (isPointerLike(A.getType()))
        getNodeValue(&A);
    if (F.isDeclaration())
      continue;
    for (Instruction &I : instructions(F))
      collectInstruction(I);
    // Given up or over the limit: the rest would be thrown away.
    if (SkipAnalysis || overLimit())
      return;
  }

  // Has to be a second pass: checkCall may clear IgnoreCallbackUses while any body is being
  // collected, and this test depends on the final value. A function reachable from unseen callers,
  // by linkage or through its address, gets formals that point anywhere.
  for (Function &F : M) {
    if (F.isDeclaration())
      continue;
    if (!F.hasLocalLinkage() ||
        F.hasAddressTaken(nullptr, IgnoreCallbackUses, /*IgnoreAssumeLikeCalls=*/true,
                          /*IngoreLLVMUsed=*/false))
      AddConstraintsForNonInternalLinkage(&F);
  }

  for (GlobalIFunc &I : M.ifuncs()) {
    Function *Resolver = I.getResolverFunction();
    // The value of an ifunc is whatever its resolver returns. Without a visible body, or with a
    // return type that was given no return node, the target is unknown.
    if (Resolver && !Resolver->isDeclaration() && ReturnNodeMap.count(Resolver))
      CreateConstraint(Constraint::Copy, getNode(&I), getReturnNode(Resolver));
    else
      CreateConstraint(Constraint::Copy, getNode(&I), UniversalNode);
  }

  for (GlobalAlias &A : M.aliases()) {
    const unsigned AN = getNode(&A);
    const unsigned XN = getNode(A.getAliasee());
    // Copies in both directions keep the alias and its aliasee at the same points-to set, so a
    // fact learned about one holds for the other. The universal copy reaches both in the same way.
    CreateConstraint(Constraint::Copy, AN, UniversalNode);
    CreateConstraint(Constraint::Copy, AN, XN);
    CreateConstraint(Constraint::Copy, XN, AN);
  }

  // The limit itself is still allowed: with a limit of 100, 100 indirect calls are left alone, and
  // with 101 each of them is given the worst-case treatment. A limit of -1 turns the test off.
  if (AndersIndirectCallsLimit != -1 &&
      IndirectCalls.size() > static_cast<size_t>(AndersIndirectCallsLimit))
    for (CallBase *CB : IndirectCalls)
      AddConstraintsForInitActualsToUniversalSet(CB);
}
