//===- VecCloneFactory.cpp - The body of one SIMD variant -----------------===//

#include "VecClone/VecCloneFactory.h"
#include "Utils/GeneralUtils.h"
#include "Utils/IntrinsicUtils.h"
#include "Utils/VFABIDemangle.h"
#include "Utils/VPOAnalysisUtils.h"
#include "InlineReportHooks.h"
#include "VecClone/VectorVariantLegalizer.h"
#include "VecClone/VectorVariantSignature.h"

#include "llvm/IR/Constants.h"
#include "llvm/IR/DebugInfo.h"
#include "llvm/IR/DebugProgramInstruction.h"
#include "llvm/IR/IRBuilder.h"
#include "llvm/IR/InstIterator.h"
#include "llvm/IR/Instructions.h"
#include "llvm/IR/Module.h"
#include "llvm/Support/CommandLine.h"
#include "llvm/Transforms/Utils/Cloning.h"

using namespace llvm;
using namespace llvm::vpo;

// Builds the body of one SIMD variant: the scalar body is cloned under the variant's signature and
// wrapped in a loop that runs once per lane. Vector arguments, the mask and the result pass
// through stack buffers indexed by the loop counter, while uniform and linear arguments get a
// memory slot that the SIMD directive can name. `run` drives the steps, which share the block
// pointers, `Index`, `UniformMap` and `LinearMap`, so their order matters. They rely on what
// `whyNotBuildable` checks, so it has to accept the function first.
static cl::opt<bool> VecCloneTypedOmp("vec-clone-typed-omp", cl::init(true), cl::Hidden,
                                      cl::desc("Emit 'TYPED' version of OMP clauses."));

