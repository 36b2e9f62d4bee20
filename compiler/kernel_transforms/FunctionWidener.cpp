//===- FunctionWidener.cpp - Vector variants of emulated functions --------===//

#include "FunctionWidener.h"

#include "OptimizationDiagInfo.h"
#include "Utils/CompilationUtils.h"
#include "Utils/VFABIDemangle.h"
#include "Utils/VectorizerUtils.h"

#include "llvm/ADT/SmallVector.h"
#include "llvm/IR/AttributeMask.h"
#include "llvm/IR/Attributes.h"
#include "llvm/IR/DIBuilder.h"
#include "llvm/IR/DebugInfo.h"
#include "llvm/IR/IRBuilder.h"
#include "llvm/IR/Instructions.h"
#include "llvm/IR/Module.h"
#include "llvm/IR/VFABIDemangler.h"
#include "llvm/Transforms/Utils/Cloning.h"
#include "llvm/Transforms/Utils/Local.h"

using namespace llvm;

namespace {

/// The function a call calls directly, when its type is the call's.
Function *directCallee(const Instruction *I) {
  const auto *Call = dyn_cast<CallInst>(I);
  if (!Call)
    return nullptr;
  auto *Callee = dyn_cast<Function>(Call->getCalledOperand());
  // With opaque pointers a call may use another type than the function it names. Such a call
  // counts as indirect here, since its operands need not match the parameters.
  return Callee && Callee->getFunctionType() == Call->getFunctionType() ? Callee : nullptr;
}

/// Declares the variable of `Record` on `Pointer`, which holds the address of
/// the variable's current storage: the location is dereferenced first.
void declareThroughPointer(DbgVariableRecord *Record, AllocaInst *Pointer) {
  DIBuilder DIB(*Pointer->getModule(), /*AllowUnresolved=*/false);
  // The dereference goes in front of the variable's own expression, so any offset in that
  // expression applies to the loaded address and not to the alloca.
  DIExpression *Expr =
      DIExpression::prepend(Record->getExpression(), DIExpression::DerefBefore);
  DIB.insertDeclare(Pointer, Record->getVariable(), Expr, Record->getDebugLoc().get(),
                    std::next(Pointer->getIterator()));
}

} // namespace

bool FunctionWidener::isWideCall(Instruction *I) const {
  Function *Callee = directCallee(I);
  return Callee && FuncsToWiden.contains(Callee);
}

// Creates one function for each name in the "vector-variants" attribute of each function in
// `Funcs`, and records it in `WidenedFuncs`. cloneFunction builds the wide signature and copies
// the body, then expandVectorParameters and expandReturn make that body work on single lanes
// again. A name that cannot be decoded or a type that cannot be widened is diagnosed and makes the
// result false, but the remaining variants are still built. All functions must belong to the
// module of the first one.
bool FunctionWidener::run(SetVector<Function *> &Funcs, VariantMap &WidenedFuncs,
                          DenseMap<Value *, Value *> &ParamLaneValues) {
  if (Funcs.empty())
    return true;
  FuncsToWiden = Funcs;
  Module &M = *Funcs.front()->getParent();
  Utils.init(&M);
  // Computed before any variant exists, so the set knows the source functions only. That is why
  // expandReturn is told about synchronization through a lookup of `F`, not of the variant.
  FuncsWithSync = Utils.getAllFunctionsWithSynchronization();
  SetVector<Function *> Kernels = CompilationUtils::getAllKernels(M);

  bool Ok = true;
  for (Function *F : Funcs) {
    SmallVector<StringRef, 4> Entries;
    F->getFnAttribute("vector-variants").getValueAsString().split(Entries, ',');
    for (StringRef Name : Entries) {
      std::optional<VFInfo> Info = CompilationUtils::demangleForVFABI(Name);
      if (!Info) {
        M.getContext().diagnose(OptimizationErrorDiagInfo(
            "Function \"" + F->getName() + "\": vector variant \"" + Name +
            "\" cannot be decoded"));
        Ok = false;
        continue;
      }
      // A function that already has the variant's name is taken as it is; its body is not expanded
      // a second time.
      if (Function *Existing = M.getFunction(Info->VectorName)) {
        WidenedFuncs[F].insert(Existing);
        continue;
      }
      // Done on the source before cloning, so that the variant inherits the private copies. For a
      // second variant of the same function no `byval` is left and the call does nothing.
      if (!Kernels.contains(F) && !F->isDeclaration())
        removeByValAttr(*F);
      ValueToValueMapTy VMap;
      Function *Variant = cloneFunction(*F, *Info, VMap);
      if (!Variant) {
        Ok = false;
        continue;
      }
      WidenedFuncs[F].insert(Variant);
      // A declaration needs only the wide signature; there is no body to expand.
      if (Variant->isDeclaration())
        continue;
      Helper.initialize(M);
      BasicBlock &Entry = Variant->getEntryBlock();
      std::string EntryName = Entry.getName().str();
      // The whole body moves to a new block that takes over the old name. The entry block is left
      // with just a branch, and the allocas added below for parameters and the return value go
      // there.
      Entry.setName("sg.loop.exclude");
      Entry.splitBasicBlock(Entry.begin(), EntryName);
      // Parameters come before the return. Until its uses are replaced, a `ret` of a parameter
      // names the wide argument, and expandReturn takes the lane type from the returned value.
      expandVectorParameters(Variant, *Info, VMap, ParamLaneValues);
      expandReturn(Variant, FuncsWithSync.contains(F));
    }
  }
  return Ok;
}

