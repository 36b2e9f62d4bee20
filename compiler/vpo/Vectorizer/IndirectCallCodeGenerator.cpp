//===- IndirectCallCodeGenerator.cpp - Calls through variant tables -------===//

#include "Vectorizer/IndirectCallCodeGenerator.h"

#include "Transforms/TablePickUnswitchPass.h"
#include "Utils/VectorizerUtils.h"
#include "Vectorizer/Analysis/CallVecDecisions.h"
#include "Vectorizer/Analysis/VPlanDivergenceAnalysis.h"
#include "Vectorizer/CodeGenLLVM.h"
#include "Vectorizer/VPlan/VPBasicBlock.h"
#include "Vectorizer/VPlan/VPExternalValues.h"
#include "Vectorizer/VPlan/VPInstructions.h"

#include "llvm/ADT/StringExtras.h"
#include "llvm/IR/IRBuilder.h"
#include "llvm/IR/GlobalVariable.h"
#include "llvm/IR/Instructions.h"
#include "llvm/IR/Metadata.h"
#include "llvm/IR/Operator.h"
#include "llvm/IR/VFABIDemangler.h"
#include "llvm/Support/CommandLine.h"

#include <algorithm>
#include <tuple>

namespace llvm {
namespace vpo {

static constexpr StringLiteral VectorVariantsAttr = "vector-variants";

/// With false, lanes picking one of two tables every lane shares are served
/// as lanes with any tables are, for comparing the two.
static cl::opt<bool> PickedTableCalls(
    "vplan-indirect-call-picked-tables", cl::init(true), cl::Hidden,
    cl::desc("Call each of two tables a lane condition picks once, with its lanes"));

/// With false, every variant is read from its table at run time, for
/// comparing the two.
static cl::opt<bool> KnownTableCalls(
    "vplan-indirect-call-known-tables", cl::init(true), cl::Hidden,
    cl::desc("Call by name the variants of tables the program defines"));

/// Whether `T` is a lane of a vector the variant takes or returns.
static bool isLaneType(const Type *T) { return T->isIntegerTy() || T->isFloatingPointTy(); }

/// The array type of `G` when it is a constant array of two entries of type
/// `EntryTy` whose initializer is the program's own (a pair of tables).
static ArrayType *constantPairType(const GlobalVariable *G, const Type *EntryTy) {
  if (!G || !G->isConstant() || !G->hasDefinitiveInitializer())
    return nullptr;
  auto *ArrTy = dyn_cast<ArrayType>(G->getValueType());
  return ArrTy && ArrTy->getNumElements() == 2 && ArrTy->getElementType() == EntryTy ? ArrTy
                                                                                      : nullptr;
}

IndirectCallCodeGenerator::IndirectCallCodeGenerator(CodeGenLLVM &CG)
    : CG(CG), VF(CG.VF), MaskValue(CG.MaskValue) {}

IndirectCallCodeGenerator::~IndirectCallCodeGenerator() = default;

bool IndirectCallCodeGenerator::canVectorize(const VPCallInstruction &Call, unsigned VF,
                                             const DivergenceAnalysisBase &DA) {
  const VPCallInstruction::CallVecProperties &Props = Call.getVecProperties();
  if (Call.getVectorizationScenario() != VPCallInstruction::VectorVariant ||
      !Props.MatchedVecVariant || Call.getNumArgOperands() == 0 ||
      !Call.getArgOperand(0)->getType()->isPointerTy())
    return false;
  const VFInfo &Variant = *Props.MatchedVecVariant;
  if (Variant.Shape.VF.isScalable() || Variant.Shape.VF.getFixedValue() != VF)
    return false;
  // Lanes a mask leaves off, and lanes of other tables, must not be called:
  // only a masked variant can serve a predicated block or several tables.
  bool Predicated = Call.getParent() && Call.getParent()->getPredicate();
  if (!Variant.isMasked() && (Predicated || DA.isDivergent(*Call.getArgOperand(0))))
    return false;
  Type *RetTy = Call.getType();
  if (!RetTy->isVoidTy() && !isLaneType(RetTy))
    return false;
  // Every argument after the table is one parameter; the mask comes last.
  unsigned NumArgs = Call.getNumArgOperands() - 1;
  unsigned Seen = 0;
  ArrayRef<VFParameter> Params = Variant.Shape.Parameters;
  for (unsigned K = 0, E = Params.size(); K != E; ++K) {
    const VFParameter &P = Params[K];
    if (P.ParamKind == VFParamKind::GlobalPredicate) {
      if (K + 1 != E)
        return false;
      continue;
    }
    if (P.ParamPos != K || P.ParamPos >= NumArgs)
      return false;
    Type *T = Call.getArgOperand(1 + P.ParamPos)->getType();
    switch (P.ParamKind) {
    case VFParamKind::Vector:
      if (!isLaneType(T))
        return false;
      break;
    case VFParamKind::OMP_Uniform:
      if (!isLaneType(T) && !T->isPointerTy())
        return false;
      break;
    default:
      return false;
    }
    ++Seen;
  }
  if (Seen != NumArgs)
    return false;
  // The table holds the variants in the order of the call's list: the
  // decision's index must name this variant there.
  const CallInst *CI = Call.getUnderlyingCallInst();
  if (!CI || !CI->hasFnAttr(VectorVariantsAttr))
    return false;
  SmallVector<StringRef, 8> Names;
  SplitString(CI->getFnAttr(VectorVariantsAttr).getValueAsString(), Names, ",");
  if (Props.MatchedVecVariantIndex >= Names.size())
    return false;
  // An entry is "<mangled name>(<vector name>)", or the mangled name when
  // that is the vector name.
  StringRef Entry = Names[Props.MatchedVecVariantIndex].trim();
  if (Entry == Variant.VectorName)
    return true;
  return Entry.consume_back(")") && Entry.contains('(') &&
         Entry.rsplit('(').second == Variant.VectorName;
}

bool IndirectCallCodeGenerator::vectorize(VPCallInstruction *Call) {
  Variant = &*Call->getVecProperties().MatchedVecVariant;
  vectorizeCallArgs(Call);
  if (CG.isDivergent(Call->getArgOperand(0)))
    generateCodeForNonUniformIndirectCall(Call);
  else
    generateCodeForUniformIndirectCall(Call);
  return true;
}

void IndirectCallCodeGenerator::vectorizeCallArgs(VPCallInstruction *Call) {
  // The table is not an argument of the variant.
  for (const VFParameter &P : Variant->Shape.Parameters) {
    if (P.ParamKind == VFParamKind::GlobalPredicate)
      continue;
    VPValue *Op = Call->getArgOperand(1 + P.ParamPos);
    Value *A = P.ParamKind == VFParamKind::OMP_Uniform ? CG.getScalarValue(Op, 0)
                                                        : CG.getVectorValue(Op);
    VecArgs.push_back(A);
  }
}

Value *IndirectCallCodeGenerator::createVectorMaskArg(VPCallInstruction *Call, Value *Mask) {
  Type *Characteristic = CallVecDecisions::calcCharacteristicType(*Call, *Variant);
  return VectorizerUtils::createVectorMaskArg(CG.Builder, Characteristic, Mask);
}

FunctionType *IndirectCallCodeGenerator::variantType(VPCallInstruction *Call) const {
  Type *RetTy = Call->getType();
  SmallVector<Type *, 4> Tys;
  for (Value *A : VecArgs)
    Tys.push_back(A->getType());
  return FunctionType::get(RetTy->isVoidTy() ? RetTy : getWidenedType(RetTy, VF), Tys, false);
}

CallInst *IndirectCallCodeGenerator::generateIndirectCall(VPCallInstruction *Call,
                                                          Value *TablePointer) {
  IRBuilder<> &B = CG.Builder;
  FunctionType *FTy = variantType(Call);
  unsigned AS = cast<PointerType>(TablePointer->getType())->getAddressSpace();
  Type *EntryTy = B.getPtrTy(AS);
  unsigned Index = Call->getVecProperties().MatchedVecVariantIndex;
  // A function's table is filled once, when the program is built, and a
  // function pointer names code, not data a kernel may write: its entries
  // never change. A table the program defines is read here, and its
  // variant called by name. The read of any other table is marked so: the
  // read of a table every lane shares is made once before the loop rather
  // than before every call, which the call would otherwise be taken to
  // overwrite.
  if (Function *Known = knownEntry(TablePointer, Index, FTy))
    return B.CreateCall(FTy, Known, VecArgs);
  Value *Slot = B.CreateConstGEP1_32(EntryTy, TablePointer, Index);
  LoadInst *Target = B.CreateLoad(EntryTy, Slot);
  Target->setMetadata(LLVMContext::MD_invariant_load, MDNode::get(B.getContext(), {}));
  return B.CreateCall(FTy, Target, VecArgs);
}

Function *IndirectCallCodeGenerator::knownEntry(Value *TablePointer, unsigned Index,
                                                FunctionType *FTy) {
  if (!KnownTableCalls || !TablePointer)
    return nullptr;
  // A definitive initializer is the table the program was built with; an
  // entry that is not a function of the call's type (a table filled some
  // other way) is read at run time.
  auto *G = dyn_cast<GlobalVariable>(TablePointer->stripPointerCasts());
  if (!G || !G->hasDefinitiveInitializer())
    return nullptr;
  Constant *Entry = G->getInitializer()->getAggregateElement(Index);
  auto *F = Entry ? dyn_cast<Function>(Entry->stripPointerCasts()) : nullptr;
  return F && F->getFunctionType() == FTy ? F : nullptr;
}

std::pair<Value *, GlobalVariable *> IndirectCallCodeGenerator::constantPairRead(Value *Table) {
  // `tables[i]`, read from a constant array of two tables, as `[2 x ptr]`
  // from element 0 or as `ptr` from the base.
  auto *Load = dyn_cast<LoadInst>(Table);
  if (!KnownTableCalls || !Load || !Load->isSimple())
    return {};
  auto *GEP = dyn_cast<GEPOperator>(Load->getPointerOperand());
  auto *G = GEP ? dyn_cast<GlobalVariable>(GEP->getPointerOperand()->stripPointerCasts())
                : nullptr;
  Type *PtrTy = Load->getType();
  ArrayType *ArrTy = constantPairType(G, PtrTy);
  if (!ArrTy)
    return {};
  Value *At = nullptr;
  if (GEP->getSourceElementType() == ArrTy && GEP->getNumIndices() == 2) {
    auto *Zero = dyn_cast<ConstantInt>(GEP->getOperand(1));
    if (!Zero || !Zero->isZero())
      return {};
    At = GEP->getOperand(2);
  } else if (GEP->getSourceElementType() == PtrTy && GEP->getNumIndices() == 1) {
    At = GEP->getOperand(1);
  }
  if (!At || !At->getType()->isIntegerTy())
    return {};
  return {At, G};
}

std::tuple<Value *, Function *, Function *>
IndirectCallCodeGenerator::knownTablePair(Value *Table, unsigned Index, FunctionType *FTy) {
  auto [At, G] = constantPairRead(Table);
  if (!At)
    return {};
  Constant *Entries = G->getInitializer();
  Function *Entry0 = knownEntry(Entries->getAggregateElement(0u), Index, FTy);
  Function *Entry1 = knownEntry(Entries->getAggregateElement(1u), Index, FTy);
  if (!Entry0 || !Entry1)
    return {};
  return {At, Entry0, Entry1};
}

bool IndirectCallCodeGenerator::distinctTables(Constant *Entries) {
  if (!KnownTableCalls)
    return false;
  // Only a table the program defines is surely there and its own: a
  // declaration may be weak (null) or name the other table's storage, and a
  // replaceable definition may be linked away.
  auto Table = [Entries](unsigned K) -> GlobalVariable * {
    Constant *Entry = Entries->getAggregateElement(K);
    auto *G = Entry ? dyn_cast<GlobalVariable>(Entry->stripPointerCasts()) : nullptr;
    return G && G->hasDefinitiveInitializer() ? G : nullptr;
  };
  GlobalVariable *T0 = Table(0), *T1 = Table(1);
  // Constants whose address does not matter may be merged into one.
  return T0 && T1 && T0 != T1 &&
         !(T0->isConstant() && T1->isConstant() &&
           (T0->hasAtLeastLocalUnnamedAddr() || T1->hasAtLeastLocalUnnamedAddr()));
}

Value *IndirectCallCodeGenerator::emitCallOfTable(VPCallInstruction *Call, Value *Table) {
  IRBuilder<> &B = CG.Builder;
  FunctionType *FTy = variantType(Call);
  auto [At, Entry0, Entry1] =
      knownTablePair(Table, Call->getVecProperties().MatchedVecVariantIndex, FTy);
  if (!At)
    return generateIndirectCall(Call, Table);
  if (Entry0 == Entry1)
    return B.CreateCall(FTy, Entry0, VecArgs);
  // A table read from a constant array of two is one of those two, which
  // the program defines (a read inside the array has index 0 or 1): the
  // variant the index picks is called by name.
  Value *PicksEntry1 = B.CreateICmpNE(At, Constant::getNullValue(At->getType()), "fptr_entry1");
  BasicBlock *Head = B.GetInsertBlock();
  Function *F = Head->getParent();
  LLVMContext &Ctx = B.getContext();
  BasicBlock *JoinBB;
  Instruction *Rest = nullptr;
  if (B.GetInsertPoint() == Head->end()) {
    JoinBB = BasicBlock::Create(Ctx, "indirect.call.entry.join", F, Head->getNextNode());
  } else {
    Rest = &*B.GetInsertPoint();
    JoinBB = Head->splitBasicBlock(Rest->getIterator(), "indirect.call.entry.join");
    Head->getTerminator()->eraseFromParent();
  }
  BasicBlock *Call1BB = BasicBlock::Create(Ctx, "indirect.call.entry1", F, JoinBB);
  BasicBlock *Call0BB = BasicBlock::Create(Ctx, "indirect.call.entry0", F, JoinBB);
  for (BasicBlock *BB : {Call1BB, Call0BB, JoinBB})
    CG.enterBlock(BB);
  B.SetInsertPoint(Head);
  // Marked, so that a loop whose index does not change is versioned on
  // it (TablePickUnswitchPass) and calls one variant straight through.
  BranchInst *Pick = B.CreateCondBr(PicksEntry1, Call1BB, Call0BB);
  Pick->setMetadata(TablePickMetadataName, MDNode::get(Ctx, {}));
  B.SetInsertPoint(Call1BB);
  CallInst *Result1 = B.CreateCall(FTy, Entry1, VecArgs);
  B.CreateBr(JoinBB);
  B.SetInsertPoint(Call0BB);
  CallInst *Result0 = B.CreateCall(FTy, Entry0, VecArgs);
  B.CreateBr(JoinBB);
  if (Rest)
    B.SetInsertPoint(Rest);
  else
    B.SetInsertPoint(JoinBB);
  if (Call->getType()->isVoidTy())
    return nullptr;
  IRBuilderBase::InsertPointGuard Guard(B);
  B.SetInsertPoint(JoinBB, JoinBB->begin());
  PHINode *Result = B.CreatePHI(FTy->getReturnType(), 2, "indirect_call_return_entry");
  Result->addIncoming(Result1, Call1BB);
  Result->addIncoming(Result0, Call0BB);
  return Result;
}

void IndirectCallCodeGenerator::generateCodeForUniformIndirectCall(VPCallInstruction *Call) {
  IRBuilder<> &B = CG.Builder;
  if (Variant->isMasked()) {
    Value *Mask = MaskValue ? MaskValue : ConstantInt::getTrue(getWidenedType(B.getInt1Ty(), VF));
    VecArgs.push_back(createVectorMaskArg(Call, Mask));
  }
  Value *Table = CG.getScalarValue(Call->getArgOperand(0), 0);
  if (!MaskValue) {
    BasicBlock *Before = B.GetInsertBlock();
    Value *Result = emitCallOfTable(Call, Table);
    if (B.GetInsertBlock() != Before)
      CG.TransformState->PrevIRBlock = B.GetInsertBlock();
    if (!Call->getType()->isVoidTy())
      CG.VPWidenMap[Call] = Result;
    return;
  }
  // Under a mask with no lane set nothing is called: the table is not even
  // read.
  Value *Guard = CG.getMaskNotAllZero();
  CallInst *C = generateIndirectCall(Call, Table);
  if (auto *Target = dyn_cast<Instruction>(C->getCalledOperand()))
    CG.PredicatedInsts.push_back({Target, Guard});
  CG.PredicatedInsts.push_back({C, Guard});
  if (!C->getType()->isVoidTy())
    CG.VPWidenMap[Call] = C;
}

void IndirectCallCodeGenerator::generateCodeForNonUniformIndirectCall(VPCallInstruction *Call) {
  if (generateCodeForTwoUniformTables(Call))
    return;
  IRBuilder<> &B = CG.Builder;
  auto *PtrTy = cast<PointerType>(Call->getArgOperand(0)->getType());
  NullFuncPtrs = Constant::getNullValue(getWidenedType(PtrTy, VF));
  VectorOfFuncPtrs = CG.getVectorValue(Call->getArgOperand(0));
  if (MaskValue)
    VectorOfFuncPtrs =
        B.CreateSelect(MaskValue, VectorOfFuncPtrs, NullFuncPtrs, "original_vector_of_func_ptr");

  CallBlock = B.GetInsertBlock();
  Instruction *At = &*B.GetInsertPoint();
  LLVMContext &Ctx = B.getContext();
  Function *F = CallBlock->getParent();
  ExitBB = CallBlock->splitBasicBlock(At->getIterator(), "indirect.call.loop.exit");
  SearchBB = BasicBlock::Create(Ctx, "indirect.call.first.search", F, ExitBB);
  FirstCallBB = BasicBlock::Create(Ctx, "indirect.call.first", F, ExitBB);
  SecondCallBB = BasicBlock::Create(Ctx, "indirect.call.second", F, ExitBB);
  VectorCallBB = BasicBlock::Create(Ctx, "vector.indirect.call", F, ExitBB);
  for (BasicBlock *BB : {SearchBB, FirstCallBB, SecondCallBB, VectorCallBB, ExitBB})
    CG.enterBlock(BB);

  fillFirstIndirectCallBBs(Call);
  fillVectorIndirectCallBB(Call);
  fillIndirectCallLoopExitBB(Call);
  B.SetInsertPoint(At);
  CG.TransformState->PrevIRBlock = ExitBB;
}

std::pair<VPValue *, Constant *>
IndirectCallCodeGenerator::constantTablePair(VPValue *Tables) {
  auto *Load = dyn_cast<VPLoadStoreInst>(Tables);
  if (!Load || Load->getOpcode() != Instruction::Load || Load->isVolatile() ||
      Load->getOrdering() != AtomicOrdering::NotAtomic)
    return {};
  auto *GEP = dyn_cast<VPGEPInstruction>(Load->getPointerOperand());
  if (!GEP || !CG.isDivergent(GEP))
    return {};
  VPValue *Base = GEP->getPointerOperand();
  Value *BaseValue = Base->getUnderlyingValue();
  if (auto *C = dyn_cast<VPConstant>(Base))
    BaseValue = C->getConstant();
  // A cast to another address space reads the same memory.
  auto *G = dyn_cast_or_null<GlobalVariable>(BaseValue ? BaseValue->stripPointerCasts() : nullptr);
  Type *PtrTy = Tables->getType();
  ArrayType *ArrTy = constantPairType(G, PtrTy);
  if (!ArrTy)
    return {};
  // `tables[i]`, as `[2 x ptr]` from element 0 or as `ptr` from the base.
  VPValue *Index = nullptr;
  if (GEP->getSourceElementType() == ArrTy && GEP->getNumIndices() == 2) {
    auto *Zero = dyn_cast<VPConstantInt>(GEP->getOperand(1));
    if (!Zero || Zero->getZExtValue() != 0)
      return {};
    Index = GEP->getOperand(2);
  } else if (GEP->getSourceElementType() == PtrTy && GEP->getNumIndices() == 1) {
    Index = GEP->getOperand(1);
  }
  if (!Index || !Index->getType()->isIntegerTy())
    return {};
  return {Index, G->getInitializer()};
}

bool IndirectCallCodeGenerator::generateCodeForTwoUniformTables(VPCallInstruction *Call) {
  // Lanes that pick one of two tables every lane shares by a condition, as
  // `c ? t : f` gives them, hold at most those two: each is called once
  // with the lanes the condition gives it, with no search through the
  // lanes' tables and nothing read back after a call.
  if (!PickedTableCalls)
    return false;
  IRBuilder<> &B = CG.Builder;
  Value *Cond, *TrueTable, *FalseTable;
  // Set when both tables are read from one constant array of two distinct
  // tables the program defines, at `TrueAt` and `FalseAt`.
  bool KnownDistinct = false;
  Value *TrueAt = nullptr, *FalseAt = nullptr;
  auto *Sel = dyn_cast<VPInstruction>(Call->getArgOperand(0));
  if (Sel && Sel->getOpcode() == Instruction::Select &&
      Sel->getOperand(0)->getType()->isIntegerTy(1) && !CG.isDivergent(Sel->getOperand(1)) &&
      !CG.isDivergent(Sel->getOperand(2))) {
    bool Even = false;
    Cond = parityLanes(Sel->getOperand(0), Even);
    if (!Cond)
      Cond = CG.getVectorValue(Sel->getOperand(0));
    TrueTable = CG.getScalarValue(Sel->getOperand(Even ? 2 : 1), 0);
    FalseTable = CG.getScalarValue(Sel->getOperand(Even ? 1 : 2), 0);
    GlobalVariable *TrueArray, *FalseArray;
    std::tie(TrueAt, TrueArray) = constantPairRead(TrueTable);
    std::tie(FalseAt, FalseArray) = constantPairRead(FalseTable);
    KnownDistinct = TrueArray && TrueArray == FalseArray &&
                    distinctTables(TrueArray->getInitializer());
  } else if (auto [Index, Entries] = constantTablePair(Call->getArgOperand(0)); Index) {
    // Tables read from a constant array of two at a lane's index: a lane
    // that reads it reads inside the array, so its index is 0 or 1.
    Value *Lanes = CG.getVectorValue(Index);
    Cond = B.CreateICmpNE(Lanes, Constant::getNullValue(Lanes->getType()), "fptr_entry1");
    TrueTable = Entries->getAggregateElement(1u);
    FalseTable = Entries->getAggregateElement(0u);
  } else {
    return false;
  }
  auto *MaskTy = cast<VectorType>(Cond->getType());
  Value *Active = MaskValue ? MaskValue : Constant::getAllOnesValue(MaskTy);
  Value *None = Constant::getNullValue(MaskTy);
  // Lanes off the mask may hold any condition: they are cleared by a
  // select, never an and, so that no such lane reaches a branch.
  Value *CondLanes = MaskValue ? B.CreateSelect(MaskValue, Cond, None) : Cond;
  Value *OtherLanes =
      MaskValue ? B.CreateSelect(MaskValue, B.CreateNot(Cond), None) : B.CreateNot(Cond);
  // One table for both sides is one call for every active lane. Two
  // distinct tables the program defines are never null, and two reads of
  // their array give one table exactly when both pick the same entry (a
  // read inside the array has index 0 or 1): the tests fold where the
  // indices are known, as in a loop versioned on the index.
  Value *Same;
  if (KnownDistinct) {
    auto PicksEntry1 = [&B](Value *At) {
      return B.CreateICmpNE(At, Constant::getNullValue(At->getType()));
    };
    Same = B.CreateICmpEQ(PicksEntry1(TrueAt), PicksEntry1(FalseAt), "same_fptr");
  } else {
    Same = B.CreateICmpEQ(TrueTable, FalseTable, "same_fptr");
  }
  Value *TrueLanes = B.CreateSelect(Same, Active, CondLanes, "true_fptr_mask");
  Value *FalseLanes = B.CreateSelect(Same, None, OtherLanes, "false_fptr_mask");

  BasicBlock *Head = B.GetInsertBlock();
  Instruction *At = &*B.GetInsertPoint();
  LLVMContext &Ctx = B.getContext();
  Function *F = Head->getParent();
  ExitBB = Head->splitBasicBlock(At->getIterator(), "indirect.call.loop.exit");
  BasicBlock *TrueCallBB = BasicBlock::Create(Ctx, "indirect.call.true", F, ExitBB);
  BasicBlock *TrueJoinBB = BasicBlock::Create(Ctx, "indirect.call.true.join", F, ExitBB);
  BasicBlock *FalseCallBB = BasicBlock::Create(Ctx, "indirect.call.false", F, ExitBB);
  for (BasicBlock *BB : {TrueCallBB, TrueJoinBB, FalseCallBB, ExitBB})
    CG.enterBlock(BB);
  Head->getTerminator()->eraseFromParent();

  // A table is called when it is not null and some lane picks it.
  auto Calls = [&](Value *Table, Value *Lanes, const Twine &Name) {
    Value *Any = B.CreateICmpNE(B.CreateBitCast(Lanes, B.getIntNTy(VF)), B.getIntN(VF, 0),
                                KnownDistinct ? Name : "");
    return KnownDistinct ? Any : B.CreateAnd(B.CreateIsNotNull(Table), Any, Name);
  };
  B.SetInsertPoint(Head);
  B.CreateCondBr(Calls(TrueTable, TrueLanes, "true_fptr_calls"), TrueCallBB, TrueJoinBB);
  Value *Zero = Call->getType()->isVoidTy()
                    ? nullptr
                    : Constant::getNullValue(getWidenedType(Call->getType(), VF));
  B.SetInsertPoint(TrueCallBB);
  Value *TrueResult = emitTableCall(Call, TrueTable, TrueLanes, Zero, /*ByIndex=*/true);
  BasicBlock *TrueEndBB = B.GetInsertBlock();
  B.CreateBr(TrueJoinBB);

  B.SetInsertPoint(TrueJoinBB);
  PHINode *AfterTrue = nullptr;
  if (TrueResult) {
    AfterTrue = B.CreatePHI(TrueResult->getType(), 2, "indirect_call_return_joined");
    AfterTrue->addIncoming(Zero, Head);
    AfterTrue->addIncoming(TrueResult, TrueEndBB);
  }
  B.CreateCondBr(Calls(FalseTable, FalseLanes, "false_fptr_calls"), FalseCallBB, ExitBB);
  B.SetInsertPoint(FalseCallBB);
  Value *FalseResult = emitTableCall(Call, FalseTable, FalseLanes, AfterTrue, /*ByIndex=*/true);
  BasicBlock *FalseEndBB = B.GetInsertBlock();
  B.CreateBr(ExitBB);

  if (AfterTrue) {
    B.SetInsertPoint(ExitBB, ExitBB->begin());
    PHINode *Result = B.CreatePHI(AfterTrue->getType(), 2, "indirect_call_return_lcssa_phi");
    Result->addIncoming(AfterTrue, TrueJoinBB);
    Result->addIncoming(FalseResult, FalseEndBB);
    CG.VPWidenMap[Call] = Result;
  }
  B.SetInsertPoint(At);
  CG.TransformState->PrevIRBlock = ExitBB;
  return true;
}

Value *IndirectCallCodeGenerator::parityLanes(VPValue *Cond, bool &Even) {
  auto *Cmp = dyn_cast<VPCmpInst>(Cond);
  if (!Cmp || (Cmp->getPredicate() != CmpInst::ICMP_EQ && Cmp->getPredicate() != CmpInst::ICMP_NE))
    return nullptr;
  auto *Zero = dyn_cast<VPConstantInt>(Cmp->getOperand(1));
  auto *And = dyn_cast<VPInstruction>(Cmp->getOperand(0));
  if (!Zero || !Zero->getConstantInt()->isZero() || !And ||
      And->getOpcode() != Instruction::And)
    return nullptr;
  auto *One = dyn_cast<VPConstantInt>(And->getOperand(1));
  if (!One || !One->getConstantInt()->isOne())
    return nullptr;
  Even = Cmp->getPredicate() == CmpInst::ICMP_EQ;
  Value *Lanes = CG.getVectorValue(And->getOperand(0));
  return CG.Builder.CreateTrunc(Lanes, getWidenedType(CG.Builder.getInt1Ty(), VF), "fptr_odd");
}

std::pair<Value *, Value *> IndirectCallCodeGenerator::tableLanes(Value *Table, Value *Tables,
                                                                Value *ToServe) {
  IRBuilder<> &B = CG.Builder;
  Value *Splat = B.CreateVectorSplat(VF, Table, "current.fptr");
  Value *LaneMask = B.CreateICmpEQ(Splat, Tables, "func_ptr_mask");
  // Every lane of this table is served: marked visited.
  Value *Left = B.CreateAnd(ToServe, B.CreateNot(B.CreateBitCast(LaneMask, B.getIntNTy(VF))),
                            "vector_of_func_ptrs_updated");
  return {LaneMask, Left};
}

Value *IndirectCallCodeGenerator::emitTableCall(VPCallInstruction *Call, Value *Table,
                                                Value *LaneMask, Value *Before, bool ByIndex) {
  IRBuilder<> &B = CG.Builder;
  Value *CallMask = MaskValue ? B.CreateAnd(LaneMask, MaskValue, "final_mask") : LaneMask;
  Value *MaskArg = createVectorMaskArg(Call, CallMask);
  SmallVector<Value *, 4> Saved = VecArgs;
  VecArgs.push_back(MaskArg);
  Value *C = ByIndex ? emitCallOfTable(Call, Table) : generateIndirectCall(Call, Table);
  VecArgs = std::move(Saved);
  if (Call->getType()->isVoidTy())
    return nullptr;
  return B.CreateSelect(LaneMask, C, Before, "indirect_call_return_updated");
}

void IndirectCallCodeGenerator::fillFirstIndirectCallBBs(VPCallInstruction *Call) {
  IRBuilder<> &B = CG.Builder;
  // Vector registers do not survive a call, so the loop's state is kept
  // where a call leaves it: the lanes still to serve as bits of one
  // integer, and the lanes' tables in memory, stored once, from which the
  // next table is one load. Lanes without a table (null, or off the mask)
  // are served by no call.
  Function *F = CallBlock->getParent();
  {
    IRBuilderBase::InsertPointGuard Guard(B);
    B.SetInsertPoint(F->getEntryBlock().getTerminator());
    FuncPtrsMem = B.CreateAlloca(VectorOfFuncPtrs->getType(), nullptr, "func_ptrs.mem");
  }
  CallBlock->getTerminator()->eraseFromParent();
  B.SetInsertPoint(CallBlock);
  B.CreateStore(VectorOfFuncPtrs, FuncPtrsMem);
  // The first table is lane 0's whenever that lane calls, as it does in
  // every unmasked group without a null table: taken from the vector
  // itself, with no search and no wait for the lanes' bits. Every lane is
  // still to serve then; null lanes among them are dropped with the first
  // null table the calls after it meet.
  // Lanes off the mask hold null already.
  Value *Lane0Table = B.CreateExtractElement(VectorOfFuncPtrs, uint64_t(0), "lane0_fptr");
  Value *Lane0Calls = B.CreateIsNotNull(Lane0Table, "lane0_calls");
  B.CreateCondBr(Lane0Calls, FirstCallBB, SearchBB);

  // Otherwise the lowest lane that calls, if any, and only the lanes that
  // call are to serve. With no such lane the count of trailing zeros is
  // VF, held to the last lane so that the read stays in the tables'
  // memory; its value is then never used.
  B.SetInsertPoint(SearchBB);
  Value *ToVisit =
      B.CreateBitCast(B.CreateICmpNE(VectorOfFuncPtrs, NullFuncPtrs, "is_not_visited"),
                      B.getIntNTy(VF));
  Value *Lowest = B.CreateBinaryIntrinsic(
      Intrinsic::umin,
      B.CreateBinaryIntrinsic(Intrinsic::cttz, ToVisit, B.getFalse(), nullptr, "first_indx"),
      B.getIntN(VF, VF - 1));
  Type *PtrTy = cast<VectorType>(VectorOfFuncPtrs->getType())->getElementType();
  Value *Slot = B.CreateInBoundsGEP(PtrTy, FuncPtrsMem, B.CreateZExt(Lowest, B.getInt64Ty()));
  Value *Searched = B.CreateLoad(PtrTy, Slot, "first_fptr");
  B.CreateCondBr(B.CreateICmpEQ(ToVisit, B.getIntN(VF, 0), "none_to_visit"), ExitBB,
                 FirstCallBB);

  B.SetInsertPoint(FirstCallBB);
  PHINode *First = B.CreatePHI(PtrTy, 2, "first_fptr.phi");
  First->addIncoming(Lane0Table, CallBlock);
  First->addIncoming(Searched, SearchBB);
  PHINode *ToServe = B.CreatePHI(B.getIntNTy(VF), 2, "to_serve");
  ToServe->addIncoming(B.getIntN(VF, -1), CallBlock);
  ToServe->addIncoming(ToVisit, SearchBB);
  Value *Zero = Call->getType()->isVoidTy()
                    ? nullptr
                    : Constant::getNullValue(getWidenedType(Call->getType(), VF));
  auto [FirstMask, Left] = tableLanes(First, VectorOfFuncPtrs, ToServe);
  FirstLeft = Left;
  FirstResult = emitTableCall(Call, First, FirstMask, Zero);
  B.CreateCondBr(B.CreateICmpEQ(FirstLeft, B.getIntN(VF, 0), "all_visited"), ExitBB,
                 SecondCallBB);

  // The second table, as lanes alternating between two targets have, is
  // called in straight-line code: the loop is entered only with three
  // tables or more.
  B.SetInsertPoint(SecondCallBB);
  std::tie(SecondLeft, SecondResult) = emitNextTableCall(Call, FirstLeft, FirstResult);
  SecondJoinBB = B.GetInsertBlock();
  B.CreateCondBr(B.CreateICmpEQ(SecondLeft, B.getIntN(VF, 0), "all_visited"), ExitBB,
                 VectorCallBB);
}

std::pair<Value *, Value *>
IndirectCallCodeGenerator::emitNextTableCall(VPCallInstruction *Call, Value *ToServe,
                                             Value *Before) {
  IRBuilder<> &B = CG.Builder;
  // The lowest lane still to serve gives the next table.
  Value *Lane = B.CreateBinaryIntrinsic(Intrinsic::cttz, ToServe, B.getTrue(), nullptr, "indx");
  Type *PtrTy = cast<VectorType>(VectorOfFuncPtrs->getType())->getElementType();
  Value *Slot = B.CreateInBoundsGEP(PtrTy, FuncPtrsMem, B.CreateZExt(Lane, B.getInt64Ty()));
  Value *Table = B.CreateLoad(PtrTy, Slot, "current_fptr");
  // The lanes' tables are read again from memory rather than kept in
  // registers, which the call before would have spilled. The read is
  // volatile: otherwise the stored value takes its place, the registers
  // holding it live across the call, and the tables are stored a second
  // time around every call (and read back on the way out) even when no
  // further table is met.
  Value *Tables = B.CreateAlignedLoad(VectorOfFuncPtrs->getType(), FuncPtrsMem, MaybeAlign(),
                                      /*isVolatile=*/true, "func_ptrs");
  auto [LaneMask, Left] = tableLanes(Table, Tables, ToServe);
  // A null table's lanes are served by no call.
  BasicBlock *Head = B.GetInsertBlock();
  LLVMContext &Ctx = B.getContext();
  BasicBlock *CallBB =
      BasicBlock::Create(Ctx, "indirect.call.next", Head->getParent(), ExitBB);
  BasicBlock *JoinBB =
      BasicBlock::Create(Ctx, "indirect.call.next.join", Head->getParent(), ExitBB);
  CG.enterBlock(CallBB);
  CG.enterBlock(JoinBB);
  B.CreateCondBr(B.CreateIsNull(Table, "null_fptr"), JoinBB, CallBB);
  B.SetInsertPoint(CallBB);
  Value *Called = emitTableCall(Call, Table, LaneMask, Before);
  B.CreateBr(JoinBB);
  B.SetInsertPoint(JoinBB);
  if (!Called)
    return {Left, nullptr};
  PHINode *Result = B.CreatePHI(Called->getType(), 2, "indirect_call_return_joined");
  Result->addIncoming(Before, Head);
  Result->addIncoming(Called, CallBB);
  return {Left, Result};
}

void IndirectCallCodeGenerator::fillVectorIndirectCallBB(VPCallInstruction *Call) {
  IRBuilder<> &B = CG.Builder;
  B.SetInsertPoint(VectorCallBB);
  FuncPtrsPhi = B.CreatePHI(B.getIntNTy(VF), 2, "vector_of_func_ptrs");
  FuncPtrsPhi->addIncoming(SecondLeft, SecondJoinBB);
  if (SecondResult) {
    CurReturnPhi = B.CreatePHI(SecondResult->getType(), 2, "cur_indirect_call_return");
    CurReturnPhi->addIncoming(SecondResult, SecondJoinBB);
  }
  std::tie(LoopLeft, LoopResult) = emitNextTableCall(Call, FuncPtrsPhi, CurReturnPhi);
  LoopJoinBB = B.GetInsertBlock();
  FuncPtrsPhi->addIncoming(LoopLeft, LoopJoinBB);
  if (CurReturnPhi)
    CurReturnPhi->addIncoming(LoopResult, LoopJoinBB);
  BranchInst *Latch = B.CreateCondBr(B.CreateICmpEQ(LoopLeft, B.getIntN(VF, 0), "all_visited"),
                                     ExitBB, VectorCallBB);
  // Each call serves at least the lowest lane left, and two calls came
  // before: the loop runs at most VF - 2 times. Nothing else bounds it for
  // the analyses that weigh the code (the lanes left are not an induction).
  LLVMContext &Ctx = B.getContext();
  Metadata *Count[] = {MDString::get(Ctx, "llvm.loop.zemyx.loopcount_maximum"),
                       ConstantAsMetadata::get(B.getInt32(std::max(VF, 3u) - 2))};
  Latch->setMetadata(LLVMContext::MD_loop, makeLoopID(Ctx, {MDNode::get(Ctx, Count)}));
}

void IndirectCallCodeGenerator::fillIndirectCallLoopExitBB(VPCallInstruction *Call) {
  if (!CurReturnPhi)
    return;
  IRBuilder<> &B = CG.Builder;
  B.SetInsertPoint(ExitBB, ExitBB->begin());
  PHINode *Result = B.CreatePHI(CurReturnPhi->getType(), 4, "indirect_call_return_lcssa_phi");
  Result->addIncoming(FirstResult, FirstCallBB);
  Result->addIncoming(SecondResult, SecondJoinBB);
  Result->addIncoming(LoopResult, LoopJoinBB);
  // No lane called: every lane is zero.
  Result->addIncoming(Constant::getNullValue(CurReturnPhi->getType()), SearchBB);
  CG.VPWidenMap[Call] = Result;
}

} // namespace vpo
} // namespace llvm