namespace {

constexpr unsigned MaxLanes = 128;
// The limit is on the sum of all buffers of one variant. A buffer of 128 lanes of i64 takes 1024
// bytes, so 64 of them just fit and a 65th is refused.
constexpr uint64_t MaxLaneBufferBytes = 64 * 1024;

// These are the three families `generateStrideForArgument` can advance: integers, floating-point
// values and pointers. Vectors are left out.
bool isLinearScalarType(Type *Ty) {
  return Ty->isIntegerTy() || Ty->isFloatingPointTy() || Ty->isPointerTy();
}

bool isUValKind(VFParamKind Kind) {
  return Kind == VFParamKind::OMP_LinearUVal || Kind == VFParamKind::OMP_LinearUValPos;
}

// For these kinds the argument's own value advances from lane to lane. For the uval kinds above,
// the pointed-to value advances instead, and `processLinearArgs` handles them separately.
bool isLinearKind(VFParamKind Kind) {
  return Kind == VFParamKind::OMP_Linear || Kind == VFParamKind::OMP_LinearRef ||
         Kind == VFParamKind::OMP_LinearPos || Kind == VFParamKind::OMP_LinearRefPos;
}

/// `Ty` (a lane's type, or a vector of lanes) as a lane buffer holds it.
/// A vector stores its elements bit after bit, while a lane is read at its
/// element type's allocation size: an element whose bits do not fill that
/// size (i1, i24, i48, x86_fp80) travels as the integer of the allocation
/// size, so that both agree.
Type *laidOutType(const DataLayout &DL, Type *Ty) {
  Type *Element = Ty->getScalarType();
  const uint64_t AllocBits = DL.getTypeAllocSizeInBits(Element).getFixedValue();
  // i32 fills its allocation and stays as it is. i1 has 1 bit but is allocated 8, so <8 x i1>
  // becomes <8 x i8>.
  if (DL.getTypeSizeInBits(Element).getFixedValue() == AllocBits)
    return Ty;
  return Ty->getWithNewType(IntegerType::get(Ty->getContext(), AllocBits));
}

/// `V` as its laid-out type `To`: floating-point bits as an integer, then
/// zero-extended.
Value *layOut(IRBuilder<> &B, Value *V, Type *To, const Twine &Name) {
  Type *Ty = V->getType();
  if (Ty == To)
    return V;
  // Zero extension takes only integers, so an x86_fp80 first becomes i80 and is then widened to
  // its allocation size.
  if (Ty->isFPOrFPVectorTy())
    V = B.CreateBitCast(V, Ty->getWithNewType(B.getIntNTy(Ty->getScalarSizeInBits())),
                        Name + ".bits");
  return B.CreateZExt(V, To, Name + ".zext");
}

/// A laid-out value `V` back as `To`.
Value *takeOut(IRBuilder<> &B, Value *V, Type *To, const Twine &Name) {
  if (V->getType() == To)
    return V;
  if (!To->isFPOrFPVectorTy())
    return B.CreateTrunc(V, To, Name + ".trunc");
  // The reverse of `layOut`: the padding bits are cut off first, because a bitcast needs equal
  // widths on both sides.
  Value *Bits =
      B.CreateTrunc(V, To->getWithNewType(B.getIntNTy(To->getScalarSizeInBits())), Name + ".trunc");
  return B.CreateBitCast(Bits, To, Name + ".cast");
}

/// The address of the current lane's value of type `Ty` in `Buffer`, which
/// holds the lanes' values one after the other as their widened type does,
/// and the alignment to access it with. A vector whose allocation is padded
/// (three elements) is not stepped over by its own type, whose stride is
/// the padded size: its lane starts at element Index * N.
std::pair<Value *, Align> laneSlot(IRBuilder<> &B, const DataLayout &DL, Type *Ty,
                                   AllocaInst *Buffer, Value *Index) {
  const std::string Name = (Buffer->getName() + ".gep").str();
  if (auto *Vector = dyn_cast<FixedVectorType>(Ty)) {
    Type *Element = Vector->getElementType();
    const unsigned N = Vector->getNumElements();
    // <3 x float> is typically allocated 16 bytes while its elements take 12. Lane 2 then starts
    // at element 6, byte 24, where stepping by the vector type would give byte 32. Such an address
    // is only sure to have the element's alignment.
    if (DL.getTypeAllocSize(Vector) != DL.getTypeAllocSize(Element) * N) {
      Value *First = B.CreateMul(Index, ConstantInt::get(Index->getType(), N),
                                 Buffer->getName() + ".first", /*HasNUW=*/true, /*HasNSW=*/true);
      return {B.CreateGEP(Element, Buffer, First, Name), DL.getABITypeAlign(Element)};
    }
  }
  return {B.CreateGEP(Ty, Buffer, Index, Name), DL.getABITypeAlign(Ty)};
}

/// The pointee type of a linear-uval pointer: the type of the first access
/// through it (following it through one store to memory and the loads of
/// that memory), else an integer of the recorded element size.
Type *getArgPointerElementType(Value *Pointer, Value *ElementSize) {
  SmallVector<Instruction *, 8> Accesses;
  // The lambda receives itself as `Self` in order to recurse. The recursive call passes false for
  // `FollowStores`, so the pointer is followed through one stored copy and no further.
  auto collect = [&Accesses](Value *Through, bool FollowStores, auto &Self) -> void {
    for (User *U : Through->users()) {
      if (auto *Load = dyn_cast<LoadInst>(U)) {
        if (Load->getPointerOperand() == Through)
          Accesses.push_back(Load);
      } else if (auto *Store = dyn_cast<StoreInst>(U)) {
        // A store through the pointer is an access, while a store of the pointer itself only leads
        // to the place it is reloaded from.
        if (Store->getPointerOperand() == Through)
          Accesses.push_back(Store);
        else if (FollowStores && Store->getValueOperand() == Through)
          for (User *PlaceUser : Store->getPointerOperand()->users())
            if (auto *Reload = dyn_cast<LoadInst>(PlaceUser);
                Reload && Reload->getPointerOperand() == Store->getPointerOperand())
              Self(Reload, false, Self);
      }
    }
  };
  collect(Pointer, true, collect);
  if (!Accesses.empty()) {
    Instruction *First = Accesses.front();
    if (auto *Load = dyn_cast<LoadInst>(First))
      return Load->getType();
    return cast<StoreInst>(First)->getValueOperand()->getType();
  }
  // With no access to learn from, a recorded size of 4 gives i32. Without a size the result is
  // null, which `whyNotBuildable` reports as a pointee type it cannot handle.
  if (auto *Size = dyn_cast_or_null<ConstantInt>(ElementSize))
    return Type::getIntNTy(Pointer->getContext(), 8 * Size->getZExtValue());
  return nullptr;
}

/// The memory type of an argument's memory: an alloca's allocated type, or
/// a by-value argument's in-memory type.
Type *memoryElementType(Value *Memory) {
  if (auto *AI = dyn_cast<AllocaInst>(Memory))
    return AI->getAllocatedType();
  return cast<Argument>(Memory)->getParamByValType();
}

/// A packed mask chunk as `Lanes` lanes of `Element`, set bits all-ones.
Value *generateUnpackIntMask(IRBuilder<> &B, Value *Packed, unsigned Lanes, Type *Element) {
  const StringRef Name = Packed->getName();
  Value *Bits = Packed;
  // A mask integer may be wider than its lanes: for 4 lanes an i8 is cut to i4 and then viewed as
  // <4 x i1>. On a little-endian target the bits 0101 switch on lanes 0 and 2.
  if (Packed->getType()->getIntegerBitWidth() > Lanes)
    Bits = B.CreateTrunc(Packed, B.getIntNTy(Lanes), Name + ".trunc");
  Value *Booleans = B.CreateBitCast(Bits, FixedVectorType::get(B.getInt1Ty(), Lanes), Name + ".vec");
  if (Element->isIntegerTy())
    return B.CreateSExt(Booleans, FixedVectorType::get(Element, Lanes), Name + ".vec.sext");
  // Sign extension yields integers, so for a floating-point element the all-ones pattern is made
  // in an integer of equal width and then reinterpreted. The resulting lane is a NaN, which the
  // mask test in `insertSplitForMaskedVariant` has to accept as active.
  Value *Wide = B.CreateSExt(
      Booleans, FixedVectorType::get(B.getIntNTy(Element->getPrimitiveSizeInBits()), Lanes),
      Name + ".vec.sext");
  return B.CreateBitCast(Wide, FixedVectorType::get(Element, Lanes), Name + ".vec.cast");
}

/// Marks an alignment assumption as one the cloner made.
void markAssumption(CallInst *Assume) {
  LLVMContext &C = Assume->getContext();
  Assume->setMetadata("zemyx.vecclone.align.assume", MDNode::get(C, {}));
}

// Linear processing uses this to leave the assumption on the unadvanced base pointer when it
// rewrites the other uses.
bool isClonerAssumption(const User *U) {
  const auto *I = dyn_cast<Instruction>(U);
  return I && I->getMetadata("zemyx.vecclone.align.assume");
}

/// One debug value of `Arg` before `Before` for each variable whose value
/// records describe `Reload`, unless one of those records is a declare.
void emitDebugForParameter(Argument *Arg, Instruction *Before, Value *Reload) {
  if (!Before->getFunction()->getSubprogram())
    return;
  SmallVector<DbgVariableRecord *, 4> Records;
  findDbgUsers(Reload, Records);
  if (Records.empty() || any_of(Records, [](DbgVariableRecord *R) { return R->isDbgDeclare(); }))
    return;
  // Several records can describe the same variable; only the first with a single location yields a
  // new record.
  SmallPtrSet<DILocalVariable *, 4> Done;
  for (DbgVariableRecord *Record : Records) {
    if (Record->getNumVariableLocationOps() != 1 || !Done.insert(Record->getVariable()).second)
      continue;
    DbgVariableRecord *New = DbgVariableRecord::createDbgVariableRecord(
        Arg, Record->getVariable(), Record->getExpression(), Record->getDebugLoc().get());
    Before->getParent()->insertDbgRecordBefore(New, Before->getIterator());
  }
}

} // namespace

VecCloneImpl::Factory::Factory(VecCloneImpl *Parent, Module &M, const DataLayout &DL, Function &F,
                               const VFInfo &Info, ArrayRef<Value *> ElementSizes,
                               VectorVariantLegalizer &Legalizer)
    : Parent(Parent), M(M), DL(DL), F(F), Info(Info), ElementSizes(ElementSizes),
      Legalizer(Legalizer), VF(Info.Shape.VF.getKnownMinValue()) {}

VecCloneImpl::Factory::~Factory() = default;