// Replaces `byval` with an explicit copy in the callee. Without the attribute the callee gets the
// caller's pointer itself, so writes through it would otherwise change the caller's object.
void FunctionWidener::removeByValAttr(Function &F) {
  SGHelper Local;
  for (Argument &Arg : F.args()) {
    if (!Arg.hasByValAttr())
      continue;
    Type *T = Arg.getParamByValType();
    Arg.removeAttr(Attribute::ByVal);
    if (Arg.use_empty())
      continue;
    // Each lane copies its own argument where the first region starts.
    if (!Local.isInitialized())
      Local.initialize(*F.getParent());
    // The copy goes behind the first dummy barrier when there is one, else to the first place in
    // the entry block that accepts ordinary instructions.
    Instruction *Dummy = Local.getFirstDummyBarrier(&F);
    Instruction *First =
        Dummy ? Dummy->getNextNode() : &*F.getEntryBlock().getFirstInsertionPt();
    IRBuilder<> Builder(First);
    AllocaInst *Copy =
        Builder.CreateAlloca(T, cast<PointerType>(Arg.getType())->getAddressSpace());
    LoadInst *Value = Builder.CreateLoad(T, &Arg);
    Builder.CreateStore(Value, Copy);
    // The load that fills the copy has to keep reading the argument; redirected, it would read the
    // copy before anything was stored there.
    Arg.replaceUsesWithIf(Copy, [&](Use &U) { return U.getUser() != Value; });
    DIBuilder DIB(*F.getParent(), /*AllowUnresolved=*/false);
    // Debug records are not among the argument's ordinary uses, so the replacement above does not
    // reach them.
    replaceDbgDeclare(&Arg, Copy, DIB, DIExpression::ApplyOffset, 0);
  }
}

