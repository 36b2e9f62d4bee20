//===- ResolveMatrixWISlicePass.cpp - Work-item view of joint matrices ----===//

#include "ResolveMatrixWISlicePass.h"
#include "JointMatrixCalls.h"
#include "Utils/CompilationUtils.h"

#include "llvm/IR/Constants.h"
#include "llvm/IR/IRBuilder.h"
#include "llvm/IR/Instructions.h"
#include "llvm/IR/Module.h"

using namespace llvm;
using namespace llvm::CompilationUtils;

namespace {

/// Operands 1 and 2 of every work-item call are the rows and columns; the
/// slice index is three places from the end; the use is the last.
constexpr unsigned RowsOp = 1, ColsOp = 2;

// The operand count must be checked before this is called: with fewer than three operands the
// subtraction would wrap. In the six-operand calls the index is operand 3; in the seven-operand
// insert it is operand 4, just after the element.
unsigned sliceIndexOp(const CallInst &Call) { return Call.arg_size() - 3; }

// Demands strings in the last two operands, which lets the coordinate handler compare the use with
// a literal. A call that fails is reported and left in place.
bool hasStringMetadata(const CallInst &Call) {
  const unsigned N = Call.arg_size();
  if (JointMatrix::metadataString(Call, N - 2) && JointMatrix::metadataString(Call, N - 1))
    return true;
  JointMatrix::reportError(Call, "a metadata operand of " +
                                     Call.getCalledFunction()->getName() +
                                     " is not a string");
  return false;
}

} // namespace

PreservedAnalyses ResolveMatrixWISlicePass::run(Module &M, ModuleAnalysisManager &) {
  if (!runImpl(M))
    return PreservedAnalyses::all();
  // The rewrite adds straight-line instructions next to the old calls and creates no block or
  // branch, so analyses of the control-flow graph stay valid.
  PreservedAnalyses PA;
  PA.preserveSet<CFGAnalyses>();
  return PA;
}

// Takes one call family at a time: checks the operand form, lets the handler build a replacement
// in front of the call, then swaps it in. A call that fails a check stays as it was and the walk
// goes on, so one run can report several bad calls. The handlers return null before they build
// anything, which keeps Changed exact.
bool ResolveMatrixWISlicePass::runImpl(Module &M) {
  using Handler = Value *(ResolveMatrixWISlicePass::*)(CallInst *);
  struct Family {
    StringRef Base;
    unsigned Operands;
    Handler Handle;
  };
  const Family Handlers[] = {
      {"wi.slice.length", 5, &ResolveMatrixWISlicePass::resolveSliceLengthCall},
      {"wi.slice.extractelement", 6, &ResolveMatrixWISlicePass::resolveSliceExtractElement},
      {"wi.slice.insertelement", 7, &ResolveMatrixWISlicePass::resolveSliceInsertElement},
      {"wi.element.coordinate", 6, &ResolveMatrixWISlicePass::resolveWIElementCoordinate},
  };
  bool Changed = false;
  JointMatrix::Emitter RunEmitter(M);
  // The handlers reach the emitter through this member. It points to a local, so it has to be
  // reset before the function returns.
  Emit = &RunEmitter;
  for (auto [Base, Operands, Handle] : Handlers)
    for (Function *Decl : JointMatrix::declarationsOf(M, Base)) {
      // Gathered first, because erasing a call while walking the use list would break the
      // iteration.
      SmallVector<CallInst *, 8> Calls;
      for (User *U : Decl->users())
        if (auto *Call = dyn_cast<CallInst>(U); Call && Call->getCalledFunction() == Decl)
          Calls.push_back(Call);
      for (CallInst *Call : Calls) {
        // The length call carries no slice index, so it is exempt. For the others the count is
        // compared first, which keeps sliceIndexOp within the operands.
        const bool IndexIsInteger =
            Base == "wi.slice.length" ||
            (Call->arg_size() == Operands &&
             Call->getArgOperand(sliceIndexOp(*Call))->getType()->isIntegerTy());
        if (Call->arg_size() != Operands || !IndexIsInteger) {
          JointMatrix::reportError(*Call, Decl->getName() + " has operands of another form");
          continue;
        }
        if (!hasStringMetadata(*Call))
          continue;
        Value *R = (this->*Handle)(Call);
        if (!R)
          continue;
        Call->replaceAllUsesWith(R);
        Call->eraseFromParent();
        Changed = true;
      }
    }
  Emit = nullptr;
  // The cached callees and types belong to this module and must not serve a run over another one.
  BuiltinCallees.clear();
  return Changed;
}