// Returns an empty string when the variant can be built, otherwise the reason. It only reads the
// function, so a refusal leaves the module unchanged.
std::string VecCloneImpl::Factory::whyNotBuildable(const Function &F, const VFInfo &Info,
                                                   ArrayRef<Value *> ElementSizes) {
  if (Info.Shape.VF.isScalable())
    return "scalable vector length";
  // A body under a reserved name would be taken for an intrinsic.
  if (StringRef(Info.VectorName).starts_with("llvm."))
    return "reserved vector name";
  const unsigned Lanes = Info.Shape.VF.getKnownMinValue();
  if (Lanes > MaxLanes)
    return "more than 128 lanes";
  if (F.isVarArg())
    return "variable arguments";
  // A call that must stay in tail position cannot move into the lane loop.
  for (const Instruction &I : instructions(F))
    if (const auto *Call = dyn_cast<CallInst>(&I); Call && Call->isMustTailCall())
      return "musttail call";
  // The mask is listed among the parameters but has no scalar argument: a masked variant of a
  // two-argument function lists three parameters, and 3 - 1 matches.
  const unsigned Parameters = Info.Shape.Parameters.size() - (Info.isMasked() ? 1 : 0);
  if (Parameters != F.arg_size())
    return "parameter count";

  const DataLayout &DL = F.getDataLayout();
  uint64_t BufferBytes = 0;
  // Sizes are taken in laid-out form, as the buffers are later allocated. Unused arguments count
  // too, although `widenVectorArgumentsAndReturn` gives them no buffer.
  auto addBuffer = [&](Type *Ty) {
    BufferBytes += DL.getTypeAllocSize(laidOutType(DL, Ty)).getFixedValue();
  };
  Type *Return = F.getReturnType();
  if (!Return->isVoidTy()) {
    if (!isWidenableType(Return))
      return "return type";
    addBuffer(widenTypeForVariant(Return, Lanes));
  }
  // The mask's element type is only chosen in `cloneFunction`, so 64-bit lanes are counted here.
  if (Info.isMasked())
    addBuffer(FixedVectorType::get(Type::getInt64Ty(F.getContext()), Lanes));

  for (const VFParameter &Parameter : Info.Shape.Parameters) {
    if (Parameter.ParamKind == VFParamKind::GlobalPredicate)
      continue;
    const Argument *Arg = F.getArg(Parameter.ParamPos);
    Type *Ty = Arg->getType();
    const VFParamKind Kind = Parameter.ParamKind;
    if (Arg->hasInAllocaAttr() || Arg->hasPreallocatedAttr() || Arg->hasSwiftErrorAttr())
      return "argument passed in the caller's frame";
    // Such an argument is one piece of memory passed by address. Only a uniform one can be used by
    // all lanes as it stands.
    if (Kind != VFParamKind::OMP_Uniform && (Arg->hasByValAttr() || Arg->hasStructRetAttr()))
      return "by-value argument that is not uniform";
    if (isVectorKind(Kind)) {
      if (!isWidenableType(Ty))
        return "argument type";
      addBuffer(widenTypeForVariant(Ty, Lanes));
      continue;
    }
    if (Kind == VFParamKind::OMP_Uniform)
      continue;
    if (hasStepPosition(Kind)) {
      const Argument *Step = F.getArg(Parameter.LinearStepOrPos);
      if (!Step->getType()->isIntegerTy())
        return "step parameter type";
    }
    Value *ElementSize = ElementSizes[Parameter.ParamPos];
    if (isLinearKind(Kind)) {
      if (!isLinearScalarType(Ty))
        return "linear argument type";
      // A step held in a parameter counts elements, so without the element size it cannot be
      // turned into a byte offset.
      if (Ty->isPointerTy() && hasStepPosition(Kind) && !ElementSize)
        return "pointer step without element size";
      continue;
    }
    if (isUValKind(Kind)) {
      if (!Ty->isPointerTy())
        return "uval argument type";
      Type *Pointee = getArgPointerElementType(const_cast<Argument *>(Arg), ElementSize);
      if (!Pointee || !VectorType::isValidElementType(Pointee))
        return "uval pointee type";
      // The body reads each lane's copy through the pointer, as the
      // pointee's own type: a vector of copies stores them bit after bit,
      // which is the same layout only when the pointee fills its
      // allocation.
      if (laidOutType(DL, Pointee) != Pointee)
        return "uval pointee type";
      if (Pointee->isPointerTy() && Kind == VFParamKind::OMP_LinearUValPos && !ElementSize)
        return "pointer step without element size";
      addBuffer(FixedVectorType::get(Pointee, Lanes));
      continue;
    }
    return "parameter kind";
  }
  if (BufferBytes > MaxLaneBufferBytes)
    return "lane buffers above 64 KiB";
  return std::string();
}

// Null means that `cloneFunction` declined. Otherwise the control flow is shaped first, then
// arguments and result are rewritten, and the directives come last because their clauses list the
// memory that the earlier steps created.
Function *VecCloneImpl::Factory::run() {
  if (!cloneFunction())
    return nullptr;
  unifyReturns();
  // A void body that only returns has nothing to repeat per lane, so it stays without a loop or
  // directives.
  if (Clone->getReturnType()->isVoidTy() && isa<ReturnInst>(Clone->getEntryBlock().front())) {
    Placeholders.clear();
    return Clone;
  }
  splitEntryIntoLoop();
  // The preheader sits between the entry block and the loop, and later receives the reloads of
  // uniform and linear arguments.
  LoopPreheader =
      EntryBlock->splitBasicBlock(EntryBlock->getTerminator()->getIterator(), "simd.loop.preheader");
  splitLoopIntoReturn();
  LoopLatch = BasicBlock::Create(M.getContext(), "simd.loop.latch", Clone, ReturnBlock);
  // Every edge into the return block now ends a lane and goes to the latch instead. This must come
  // before the latch gets its own branch, or that exit edge would be redirected to the latch as
  // well.
  ReturnBlock->replaceAllUsesWith(LoopLatch);
  createPhiAndBackedgeForLoop();

  AllocaInst *MaskBuffer = widenVectorArgumentsAndReturn();
  // Uniform arguments go before linear ones, because a linear step held in a parameter is looked
  // up in `UniformMap`.
  processUniformArgs();
  processLinearArgs();
  updateReturnBlockInstructions();
  // The mask test is added once the lane loads and the result store are in place, so that the
  // split moves them under the mask with the rest of the body.
  if (Info.isMasked())
    storeResultOnEveryLane(insertSplitForMaskedVariant(MaskBuffer));
  Parent->handleLanguageSpecifics(F, Index, Clone, EntryBlock, Info, VMap);
  insertEndRegion(insertBeginRegion());
  Clone->addFnAttr(MayHaveOpenmpDirectiveAttr, "true");
  disableLoopUnrolling();

  // A placeholder is an argument of no function, and a value must not be destroyed while it has
  // uses. Uses that are still left receive poison before the list is cleared.
  for (unique_value &Placeholder : Placeholders)
    if (!Placeholder->use_empty())
      Placeholder->replaceAllUsesWith(PoisonValue::get(Placeholder->getType()));
  Placeholders.clear();
  return Clone;
}

