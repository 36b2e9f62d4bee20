//===- ResolveMatrixFillPass.cpp - Non-zero joint-matrix fills ------------===//

#include "ResolveMatrixFillPass.h"
#include "JointMatrixCalls.h"

#include "llvm/IR/Constants.h"
#include "llvm/IR/IRBuilder.h"
#include "llvm/IR/Instructions.h"
#include "llvm/IR/Module.h"

using namespace llvm;

namespace {

/// Operands of llvm.experimental.matrix.fill.
enum FillOperand { FillValue = 0, FillRows, FillCols, FillScope, FillUse };

bool resolveFill(CallInst *Fill, JointMatrix::Emitter &Decls) {
  if (Fill->arg_size() != 5) {
    JointMatrix::reportError(*Fill, Fill->getCalledFunction()->getName() +
                                        " has operands of another form");
    return false;
  }
  auto *MatrixTy = dyn_cast<FixedVectorType>(Fill->getType());
  auto Shape = JointMatrix::checkedShape(*Fill, FillRows, FillCols, Fill->getType());
  if (!Shape)
    return false;
  if (!JointMatrix::metadataString(*Fill, FillScope) ||
      !JointMatrix::metadataString(*Fill, FillUse)) {
    JointMatrix::reportError(*Fill, "a metadata operand of " +
                                        Fill->getCalledFunction()->getName() +
                                        " is not a string");
    return false;
  }
  Value *V = Fill->getArgOperand(FillValue);
  // The matrix code generator zeroes a tile in one instruction.
  if (auto *C = dyn_cast<Constant>(V); C && C->isZeroValue())
    return false;

  Module &M = *Fill->getModule();
  Type *ElemTy = MatrixTy->getElementType();
  IRBuilderBase &Builder = Decls.at(Fill);
  if (V->getType()->isPointerTy())
    V = Builder.CreateAlignedLoad(ElemTy, V, M.getDataLayout().getABITypeAlign(ElemTy),
                                  "loaded.fill.data");
  if (V->getType() != ElemTy) {
    JointMatrix::reportError(*Fill, "the fill value of " +
                                        Fill->getCalledFunction()->getName() +
                                        " is not of the matrix element type");
    if (auto *Load = dyn_cast<LoadInst>(V))
      Load->eraseFromParent();
    return false;
  }

  Value *Rows = Decls.getInt32(Shape->first);
  Value *Cols = Decls.getInt32(Shape->second);
  Value *Scope = Fill->getArgOperand(FillScope);
  Value *Use = Fill->getArgOperand(FillUse);
  Value *Zero = Decls.getNull(ElemTy);
  CallInst *Init = JointMatrix::createCall(Decls, "fill", {MatrixTy, ElemTy}, MatrixTy,
                                           {Zero, Rows, Cols, Scope, Use}, Builder,
                                           "mat.init");
  IntegerType *LengthTy = Builder.getInt64Ty();
  CallInst *Length =
      JointMatrix::createCall(Decls, "wi.slice.length", {MatrixTy}, LengthTy,
                              {Init, Rows, Cols, Scope, Use}, Builder, "slice.length");

  // Header and body are new blocks and the fill's block is split once: the
  // rest of the block moves to the exit a single time, however many fills
  // it holds. The blocks are named in loop order.
  BasicBlock *Entry = Fill->getParent();
  Function *F = Entry->getParent();
  LLVMContext &C = Fill->getContext();
  BasicBlock *Header =
      BasicBlock::Create(C, "matrix.fill.slice.loop.header", F, Entry->getNextNode());
  BasicBlock *Body = BasicBlock::Create(C, "matrix.fill.slice.loop", F, Header->getNextNode());
  BasicBlock *Exit = Entry->splitBasicBlock(Fill, "matrix.fill.slice.loop.end");
  Exit->moveAfter(Body);
  cast<BranchInst>(Entry->getTerminator())->setSuccessor(0, Header);

  Builder.SetInsertPoint(Header);
  PHINode *Index = Builder.CreatePHI(LengthTy, 2, "element.index");
  PHINode *Mat = Builder.CreatePHI(MatrixTy, 2, "mat");
  Index->addIncoming(Decls.getInt64(0), Entry);
  Mat->addIncoming(Init, Entry);
  Value *InSlice = Builder.CreateICmpSLT(Index, Length);
  Builder.CreateCondBr(InSlice, Body, Exit);

  Builder.SetInsertPoint(Body);
  CallInst *Update = JointMatrix::createCall(
      Decls, "wi.slice.insertelement", {MatrixTy, LengthTy}, MatrixTy,
      {Mat, Rows, Cols, V, Index, Scope, Use}, Builder, "mat.update");
  Value *Next = Builder.CreateAdd(Index, Decls.getInt64(1), "element.index.inc",
                                  /*HasNUW=*/true);
  Builder.CreateBr(Header);
  Index->addIncoming(Next, Body);
  Mat->addIncoming(Update, Body);

  Fill->replaceAllUsesWith(Mat);
  Fill->eraseFromParent();
  return true;
}

} // namespace

PreservedAnalyses ResolveMatrixFillPass::run(Module &M, ModuleAnalysisManager &) {
  return runImpl(M) ? PreservedAnalyses::none() : PreservedAnalyses::all();
}

bool ResolveMatrixFillPass::runImpl(Module &M) {
  bool Changed = false;
  JointMatrix::Emitter Emit(M);
  for (Function *Decl : JointMatrix::declarationsOf(M, "fill")) {
    SmallVector<CallInst *, 8> Fills;
    for (User *U : Decl->users())
      if (auto *Call = dyn_cast<CallInst>(U); Call && Call->getCalledFunction() == Decl)
        Fills.push_back(Call);
    for (CallInst *Fill : Fills)
      Changed |= resolveFill(Fill, Emit);
  }
  return Changed;
}