// Args and Build must describe the same call, since either may be used. The key holds the types
// because a built-in overloaded on other types has another callee; a built-in without overloads
// passes null for both. Build must not call callBuiltin itself: an insertion could grow the map
// and invalidate It.
CallInst *ResolveMatrixWISlicePass::callBuiltin(Builtin Kind, Type *A, Type *B,
                                                ArrayRef<Value *> Args, Instruction *Before,
                                                const Twine &Name,
                                                function_ref<CallInst *()> Build) {
  auto [It, New] = BuiltinCallees.try_emplace({unsigned(Kind), A, B});
  if (New) {
    CallInst *First = Build();
    It->second = {First->getFunctionType(), First->getCalledOperand()};
    return First;
  }
  return Emit->at(Before).CreateCall(It->second.first, It->second.second, Args, Name);
}

// Passes the total element count on and leaves the division by the sub-group width to the later
// resolution. An 8 x 8 matrix asks for the slice length of 64, which at width 16 becomes 4.
Value *ResolveMatrixWISlicePass::resolveSliceLengthCall(CallInst *Call) {
  auto Shape = JointMatrix::checkedShape(*Call, RowsOp, ColsOp, Call->getArgOperand(0)->getType());
  if (!Shape)
    return nullptr;
  const unsigned Count = Shape->first * Shape->second;
  CallInst *Length = callBuiltin(Builtin::SliceLength, nullptr, nullptr,
                                 {Emit->getInt32(Count)}, Call, "sg.slice.length", [&] {
                                   return createGetSubGroupSliceLengthCall(Count, Call,
                                                                           "sg.slice.length");
                                 });
  if (Length->getType() == Call->getType())
    return Length;
  IRBuilderBase &Builder = Emit->at(Call);
  return Builder.CreateZExtOrTrunc(Length, Call->getType());
}

// The id bundles matrix, shape and slice index into one value, from which the later resolution
// computes the row and column. Extract and insert both start from it.
CallInst *ResolveMatrixWISlicePass::createGetSubGroupRowSliceIdFromExtractOrInsert(CallInst *Call) {
  Value *Matrix = Call->getArgOperand(0);
  auto Shape = JointMatrix::checkedShape(*Call, RowsOp, ColsOp, Matrix->getType());
  if (!Shape)
    return nullptr;
  Value *Index = Call->getArgOperand(sliceIndexOp(*Call));
  return callBuiltin(
      Builtin::RowSliceId, Matrix->getType(), Index->getType(),
      {Matrix, Emit->getInt32(Shape->first), Emit->getInt32(Shape->second), Index}, Call,
      "rowslice.id", [&] {
        return createGetSubGroupRowSliceIdCall(Matrix, Shape->first, Shape->second, Index, Call,
                                               "rowslice.id");
      });
}

Value *ResolveMatrixWISlicePass::resolveSliceExtractElement(CallInst *Call) {
  CallInst *Id = createGetSubGroupRowSliceIdFromExtractOrInsert(Call);
  if (!Id)
    return nullptr;
  Type *ElemTy = cast<FixedVectorType>(Call->getArgOperand(0)->getType())->getElementType();
  return callBuiltin(Builtin::Extract, ElemTy, Id->getType(), {Id}, Call, "extract.elem", [&] {
    return createSubGroupRowSliceExtractElementCall(Id, ElemTy, Call, "extract.elem");
  });
}

// Builds two calls that are tied together by nothing but their shared id: the first hands over the
// element, the second yields the updated matrix. The later resolution finds the element by
// searching the users of that id, so both must take the same one.
Value *ResolveMatrixWISlicePass::resolveSliceInsertElement(CallInst *Call) {
  CallInst *Id = createGetSubGroupRowSliceIdFromExtractOrInsert(Call);
  if (!Id)
    return nullptr;
  Value *Elem = Call->getArgOperand(3);
  callBuiltin(Builtin::Insert, Elem->getType(), Id->getType(), {Id, Elem}, Call, "", [&] {
    return createSubGroupRowSliceInsertElementCall(Id, Elem, Call);
  });
  // The call goes; its replacement takes the name the fill lowering gave it.
  Call->setName("");
  return callBuiltin(Builtin::InsertToMatrix, Call->getType(), Id->getType(), {Id}, Call,
                     "mat.update", [&] {
                       return createSubGroupInsertRowSliceToMatrixCall(Id, Call->getType(),
                                                                       Call, "mat.update");
                     });
}