// Fails when the legalizer refuses the signature, or when no function is obtained or the one
// obtained already has a body, which is then left alone.
bool VecCloneImpl::Factory::cloneFunction() {
  LLVMContext &C = M.getContext();
  // The element type is chosen in order: i32 for the functions recognised by name, then i1 if the
  // option asks for it, otherwise the variant's characteristic type.
  if (Info.isMasked())
    MaskElementType = isKVLMDeviceScalarFunctionName(F.getName()) ? Type::getInt32Ty(C)
                      : Usei1MaskForSimdFunctions                 ? Type::getInt1Ty(C)
                                                  : calcCharacteristicType(F, Info);
  buildVectorVariantLogicalSignature(F, Info, MaskElementType, LogicalArgTypes,
                                     LogicalReturnType);
  if (!Legalizer.calcVectorVariantLegalizationInfo(ArgChunks, ReturnChunks, LogicalArgTypes,
                                                   LogicalReturnType, Info))
    return false;
  FunctionType *VariantType = nullptr;
  Clone = getOrInsertVectorVariantFunction(VariantType, F, Info, LogicalArgTypes,
                                           LogicalReturnType, ArgChunks, ReturnChunks);
  if (!Clone || !Clone->isDeclaration())
    return false;

  // One logical argument may occupy several arguments of the variant, so this iterator advances
  // per chunk. With 2 chunks for `a` and 1 for `b`, the names become a.0, a.1 and b.
  auto NextArg = Clone->arg_begin();
  for (unsigned Logical = 0; Logical < LogicalArgTypes.size(); ++Logical) {
    const bool IsMask = Logical >= F.arg_size();
    const StringRef Name = IsMask ? StringRef("mask") : F.getArg(Logical)->getName();
    SmallVector<Argument *, 2> &Chunks = ChunkArgs.emplace_back();
    for (unsigned Chunk = 0; Chunk < ArgChunks[Logical]; ++Chunk, ++NextArg) {
      Chunks.push_back(&*NextArg);
      if (!Name.empty())
        NextArg->setName(ArgChunks[Logical] == 1 ? Twine(Name) : Name + "." + Twine(Chunk));
    }
    if (IsMask)
      continue;
    Argument *Scalar = F.getArg(Logical);
    Value *Body = Chunks.front();
    // An argument whose type is unchanged is used directly. A widened one cannot replace its
    // scalar, so a detached argument of the scalar type stands in until `updateVectorArgumentUses`
    // puts lane loads in its place.
    if (Body->getType() != Scalar->getType()) {
      Placeholders.emplace_back(new Argument(Scalar->getType(), Scalar->getName()));
      Body = Placeholders.back().get();
    }
    BodyArgs.push_back(Body);
    VMap[Scalar] = Body;
  }

  SmallVector<ReturnInst *, 4> Returns;
  // Cloning needs a `VMap` entry for each scalar argument, which the loop above made. It also
  // copies the scalar function's attributes, so the variant's own are set only afterwards.
  CloneFunctionInto(Clone, &F, VMap, CloneFunctionChangeType::LocalChangesOnly, Returns);
  updateVectorVariantAttributes(*Clone, F, Info, LogicalArgTypes, ArgChunks);
  Clone->removeFnAttr("vector-variants");
  Clone->removeFnAttr("vector-dispatch");
  for (const VFParameter &Parameter : Info.Shape.Parameters)
    if (Parameter.Alignment > Align(1) && Parameter.ParamPos < ChunkArgs.size())
      for (Argument *Chunk : ChunkArgs[Parameter.ParamPos])
        if (Chunk->getType()->isPtrOrPtrVectorTy())
          Chunk->addAttr(Attribute::getWithAlignment(C, Parameter.Alignment));
  return true;
}

void VecCloneImpl::Factory::unifyReturns() {
  // A lane that returned early would leave the lane loop, and a second
  // return would hand back one lane's scalar: every return goes to one.
  SmallVector<ReturnInst *, 4> Returns;
  for (BasicBlock &BB : *Clone)
    if (auto *Ret = dyn_cast<ReturnInst>(BB.getTerminator()))
      Returns.push_back(Ret);
  if (Returns.size() < 2)
    return;
  LLVMContext &C = M.getContext();
  // Every former return becomes a branch to this block, and its value, if there is one, an
  // incoming value of the PHI. A function with one return or none was left as it is.
  BasicBlock *Unified = BasicBlock::Create(C, "unified.return", Clone);
  PHINode *Returned = nullptr;
  if (Type *Ty = F.getReturnType(); !Ty->isVoidTy())
    Returned = PHINode::Create(Ty, Returns.size(), "unified.retval", Unified);
  ReturnInst::Create(C, Returned, Unified);
  for (ReturnInst *Ret : Returns) {
    if (Returned)
      Returned->addIncoming(Ret->getReturnValue(), Ret->getParent());
    BranchInst::Create(Unified, Ret->getIterator());
    Ret->eraseFromParent();
  }
}

void VecCloneImpl::Factory::splitEntryIntoLoop() {
  EntryBlock = &Clone->getEntryBlock();
  // The allocas are noted before the split moves them into the header. They go back to the entry
  // block, since inside the loop they would allocate stack again for every lane. The same set
  // later becomes the private clauses.
  for (Instruction &I : *EntryBlock)
    if (auto *AI = dyn_cast<AllocaInst>(&I))
      EntryAllocas.insert(AI);
  LoopHeader = EntryBlock->splitBasicBlock(EntryBlock->begin(), "simd.loop.header");
  for (AllocaInst *AI : EntryAllocas)
    AI->moveBefore(EntryBlock->getTerminator()->getIterator());
}

void VecCloneImpl::Factory::splitLoopIntoReturn() {
  for (BasicBlock &BB : *Clone)
    if (isa<ReturnInst>(BB.getTerminator())) {
      // After `unifyReturns` at most one return is left, so the first found is the only one. It is
      // split off alone, and whatever precedes it stays in the loop body.
      ReturnBlock = BB.splitBasicBlock(BB.getTerminator()->getIterator(), "return");
      return;
    }
  // A body that never returns still needs a block for the latch to exit to.
  ReturnBlock = BasicBlock::Create(M.getContext(), "unreachable.ret", Clone);
  new UnreachableInst(M.getContext(), ReturnBlock);
}

void VecCloneImpl::Factory::createPhiAndBackedgeForLoop() {
  IRBuilder<> B(LoopHeader, LoopHeader->getFirstNonPHIIt());
  Index = B.CreatePHI(B.getInt32Ty(), 2, "index");
  Index->addIncoming(B.getInt32(0), LoopPreheader);
  B.SetInsertPoint(LoopLatch);
  // The counter never exceeds the lane count, which is at most 128, so neither overflow flag can
  // be violated.
  Value *Next = B.CreateAdd(Index, B.getInt32(1), "indvar", /*HasNUW=*/true, /*HasNSW=*/true);
  Index->addIncoming(Next, LoopLatch);
  // The test uses the incremented counter: with `VF` 4 the values 1, 2 and 3 go round again and 4
  // leaves. The body therefore runs at least once.
  Value *More = B.CreateICmpULT(Next, B.getInt32(VF), "vl.cond");
  B.CreateCondBr(More, LoopHeader, ReturnBlock);
}