// Declares the variant with vector parameters and return type for `S` lanes and clones the body
// into it, or returns null after a diagnostic. Parameters that are not vector parameters in `Info`
// keep their type. The cloned body is not valid yet: it uses wide arguments where it expects one
// lane's value, and returns one lane's value from a function of wide type.
Function *FunctionWidener::cloneFunction(Function &F, const VFInfo &Info,
                                         ValueToValueMapTy &VMap) {
  unsigned S = VectorizerUtils::getVFLength(Info);
  ArrayRef<VFParameter> Params = Info.Shape.Parameters;
  bool Masked = VectorizerUtils::VFIsMasked(Info);
  auto Refuse = [&]() -> Function * {
    F.getContext().diagnose(OptimizationErrorDiagInfo(
        "Function \"" + F.getName() +
        "\": an array or structure passed to or returned from a function with "
        "sub-group calls is not supported yet"));
    return nullptr;
  };

  Type *RetTy = F.getReturnType();
  if (!RetTy->isVoidTy() && !(RetTy = SGHelper::getVectorType(RetTy, S)))
    return Refuse();
  SmallVector<Type *, 8> ParamTys;
  for (Argument &Arg : F.args()) {
    Type *T = Arg.getType();
    if (Arg.getArgNo() < Params.size() && VectorizerUtils::VFParamIsVector(Params[Arg.getArgNo()]) &&
        !(T = SGHelper::getVectorType(T, S)))
      return Refuse();
    ParamTys.push_back(T);
  }
  // The mask is an extra last parameter with one i32 per lane. It has no counterpart in the source
  // and so no entry in `VMap`.
  if (Masked)
    ParamTys.push_back(FixedVectorType::get(Type::getInt32Ty(F.getContext()), S));

  auto *Variant = Function::Create(FunctionType::get(RetTy, ParamTys, /*isVarArg=*/false),
                                   GlobalValue::ExternalLinkage, Info.VectorName,
                                   F.getParent());
  Variant->copyAttributesFrom(&F);
  Variant->setLinkage(GlobalValue::ExternalLinkage);
  // CloneFunctionInto needs every source argument mapped beforehand, although the types may differ
  // here.
  for (auto [From, To] : zip(F.args(), Variant->args())) {
    To.setName(From.getName());
    VMap[&From] = &To;
  }
  if (!F.isDeclaration()) {
    SmallVector<ReturnInst *, 4> Returns;
    // A new distinct subprogram: the source may survive next to the variant.
    CloneFunctionInto(Variant, &F, VMap, CloneFunctionChangeType::GlobalChanges, Returns);
  }

  // copyAttributesFrom kept the scalar function's attribute list; drop what
  // no longer fits the widened types.
  AttributeList Attrs = Variant->getAttributes();
  LLVMContext &Ctx = F.getContext();
  for (Argument &Arg : Variant->args()) {
    AttributeMask Mask = AttributeFuncs::typeIncompatible(Arg.getType(), Attrs.getParamAttrs(Arg.getArgNo()));
    Mask.addAttribute(Attribute::SExt).addAttribute(Attribute::ZExt).addAttribute(Attribute::StructRet);
    Attrs = Attrs.removeParamAttributes(Ctx, Arg.getArgNo(), Mask);
  }
  AttributeMask RetMask = AttributeFuncs::typeIncompatible(RetTy, Attrs.getRetAttrs());
  RetMask.addAttribute(Attribute::SExt).addAttribute(Attribute::ZExt);
  Attrs = Attrs.removeRetAttributes(Ctx, RetMask);
  // The value was recorded for the vector widths of the scalar function and need not hold for the
  // wider types.
  Attrs = Attrs.removeFnAttribute(Ctx, "min-legal-vector-width");
  Variant->setAttributes(Attrs);
  return Variant;
}