// Computes the linear element number from lane and slice index, then splits it into row and
// column. With width 16, lane 5 and slice index 2 the element is 5 + 16 * 2 = 37; in a matrix of 8
// columns that is row 4, column 5.
Value *ResolveMatrixWISlicePass::resolveWIElementCoordinate(CallInst *Call) {
  Value *Matrix = Call->getArgOperand(0);
  auto Shape = JointMatrix::checkedShape(*Call, RowsOp, ColsOp, Matrix->getType());
  if (!Shape)
    return nullptr;
  Type *ElemTy = cast<FixedVectorType>(Matrix->getType())->getElementType();
  const bool IsB = JointMatrix::metadataString(*Call, Call->arg_size() - 1) == "matrix.use.b";
  const unsigned ElemBits = ElemTy->getPrimitiveSizeInBits().getFixedValue();
  // A packed B row holds 32 bits of consecutive logical rows per column.
  if (IsB && (ElemBits == 0 || ElemBits > 32)) {
    JointMatrix::reportError(*Call, "joint matrix of use b with " + Twine(ElemBits) +
                                        "-bit elements is not supported");
    return nullptr;
  }
  auto *ResultTy = dyn_cast<FixedVectorType>(Call->getType());
  if (!ResultTy || ResultTy->getNumElements() != 2 ||
      !ResultTy->getElementType()->isIntegerTy()) {
    JointMatrix::reportError(*Call, "the result of " + Call->getCalledFunction()->getName() +
                                        " is not a pair of integers");
    return nullptr;
  }

  CallInst *S = callBuiltin(Builtin::MaxSize, nullptr, nullptr, {}, Call, "sg.size",
                            [&] { return createGetMaxSubGroupSizeCall(Call, "sg.size"); });
  CallInst *Lid = callBuiltin(Builtin::LocalId, nullptr, nullptr, {}, Call, "sg.lid",
                              [&] { return createGetSubGroupLocalIdCall(Call, "sg.lid"); });
  IRBuilderBase &Builder = Emit->at(Call);
  Value *I = Builder.CreateZExtOrTrunc(Call->getArgOperand(sliceIndexOp(*Call)), S->getType());
  Value *Linear = Builder.CreateAdd(Lid, Builder.CreateMul(S, I, "", /*HasNUW=*/true),
                                    "linear.mat.coord", /*HasNUW=*/true);
  // K is the number of logical rows interleaved in one packed row, 2 for 16-bit elements. A packed
  // row is K times as wide as a logical one; outside use b, K is 1 and the width is the column
  // count.
  const unsigned K = IsB ? 32 / ElemBits : 1;
  auto *ColsTy = cast<IntegerType>(Call->getArgOperand(ColsOp)->getType());
  Value *Width = Emit->getInt(ColsTy, uint64_t(K) * Shape->second);
  Value *LinearAsCols = Builder.CreateZExtOrTrunc(Linear, ColsTy);
  Value *Row = Builder.CreateUDiv(LinearAsCols, Width);
  Value *Col = Builder.CreateURem(LinearAsCols, Width);
  // Undoes the packing. With 4 columns and K = 2 the width is 8, so element 13 lies in packed row
  // 1 at position 5; the logical row is 1 * 2 + 5 % 2 = 3 and the column 5 / 2 = 2. Row has to be
  // computed first, as it needs Col before the division.
  if (IsB) {
    Value *KValue = Emit->getInt(ColsTy, K);
    Value *PackedRowStart = Builder.CreateMul(Row, KValue);
    Row = Builder.CreateAdd(PackedRowStart, Builder.CreateURem(Col, KValue));
    Col = Builder.CreateUDiv(Col, KValue);
  }
  Type *CoordTy = ResultTy->getElementType();
  // Both lanes are written below, so none of the initial poison reaches the result.
  Value *Result = PoisonValue::get(ResultTy);
  Result = Builder.CreateInsertElement(Result, Builder.CreateZExtOrTrunc(Row, CoordTy),
                                       Builder.getInt32(0));
  return Builder.CreateInsertElement(Result, Builder.CreateZExtOrTrunc(Col, CoordTy),
                                     Builder.getInt32(1));
}