AllocaInst *VecCloneImpl::Factory::createBuffer(Type *Ty, const Twine &Name,
                                                unsigned AddressSpace) {
  // Each new buffer goes after the last one, so the buffers stay at the top of the entry block in
  // creation order, ahead of the stores added at its end.
  auto *Buffer = new AllocaInst(Ty, AddressSpace, nullptr, DL.getPrefTypeAlign(Ty), Name,
                                LastBuffer ? std::next(LastBuffer->getIterator())
                                           : EntryBlock->begin());
  LastBuffer = Buffer;
  return Buffer;
}

void VecCloneImpl::Factory::storeChunks(unsigned Logical, AllocaInst *Buffer) {
  IRBuilder<> B(EntryBlock->getTerminator());
  ArrayRef<Argument *> Chunks = ChunkArgs[Logical];
  const bool PackedMask =
      Logical + 1 == LogicalArgTypes.size() && CompilationUtils::hasPackedMask(Info);
  auto *Lanes = cast<FixedVectorType>(Buffer->getAllocatedType());
  // An <8 x i32> passed in two chunks has 4 lanes in each, so chunk 1 is stored from lane 4 on, at
  // byte 16.
  const unsigned ChunkLanes = Lanes->getNumElements() / Chunks.size();
  Type *ChunkType = FixedVectorType::get(Lanes->getElementType(), ChunkLanes);
  for (auto [Chunk, Arg] : enumerate(Chunks)) {
    Value *Stored = PackedMask ? generateUnpackIntMask(B, Arg, ChunkLanes, Lanes->getElementType())
                               : layOut(B, Arg, ChunkType, Arg->getName());
    Value *Address = Buffer;
    if (Chunks.size() > 1)
      Address = B.CreateInBoundsGEP(ChunkType, Buffer, B.getInt32(Chunk),
                                    Buffer->getName() + ".gep." + Twine(Chunk));
    B.CreateAlignedStore(Stored, Address, DL.getABITypeAlign(Stored->getType()));
  }
}

// A PHI takes its value on the incoming edge, so the code must go at the end of that predecessor.
// A return lies outside the loop, so its value is computed at the top of the header, where the
// lane index is available.
Instruction *VecCloneImpl::Factory::insertionPointFor(Use &U) {
  auto *User = cast<Instruction>(U.getUser());
  if (auto *Phi = dyn_cast<PHINode>(User))
    return Phi->getIncomingBlock(U)->getTerminator();
  if (isa<ReturnInst>(User))
    return &*LoopHeader->getFirstNonPHIIt();
  return User;
}

void VecCloneImpl::Factory::updateVectorArgumentUses(Value *Body, Type *ScalarType,
                                                     Type *ElementType, AllocaInst *Buffer,
                                                     MaybeAlign Alignment) {
  const std::string ElementName = (Buffer->getName() + ".elem").str();
  // Setting a use unlinks it from the list being walked, hence the early-increment range.
  for (Use &U : make_early_inc_range(Body->uses())) {
    auto *User = cast<Instruction>(U.getUser());
    // The entry block runs before the loop, where there is no lane index to load with.
    if (User->getParent() == EntryBlock)
      continue;
    IRBuilder<> B(insertionPointFor(U));
    auto [Address, LaneAlign] = laneSlot(B, DL, ElementType, Buffer, Index);
    LoadInst *Lane = B.CreateAlignedLoad(ElementType, Address, LaneAlign, ElementName);
    // The declared alignment is that of each lane's pointer, so the assumption is made on the
    // loaded pointer and not on the buffer.
    if (Alignment && Lane->getType()->isPointerTy())
      markAssumption(B.CreateAlignmentAssumption(DL, Lane, Alignment->value()));
    U.set(takeOut(B, Lane, ScalarType, Lane->getName()));
  }
}

AllocaInst *VecCloneImpl::Factory::widenVectorArgumentsAndReturn() {
  AllocaInst *MaskBuffer = nullptr;
  const unsigned AllocaSpace = DL.getAllocaAddrSpace();
  for (const VFParameter &Parameter : Info.Shape.Parameters) {
    const VFParamKind Kind = Parameter.ParamKind;
    if (Kind == VFParamKind::GlobalPredicate) {
      const unsigned Logical = LogicalArgTypes.size() - 1;
      MaskBuffer =
          createBuffer(laidOutType(DL, LogicalArgTypes[Logical]), "vec.mask", AllocaSpace);
      storeChunks(Logical, MaskBuffer);
      continue;
    }
    if (!isVectorKind(Kind))
      continue;
    const unsigned Position = Parameter.ParamPos;
    Value *Body = BodyArgs[Position];
    // An argument the body never uses gets neither a buffer nor stores.
    if (Body->use_empty())
      continue;
    Argument *Scalar = F.getArg(Position);
    AllocaInst *Buffer = createBuffer(laidOutType(DL, LogicalArgTypes[Position]),
                                      "vec." + Scalar->getName(), AllocaSpace);
    storeChunks(Position, Buffer);
    MaybeAlign Alignment;
    if (Parameter.Alignment > Align(1))
      Alignment = Parameter.Alignment;
    updateVectorArgumentUses(Body, Scalar->getType(), laidOutType(DL, Scalar->getType()), Buffer,
                             Alignment);
  }

  if (Clone->getReturnType()->isVoidTy())
    return MaskBuffer;
  auto *Ret = dyn_cast<ReturnInst>(ReturnBlock->getTerminator());
  // When the body never returns, this block ends in unreachable and no result buffer is made.
  if (!Ret)
    return MaskBuffer;
  Value *Returned = Ret->getReturnValue();
  Type *Element = laidOutType(DL, F.getReturnType());
  // The top of the header serves for constants, arguments and values from the entry block, which
  // are all available there. Other values are stored right behind their definition: after the PHIs
  // of the block for a PHI, and in the normal destination for an invoke, since its result exists
  // only there.
  Instruction *InsertBefore = &*LoopHeader->getFirstNonPHIIt();
  if (auto *Def = dyn_cast<Instruction>(Returned); Def && Def->getParent() != EntryBlock) {
    if (isa<PHINode>(Def))
      InsertBefore = &*Def->getParent()->getFirstNonPHIIt();
    else if (auto *Invoke = dyn_cast<InvokeInst>(Def))
      InsertBefore = &*Invoke->getNormalDest()->getFirstInsertionPt();
    else
      InsertBefore = Def->getNextNode();
  }
  IRBuilder<> B(InsertBefore);
  Returned = layOut(B, Returned, Element, Returned->getName());
  ReturnBuffer = createBuffer(laidOutType(DL, LogicalReturnType), "vec.retval", AllocaSpace);
  auto [Slot, SlotAlign] = laneSlot(B, DL, Element, ReturnBuffer, Index);
  // Each lane writes its own slot. The store is remembered so that `storeResultOnEveryLane` can
  // move it later.
  ReturnStore = B.CreateAlignedStore(Returned, Slot, SlotAlign);
  return MaskBuffer;
}