// Gives each instruction that uses a widened argument the value of its own lane, extracted at the
// point getInsertPoint finds for it. `ParamLaneValues` maps each such value back to its argument
// for the caller.
void FunctionWidener::expandVectorParameters(Function *Variant, const VFInfo &Info,
                                             ValueToValueMapTy &VMap,
                                             DenseMap<Value *, Value *> &ParamLaneValues) {
  SGHelper::InstSet Sync = Helper.getSyncInstsForFunction(Variant);
  ArrayRef<VFParameter> Params = Info.Shape.Parameters;
  Function *Source = nullptr;
  // The source function is known only through `VMap`, whose keys include its arguments. If there
  // is none, there is nothing to expand.
  for (auto It = VMap.begin(), End = VMap.end(); It != End; ++It)
    if (const auto *Arg = dyn_cast<Argument>(It->first)) {
      Source = const_cast<Function *>(Arg->getParent());
      break;
    }
  if (!Source)
    return;
  IntegerType *I32 = Type::getInt32Ty(Variant->getContext());
  for (Argument &SourceArg : Source->args()) {
    unsigned Pos = SourceArg.getArgNo();
    if (Pos >= Params.size() || Params[Pos].ParamKind != VFParamKind::Vector)
      continue;
    auto *A = cast<Argument>(VMap[&SourceArg]);
    Type *T = SourceArg.getType();
    // The list is taken beforehand because the loop changes the argument's uses, and the new
    // extracts use it too. An instruction that uses the argument twice is listed once, as
    // replaceUsesOfWith handles all its operands.
    SmallVector<User *, 8> Users;
    for (User *U : A->users())
      if (!is_contained(Users, U))
        Users.push_back(U);
    for (User *U : Users) {
      auto *UI = dyn_cast<Instruction>(U);
      if (!UI)
        continue;
      Instruction *P = getInsertPoint(UI, A);
      IRBuilder<> Builder(P);
      Builder.SetCurrentDebugLocation(P->getDebugLoc());
      Value *Lane = Helper.createGetSubGroupLId(P);
      Value *V;
      if (auto *VecTy = dyn_cast<FixedVectorType>(T)) {
        // A vector parameter lies flattened in the wide one, K elements per lane. With K = 4, lane
        // 2 is put together from elements 8 to 11.
        unsigned K = VecTy->getNumElements();
        Value *Idx = Builder.CreateMul(Lane, ConstantInt::get(I32, K));
        V = PoisonValue::get(T);
        for (unsigned E = 0; E < K; ++E) {
          Value *Elem = SGHelper::createZExtOrTruncProxy(Builder.CreateExtractElement(A, Idx),
                                                         VecTy->getElementType(), Builder);
          V = Builder.CreateInsertElement(V, Elem, Builder.getInt64(E));
          Idx = Builder.CreateAdd(Idx, ConstantInt::get(I32, 1));
        }
      } else {
        // The conversion brings the element back to the source type where the wide vector holds it
        // in another width, as for a promoted i1.
        V = SGHelper::createZExtOrTruncProxy(Builder.CreateExtractElement(A, Lane), T, Builder);
      }
      ParamLaneValues[V] = A;
      UI->replaceUsesOfWith(A, V);
    }

    TinyPtrVector<DbgVariableRecord *> Declares = findDVRDeclares(A);
    if (Declares.empty())
      continue;
    IRBuilder<> Entry(&*Variant->getEntryBlock().begin());
    AllocaInst *D = Entry.CreateAlloca(T, nullptr, "dbg.param." + A->getName());
    declareThroughPointer(Declares.front(), D);
    if (!T->isVectorTy())
      for (Instruction *Y : Sync) {
        Instruction *Q = Y->getNextNode();
        // Nothing is put between a barrier and a wide call behind it: getInsertPoint recognizes
        // that barrier by its place directly before the call.
        if (!Q || isa<ReturnInst>(Q) || isWideCall(Q))
          continue;
        IRBuilder<> Builder(Q);
        Value *Lane = Helper.createGetSubGroupLId(Q);
        Value *E = SGHelper::createZExtOrTruncProxy(Builder.CreateExtractElement(A, Lane), T,
                                                    Builder);
        Builder.CreateAlignedStore(E, D, Variant->getDataLayout().getABITypeAlign(T));
      }
    for (DbgVariableRecord *Declare : Declares)
      Declare->eraseFromParent();
  }
}