std::pair<Value *, Value *> VecCloneImpl::Factory::getOrCreateArgMemory(Argument *Arg,
                                                                        unsigned Param) {
  // A by-value argument is already the address of memory, so it serves both as the memory and as
  // the value.
  if (Arg->hasByValAttr())
    return {Arg, Arg};
  AllocaInst *Memory =
      createBuffer(Arg->getType(), "alloca." + Arg->getName(), DL.getAllocaAddrSpace());
  // `LastBuffer` moves on to this store, so the next buffer is placed behind it and the alloca and
  // store of an argument stay together.
  auto *Store = new StoreInst(Arg, Memory, std::next(Memory->getIterator()));
  LastBuffer = Store;

  IRBuilder<> B(LoopPreheader, LastReload ? std::next(LastReload->getIterator())
                                          : LoopPreheader->begin());
  LoadInst *Reload = B.CreateLoad(Arg->getType(), Memory, "load." + Arg->getName());
  LastReload = Reload;
  // The replacement also hits the store just made, which would then store its own reload; its
  // operand is set back to the argument straight after.
  Arg->replaceAllUsesWith(Reload);
  Store->setOperand(0, Arg);
  const VFParameter &Parameter = Info.Shape.Parameters[Param];
  if (Parameter.Alignment > Align(1) && Arg->getType()->isPointerTy()) {
    // The assumption is made after the replacement and uses the reload. The mark keeps
    // `processLinearArgs` from advancing it by the step.
    CallInst *Assume = B.CreateAlignmentAssumption(DL, Reload, Parameter.Alignment.value());
    markAssumption(Assume);
    LastReload = Assume;
  }
  emitDebugForParameter(Arg, Memory, Reload);
  return {Memory, Reload};
}

void VecCloneImpl::Factory::processUniformArgs() {
  for (const VFParameter &Parameter : Info.Shape.Parameters)
    if (Parameter.ParamKind == VFParamKind::OMP_Uniform) {
      Argument *Arg = ChunkArgs[Parameter.ParamPos].front();
      UniformMap[Arg] = getOrCreateArgMemory(Arg, Parameter.ParamPos);
    }
}

Value *VecCloneImpl::Factory::generateStrideForArgument(Value *V, unsigned Param,
                                                        Instruction *InsertBefore, Value *Step) {
  IRBuilder<> B(InsertBefore);
  const VFParameter &Parameter = Info.Shape.Parameters[Param];
  // A step held in a parameter is multiplied by the element size, while a constant pointer step is
  // used as bytes unchanged. A step of 2 over 4-byte elements is 8 bytes, which puts lane 3 at
  // offset 24.
  if (V->getType()->isPointerTy()) {
    if (hasStepPosition(Parameter.ParamKind)) {
      // The step counts elements.
      Value *Size = ElementSizes[Param];
      Step = B.CreateSExtOrTrunc(Step, Size->getType());
      Step = B.CreateMul(Step, Size);
      Step = B.CreateSExtOrTrunc(Step, B.getInt32Ty());
    }
    // Both factors must be i32 like the lane index, which is why a scaled step is cast back to
    // that width. The i8 address step then makes the offset count bytes.
    Value *Bytes = B.CreateMul(Step, Index, "stride.bytes");
    return B.CreateGEP(B.getInt8Ty(), V, Bytes, V->getName() + ".gep");
  }
  Type *Ty = V->getType();
  // The step is signed, the lane index is not.
  if (Step->getType() != Ty)
    Step = B.CreateCast(CastInst::getCastOpcode(Step, true, Ty, true), Step, Ty, "stride.cast");
  // The index converts as unsigned and the step as signed, so an i64 argument with step -2 gives
  // the base minus 6 in lane 3.
  Value *Lane = Index;
  if (Ty != Lane->getType())
    Lane = B.CreateCast(CastInst::getCastOpcode(Lane, false, Ty, false), Lane, Ty, "phi.cast");
  if (Ty->isFloatingPointTy()) {
    Value *Offset = B.CreateFMul(Step, Lane, "stride.mul");
    return B.CreateFAdd(V, Offset, "stride.add");
  }
  Value *Offset = B.CreateMul(Step, Lane, "stride.mul");
  return B.CreateAdd(V, Offset, "stride.add");
}