// Collects the lanes' results in one wide alloca. Each lane stores its part at the insert point
// found for the return, and the return then loads the whole vector.
void FunctionWidener::expandReturn(Function *Variant, bool IsSync) {
  Type *RetTy = Variant->getReturnType();
  if (RetTy->isVoidTy())
    return;
  IRBuilder<> Entry(&*Variant->getEntryBlock().begin());
  AllocaInst *R = Entry.CreateAlloca(RetTy, nullptr, "w.ret");

  // The returns are gathered first because getInsertPoint can split blocks, which would disturb a
  // walk over them.
  SmallVector<ReturnInst *, 4> Rets;
  for (BasicBlock &BB : *Variant)
    if (auto *Ret = dyn_cast<ReturnInst>(BB.getTerminator()))
      Rets.push_back(Ret);
  if (Rets.empty())
    return;
  Type *T = Rets.front()->getReturnValue()->getType();
  unsigned K = isa<FixedVectorType>(T) ? cast<FixedVectorType>(T)->getNumElements() : 1;
  IntegerType *I32 = Type::getInt32Ty(Variant->getContext());
  for (ReturnInst *Ret : Rets) {
    Value *V = Ret->getReturnValue();
    Instruction *P = getInsertPoint(Ret, V);
    IRBuilder<> Builder(P);
    Value *Lane = Helper.createGetSubGroupLId(P);
    // Lane L starts at element L * K: with K = 4, lane 3 writes elements 12 to 15; with K = 1 the
    // lane number is the index.
    Value *Slot = Builder.CreateGEP(RetTy, R,
                                    {ConstantInt::get(I32, 0),
                                     Builder.CreateMul(Lane, ConstantInt::get(I32, K))});
    Type *SlotTy = K == 1 ? cast<VectorType>(RetTy)->getElementType()
                          : FixedVectorType::get(cast<VectorType>(RetTy)->getElementType(), K);
    // A promoted i1 lane is stored as its byte.
    Builder.CreateStore(SGHelper::createZExtOrTruncProxy(V, SlotTy, Builder), Slot);
    IRBuilder<> AtRet(Ret);
    Ret->setOperand(0, AtRet.CreateLoad(RetTy, R));
    // For a function that synchronizes, a barrier created at the return follows the load of the
    // result.
    if (IsSync)
      Utils.createBarrier(Ret);
  }
}

// Finds where code that handles one lane's `V` for the user `U` can go. Wide calls and returns
// deal with all lanes at once, so the search steps back from them to a barrier, adding one if
// needed, and the loop then treats that barrier as the user. An ordinary instruction is its own
// insert point. The search may split blocks and insert barriers, so callers must not hold on to
// block positions.
Instruction *FunctionWidener::getInsertPoint(Instruction *U, Value *V) {
  while (true) {
    if (isWideCall(U)) {
      if (FuncsWithSync.contains(directCallee(U))) {
        // Read before the work-group bracket of the call.
        Instruction *Prev = U->getPrevNode();
        // Two instructions back from the call: one step reaches the bracket directly before it,
        // the next the instruction in front of that bracket.
        Instruction *Before = Prev ? Prev->getPrevNode() : nullptr;
        U = Before ? Before : Helper.insertBarrierBefore(U);
        continue;
      }
      Instruction *Prev = U->getPrevNode();
      U = Prev && SGHelper::isBarrier(Prev) ? Prev : Helper.insertBarrierBefore(U);
      continue;
    }
    if (isa<ReturnInst>(U)) {
      Instruction *B = U->getPrevNode();
      // A work-group barrier directly before the return is stepped over, so that a sub-group
      // barrier in front of it is found and reused.
      if (B && Utils.isBarrierCall(B))
        B = B->getPrevNode();
      U = B && SGHelper::isBarrier(B) ? B : Helper.insertBarrierBefore(U);
      continue;
    }
    if (SGHelper::isSyncCall(U)) {
      BasicBlock *BB = U->getParent();
      std::string Name = BB->getName().str();
      // The sync call and all that follows move to a new block that keeps the old name. The code
      // goes before the branch that ends the first part, and so runs ahead of the synchronization.
      BB->setName("sync.bb.");
      BB->splitBasicBlock(U, Name);
      return BB->getTerminator();
    }
    // A phi reads its operand on the edge from the incoming block, and ordinary instructions may
    // not stand before it in its own block, so the point is the end of an incoming block.
    if (auto *Phi = dyn_cast<PHINode>(U)) {
      for (unsigned I = 0, E = Phi->getNumIncomingValues(); I < E; ++I)
        if (Phi->getIncomingValue(I) == V)
          return Phi->getIncomingBlock(I)->getTerminator();
    }
    return U;
  }
}