void VecCloneImpl::Factory::processLinearArgs() {
  LLVMContext &C = M.getContext();
  IntegerType *I32 = Type::getInt32Ty(C);
  for (const VFParameter &Parameter : Info.Shape.Parameters) {
    const VFParamKind Kind = Parameter.ParamKind;
    const unsigned Position = Parameter.ParamPos;
    if (!isLinearKind(Kind) && !isUValKind(Kind))
      continue;
    Argument *Arg = ChunkArgs[Position].front();
    Value *Step = nullptr;
    Value *StepOperand = nullptr;
    if (hasStepPosition(Kind)) {
      Argument *StepArg = ChunkArgs[Parameter.LinearStepOrPos].front();
      // The step parameter has to be uniform, as its reload and memory come from `UniformMap`. The
      // reload feeds the arithmetic in the loop, and the memory becomes the operand of the linear
      // clause.
      Step = UniformMap[StepArg].second;
      StepOperand = UniformMap[StepArg].first;
    } else if (Arg->getType()->isPointerTy() || isUValKind(Kind)) {
      Step = ConstantInt::getSigned(I32, Parameter.LinearStepOrPos);
    } else {
      Step = GeneralUtils::getConstantValue<int>(Arg->getType(), C, Parameter.LinearStepOrPos);
    }

    auto [Memory, Reload] = getOrCreateArgMemory(Arg, Position);
    if (isLinearKind(Kind)) {
      LinearMap[Memory] = StepOperand ? StepOperand : Step;
      // Each use gets its own computation at its own insertion point, so it is available where it
      // is needed, including on PHI edges.
      for (Use &U : make_early_inc_range(Reload->uses())) {
        if (isClonerAssumption(U.getUser()))
          continue;
        U.set(generateStrideForArgument(Reload, Position, insertionPointFor(U), Step));
      }
      continue;
    }

    // Linear uval: each lane reads its own copy of the pointee, advanced by
    // the step.
    LinearMap[Memory] = StepOperand ? ConstantInt::get(I32, 0) : Step;
    // The type is looked up on the scalar function's argument, because the clone's uses now go
    // through the memory slot and its reload.
    Type *Pointee = getArgPointerElementType(F.getArg(Position), ElementSizes[Position]);
    auto *LaneType = FixedVectorType::get(Pointee, VF);
    // These instructions are placed at the end of the entry block, since the pointer can be read
    // from its slot only after it was stored there.
    IRBuilder<> B(EntryBlock->getTerminator());
    Value *Fake = B.CreateAlloca(LaneType, DL.getAllocaAddrSpace(), nullptr,
                                 "alloca.fake." + Arg->getName());
    cast<AllocaInst>(Fake)->setAlignment(DL.getPrefTypeAlign(LaneType));
    if (Fake->getType() != Arg->getType())
      Fake = B.CreateAddrSpaceCast(Fake, Arg->getType(), Fake->getName() + ".ascast");
    Value *Pointer = B.CreateLoad(Arg->getType(), Memory, "load." + Arg->getName());
    Value *Base = B.CreateLoad(Pointee, Pointer, "load.elem." + Arg->getName());
    // Every lane's copy starts as the value found behind the pointer; the step is added inside the
    // loop.
    B.CreateStore(B.CreateVectorSplat(VF, Base), Fake);

    // The lanes' copies are set up in parameter order, before the body.
    if (!BodyStart)
      BodyStart = &*LoopHeader->getFirstNonPHIIt();
    B.SetInsertPoint(BodyStart);
    Value *LaneAddress = B.CreateGEP(Pointee, Fake, Index, Fake->getName() + ".gep");
    // From here on the body uses the address of its lane's copy instead of the caller's pointer,
    // except in the alignment assumption, which is about that pointer.
    Reload->replaceUsesWithIf(LaneAddress, [](Use &U) { return !isClonerAssumption(U.getUser()); });
    LoadInst *Element = B.CreateLoad(Pointee, LaneAddress, "load." + LaneAddress->getName());
    // The copy is advanced in place before the body reads it. With 10 behind the pointer and a
    // step of 1, lane 3 finds 13.
    B.CreateStore(generateStrideForArgument(Element, Position, BodyStart, Step), LaneAddress);
  }
}

void VecCloneImpl::Factory::updateReturnBlockInstructions() {
  if (Clone->getReturnType()->isVoidTy() || !isa<ReturnInst>(ReturnBlock->getTerminator()))
    return;
  // Erasing from the back removes users before the values they use; uses that remain elsewhere are
  // replaced with poison.
  while (!ReturnBlock->empty()) {
    Instruction &Last = ReturnBlock->back();
    Last.replaceAllUsesWith(PoisonValue::get(Last.getType()));
    Last.eraseFromParent();
  }
  IRBuilder<> B(ReturnBlock);
  Type *Return = Clone->getReturnType();
  Type *Lanes = ReturnBuffer->getAllocatedType();
  // One chunk means that the whole buffer is the return value, and `takeOut` turns the laid-out
  // lanes back into the declared type.
  if (ReturnChunks == 1) {
    B.CreateRet(takeOut(B, B.CreateLoad(Lanes, ReturnBuffer, "vec.ret"), Return, "vec.ret"));
    return;
  }
  auto *Logical = cast<FixedVectorType>(LogicalReturnType);
  const unsigned ChunkLanes = Logical->getNumElements() / ReturnChunks;
  Type *ChunkType = FixedVectorType::get(Logical->getElementType(), ChunkLanes);
  Type *LaidOutChunk = FixedVectorType::get(Lanes->getScalarType(), ChunkLanes);
  // With several chunks the result is an aggregate, filled one part at a time. Two chunks of an
  // 8-lane result are loaded from lanes 0 to 3 and 4 to 7.
  Value *Aggregate = PoisonValue::get(Return);
  for (unsigned Chunk = 0; Chunk < ReturnChunks; ++Chunk) {
    Value *Address = B.CreateInBoundsGEP(LaidOutChunk, ReturnBuffer, B.getInt32(Chunk),
                                         ReturnBuffer->getName() + ".gep." + Twine(Chunk));
    const std::string Name = "vec.ret." + std::to_string(Chunk);
    Value *Part = takeOut(B, B.CreateLoad(LaidOutChunk, Address, Name), ChunkType, Name);
    Aggregate = B.CreateInsertValue(Aggregate, Part, Chunk,
                                    ReturnBuffer->getName() + ".ins." + Twine(Chunk));
  }
  B.CreateRet(Aggregate);
}

BasicBlock *VecCloneImpl::Factory::insertSplitForMaskedVariant(AllocaInst *MaskBuffer) {
  LLVMContext &C = M.getContext();
  // Splitting after the PHIs leaves only the lane index in the header. The body, with its lane
  // loads, moves to the new block and runs only for active lanes.
  BasicBlock *Then = LoopHeader->splitBasicBlock(LoopHeader->getFirstNonPHIIt(), "simd.loop.then");
  // The empty block gives the latch a separate predecessor for inactive lanes, which
  // `storeResultOnEveryLane` tells apart from the body's edge.
  BasicBlock *Else = BasicBlock::Create(C, "simd.loop.else", Clone, LoopLatch);
  BranchInst::Create(LoopLatch, Else);

  Instruction *OldBranch = LoopHeader->getTerminator();
  IRBuilder<> B(OldBranch);
  Type *Element = cast<FixedVectorType>(MaskBuffer->getAllocatedType())->getElementType();
  Value *Address = B.CreateGEP(Element, MaskBuffer, Index, "mask.gep");
  Value *Lane = B.CreateLoad(Element, Address, "mask.parm");
  // The unordered comparison is also true for a NaN, which is what an unpacked all-ones mask lane
  // is; an ordered one would treat that lane as inactive.
  Value *Active = Element->isFloatingPointTy()
                      ? B.CreateFCmpUNE(Lane, ConstantFP::get(Element, 0.0), "mask.cond")
                      : B.CreateICmpNE(Lane, ConstantInt::get(Element, 0), "mask.cond");
  B.CreateCondBr(Active, Then, Else);
  OldBranch->eraseFromParent();
  return Else;
}

// Needs the split to be done, because it relies on the latch having two predecessors. Without a
// result store, or with any other number of edges into the latch, the store stays where it is.
void VecCloneImpl::Factory::storeResultOnEveryLane(BasicBlock *Else) {
  // Stored under the mask, the result would leave the vectorised clone as a
  // masked store to the stack and a reload of the whole vector, which the
  // processor cannot forward. Stored on every lane, it is one plain store
  // that the reload is folded into. A lane whose mask is off writes the
  // value it would read from the unwritten buffer.
  if (!ReturnStore || !LoopLatch->hasNPredecessors(2))
    return;
  auto *Slot = dyn_cast<GetElementPtrInst>(ReturnStore->getPointerOperand());
  if (!Slot || !Slot->hasOneUse())
    return;
  Value *Result = ReturnStore->getValueOperand();
  // The result is computed only on the body's path, so the latch can use it only through a PHI.
  PHINode *Lane = PHINode::Create(Result->getType(), 2, "vec.retval.lane", LoopLatch->begin());
  for (BasicBlock *Pred : predecessors(LoopLatch))
    Lane->addIncoming(Pred == Else ? UndefValue::get(Result->getType()) : Result, Pred);
  // The slot address was computed under the mask and would not be available on the path of an
  // inactive lane. It moves to the latch first, then its index computation in front of it, and
  // finally the store behind it.
  Slot->moveBefore(LoopLatch->getFirstNonPHIIt());
  // A padded vector's slot starts at an element the lane index computes.
  if (auto *First = dyn_cast<Instruction>(Slot->getOperand(1)); First && First != Index)
    First->moveBefore(Slot->getIterator());
  ReturnStore->moveAfter(Slot);
  ReturnStore->setOperand(0, Lane);
}

// Has to run after the argument steps, since the clauses are read from `LinearMap`, `UniformMap`
// and `EntryAllocas`. The directive's own bundle comes first and the clause bundles follow.
CallInst *VecCloneImpl::Factory::insertBeginRegion() {
  LLVMContext &C = M.getContext();
  Type *I32 = Type::getInt32Ty(C);
  Constant *One = ConstantInt::get(I32, 1);
  const bool Typed = VecCloneTypedOmp;
  // With the option on, a linear pointer's tag is the clause string followed by
  // ":TYPED.PTR_TO_PTR"; with it off, it is the clause string alone.
  auto tag = [Typed](int Clause, StringRef Modifier = "") {
    std::string Tag = VPOAnalysisUtils::getClauseString(Clause).str();
    if (Typed)
      Tag += (":TYPED" + Modifier).str();
    return Tag;
  };

  SmallVector<OperandBundleDef, 8> Bundles;
  Bundles.emplace_back(VPOAnalysisUtils::getDirectiveString(DIR_OMP_SIMD).str(),
                       ArrayRef<Value *>());
  Bundles.emplace_back(VPOAnalysisUtils::getClauseString(QUAL_OMP_SIMDLEN).str(),
                       ArrayRef<Value *>{ConstantInt::get(I32, VF)});
  // A typed clause carries the memory, a null value that stands for the element type, and a count;
  // a linear one adds the step. Pointers are described as i8, which matches
  // `generateStrideForArgument`, where their steps are bytes.
  for (auto [Memory, Step] : LinearMap) {
    Type *Element = memoryElementType(Memory);
    if (!Typed) {
      Bundles.emplace_back(tag(QUAL_OMP_LINEAR), ArrayRef<Value *>{Memory, Step});
    } else if (Element->isPointerTy()) {
      Bundles.emplace_back(tag(QUAL_OMP_LINEAR, ".PTR_TO_PTR"),
                           ArrayRef<Value *>{Memory, Constant::getNullValue(Type::getInt8Ty(C)),
                                             One, Step});
    } else {
      Bundles.emplace_back(tag(QUAL_OMP_LINEAR),
                           ArrayRef<Value *>{Memory, Constant::getNullValue(Element), One, Step});
    }
  }
  for (auto &[Arg, MemoryAndReload] : UniformMap) {
    Value *Memory = MemoryAndReload.first;
    if (Typed)
      Bundles.emplace_back(tag(QUAL_OMP_UNIFORM),
                           ArrayRef<Value *>{Memory,
                                             Constant::getNullValue(memoryElementType(Memory)),
                                             One});
    else
      Bundles.emplace_back(tag(QUAL_OMP_UNIFORM), ArrayRef<Value *>{Memory});
  }
  // Only the scalar function's own entry allocas are private. The lane buffers are not in this
  // set, because all lanes share one buffer and use different slots of it.
  for (AllocaInst *Private : EntryAllocas) {
    if (Typed)
      Bundles.emplace_back(tag(QUAL_OMP_PRIVATE),
                           ArrayRef<Value *>{Private,
                                             Constant::getNullValue(Private->getAllocatedType()),
                                             Private->getArraySize()});
    else
      Bundles.emplace_back(tag(QUAL_OMP_PRIVATE), ArrayRef<Value *>{Private});
  }

  CallInst *Entry = CallInst::Create(IntrinsicUtils::getDirectiveEntryFunction(M), {}, Bundles,
                                     "entry.region", EntryBlock->getTerminator()->getIterator());
  InlineReportHooks::addCallSite(Entry);
  // The split gives the directive a block of its own behind the entry block, so the buffers are
  // already filled when the region begins.
  EntryBlock->splitBasicBlock(Entry->getIterator(), "simd.begin.region");
  return Entry;
}

void VecCloneImpl::Factory::insertEndRegion(CallInst *Entry) {
  BasicBlock *End = BasicBlock::Create(M.getContext(), "simd.end.region", Clone, ReturnBlock);
  // Successor 1 is the latch's exit edge. It now passes through the end directive, so the result
  // buffer is read back after the region has closed.
  cast<BranchInst>(LoopLatch->getTerminator())->setSuccessor(1, End);
  BranchInst *ToReturn = BranchInst::Create(ReturnBlock, End);
  // The end directive is built from the begin call, which ties the two together as one region.
  CallInst *Exit = IntrinsicUtils::createSimdDirectiveEnd(M, Entry);
  Exit->insertBefore(ToReturn->getIterator());
  InlineReportHooks::addCallSite(Exit);
}

void VecCloneImpl::Factory::disableLoopUnrolling() {
  LLVMContext &C = M.getContext();
  MDNode *Disable = MDNode::get(C, MDString::get(C, "llvm.loop.unroll.disable"));
  MDNode *Loop = MDNode::getDistinct(C, {nullptr, Disable});
  // LLVM expects a loop identifier to be a distinct node whose first operand is the node itself.
  // That operand can be filled in only once the node exists, hence the null at first.
  Loop->replaceOperandWith(0, Loop);
  // LLVM looks for the loop metadata on the latch's terminator, so that branch has to be in place
  // already.
  LoopLatch->getTerminator()->setMetadata(LLVMContext::MD_loop, Loop);
}
