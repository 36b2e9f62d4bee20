//===- GroupBuiltinPass.cpp - Work-group collectives on one thread --------===//

#include "GroupBuiltinPass.h"

#include "BuiltinLibInfoAnalysis.h"
#include "OptimizationDiagInfo.h"
#include "Utils/CompilationUtils.h"
#include "Utils/FunctionDescriptor.h"
#include "Utils/NameMangleAPI.h"
#include "Utils/ParameterType.h"
#include "Utils/RuntimeService.h"
#include "metadata/KernelMetadataAPI.h"

#include "llvm/ADT/APFloat.h"
#include "llvm/ADT/SmallPtrSet.h"
#include "llvm/IR/Constants.h"
#include "llvm/IR/IRBuilder.h"
#include "llvm/IR/Instructions.h"
#include "llvm/IR/Module.h"

using namespace llvm;

namespace {

using reflection::FunctionDescriptor;
using reflection::RefParamType;
using reflection::TypePrimitiveEnum;

/// The parameter type itself, or its element type when it is a vector.
RefParamType elementOf(const RefParamType &Param) {
  if (const auto *vector = dyn_cast<reflection::VectorType>(Param.get()))
    return vector->getElementType();
  return Param;
}

/// The primitive kind of the first parameter of `Name` (the element kind for
/// a vector); PRIMITIVE_NONE when the name does not say.
TypePrimitiveEnum firstParameterKind(StringRef Name) {
  // The kind comes from the mangled name because LLVM integer types carry no sign: a max over int
  // and one over uint both have an i32 parameter in the IR.
  FunctionDescriptor fd = NameMangleAPI::demangle(Name);
  if (fd.parameters.empty())
    return reflection::PRIMITIVE_NONE;
  RefParamType element = elementOf(fd.parameters.front());
  if (const auto *primitive = dyn_cast<reflection::PrimitiveType>(element.get()))
    return primitive->getPrimitive();
  return reflection::PRIMITIVE_NONE;
}

// Kinds not listed here, PRIMITIVE_NONE among them, count as unsigned. The answer changes a start
// value only for integer min and max. It matters there: a signed max over -5 and -3 that started
// from 0 would give 0 instead of -3.
bool isSignedKind(TypePrimitiveEnum Kind) {
  return Kind == reflection::PRIMITIVE_CHAR || Kind == reflection::PRIMITIVE_SHORT ||
         Kind == reflection::PRIMITIVE_INT || Kind == reflection::PRIMITIVE_LONG;
}

/// What a collective's accumulator starts from.
enum class Identity { Zero, One, AllOnes, Lowest, Highest };

// The operation is recognised from the mangled name alone. The value returned is abstract;
// scalarIdentity turns it into a constant once the element type and its sign are known.
Identity identityOf(StringRef Name) {
  if (CompilationUtils::isWorkGroupAll(Name) ||
      CompilationUtils::isWorkGroupReduceLogicalAnd(Name) ||
      CompilationUtils::isWorkGroupMul(Name))
    return Identity::One;
  if (CompilationUtils::isWorkGroupMax(Name))
    return Identity::Lowest;
  if (CompilationUtils::isWorkGroupMin(Name))
    return Identity::Highest;
  if (CompilationUtils::isWorkGroupReduceBitwiseAnd(Name) ||
      CompilationUtils::isWorkGroupScanExclusiveBitwiseAnd(Name) ||
      CompilationUtils::isWorkGroupScanInclusiveBitwiseAnd(Name))
    return Identity::AllOnes;
  return Identity::Zero;
}

// `Signed` is read only for Lowest and Highest on integers; floating-point elements take their
// range ends from the infinities whatever it says.
Constant *scalarIdentity(Identity Kind, Type *Element, bool Signed) {
  if (Element->isFloatingPointTy()) {
    switch (Kind) {
    case Identity::One:
      return ConstantFP::get(Element, 1.0);
    // Minus infinity rather than the lowest finite value, so that a group whose inputs are all
    // minus infinity still gets minus infinity from a max. Highest mirrors this for min.
    case Identity::Lowest:
      return ConstantFP::getInfinity(Element, /*Negative=*/true);
    case Identity::Highest:
      return ConstantFP::getInfinity(Element, /*Negative=*/false);
    case Identity::AllOnes:
      return Constant::getAllOnesValue(Element);
    case Identity::Zero:
      break;
    }
    return ConstantFP::get(Element, 0.0);
  }
  auto *integer = dyn_cast<IntegerType>(Element);
  // An element that is neither floating-point nor integer starts from its null value, whatever
  // `Kind` asks for.
  if (!integer)
    return Constant::getNullValue(Element);
  unsigned bits = integer->getBitWidth();
  switch (Kind) {
  case Identity::One:
    return ConstantInt::get(integer, 1);
  case Identity::AllOnes:
    return Constant::getAllOnesValue(integer);
  // min and max start from the far end of the element type's own range:
  // for int, uint, long and ulong that is INT_MIN / 0 / LONG_MIN / 0 and
  // INT_MAX / UINT_MAX / LONG_MAX / ULONG_MAX; char and short get theirs
  // rather than a 32-bit constant.
  case Identity::Lowest:
    return ConstantInt::get(integer, Signed ? APInt::getSignedMinValue(bits)
                                            : APInt::getMinValue(bits));
  case Identity::Highest:
    return ConstantInt::get(integer, Signed ? APInt::getSignedMaxValue(bits)
                                            : APInt::getMaxValue(bits));
  case Identity::Zero:
    break;
  }
  return ConstantInt::get(integer, 0);
}

} // namespace

// The name decides the operation and the sign, the return type decides the width. A max over
// signed char gives an i8 of -128, and the same max returning <4 x i8> gives four lanes of -128.
Constant *GroupBuiltinPass::getInitializationValue(Function *Collective) {
  StringRef name = Collective->getName();
  Type *result = Collective->getReturnType();
  Constant *scalar = scalarIdentity(identityOf(name), result->getScalarType(),
                                    isSignedKind(firstParameterKind(name)));
  if (auto *vector = dyn_cast<VectorType>(result))
    return ConstantVector::getSplat(vector->getElementCount(), scalar);
  return scalar;
}

PreservedAnalyses GroupBuiltinPass::run(Module &M, ModuleAnalysisManager &MAM) {
  RuntimeService &RS = MAM.getResult<BuiltinLibInfoAnalysis>(M).getRuntimeService();
  return runImpl(M, RS) ? PreservedAnalyses::none() : PreservedAnalyses::all();
}

bool GroupBuiltinPass::runImpl(Module &M, RuntimeService &RS) {
  // The steps below read these members, so they are set before any rewriting. The mode is cleared
  // as well, so that a pass object run on a second module does not keep the mode of the first.
  m_module = &M;
  m_sizeTTy = M.getDataLayout().getIntPtrType(M.getContext(), 0);
  m_utils.init(&M);
  // Sub-group construction remaps the ids of every kernel of the module
  // alike; broadcast ids are the user's.
  m_mode = 0;
  for (Function *kernel : CompilationUtils::getAllKernels(M)) {
    SYCLKernelMetadataAPI::KernelInternalMetadataAPI metadata(kernel);
    if (metadata.SubGroupConstructionMode.hasValue())
      m_mode = metadata.SubGroupConstructionMode.get();
  }
  // Each step is called whatever the earlier ones returned, because `|=` does not short-circuit.
  // The result only tells run() whether analyses must be dropped.
  bool changed = bracketAsyncCopiesAndPipes();
  changed |= fixDeviceBarriers();
  changed |= fixSorts();
  changed |= fixCollectives(RS);
  return changed;
}

bool GroupBuiltinPass::bracketAsyncCopiesAndPipes() {
  BarrierUtils::CallVector calls = m_utils.getWGCallInstructions(CALL_BI_TYPE_WG_ASYNC_OR_PIPE);
  for (CallInst *call : calls) {
    // The barrier goes before the call and the dummy barrier after it, so the call alone forms the
    // region that runs once per group. The calls were collected beforehand, so inserting
    // instructions does not disturb the loop.
    m_utils.createBarrier(call);
    m_utils.createDummyBarrier(nullptr)->insertAfter(call->getIterator());
  }
  return !calls.empty();
}

bool GroupBuiltinPass::fixDeviceBarriers() {
  BarrierUtils::CallVector calls = m_utils.getDeviceBarrierCallInsts();
  for (CallInst *call : calls) {
    m_utils.createBarrier(call);
    IRBuilder<> builder(call);
    // The group count is computed after the barrier just made and before the device barrier, so it
    // too lies in the part that runs once per group.
    Value *groups = CompilationUtils::createGetNumsGroupLinearResult(builder, m_module);
    CallInst *withCount = m_utils.createDeviceBarrierWithWGCount(groups, builder);
    withCount->setDebugLoc(call->getDebugLoc());
    // Uses move to the new call before the old one is erased. The closing dummy barrier is then
    // placed after `withCount`, since `call` no longer exists.
    call->replaceAllUsesWith(withCount);
    call->eraseFromParent();
    m_utils.createDummyBarrier(nullptr)->insertAfter(withCount->getIterator());
  }
  return !calls.empty();
}

bool GroupBuiltinPass::fixSorts() {
  BarrierUtils::CallVector calls = m_utils.getWGCallInstructions(CALL_BI_TYPE_WG_SORT);
  for (CallInst *call : calls) {
    StringRef name = call->getCalledFunction()->getName();
    bool isPrivate = CompilationUtils::isWorkGroupPrivateSort(name);
    bool isKeyValuePrivate = CompilationUtils::isWorkGroupKeyValuePrivateSort(name);
    IRBuilder<> builder(call);
    Value *linearId = nullptr;
    Value *total = nullptr;
    // A private sort works on data that each work-item holds for itself. Every item therefore
    // copies its part in before the barrier and copies its part out after the dummy barrier, while
    // the sort between them runs once. Other sorts need only the bracket.
    if (isPrivate || isKeyValuePrivate) {
      linearId = m_utils.createGetLocalIdLinearResult(builder);
      total = m_utils.createGetLocalSizeLinearResult(builder);
      // This must stay ahead of the barrier: once the barrier is passed, the parts of all
      // work-items have been gathered for the single sort. The same `linearId` and `total` serve
      // the copy back, so both copies address the same part.
      m_utils.createWorkGroupSortCopyBuiltin(*m_module, builder, call, true, linearId, total);
    }
    m_utils.createBarrier(call);
    CallInst *dummy = m_utils.createDummyBarrier(nullptr);
    dummy->insertAfter(call->getIterator());
    if (isPrivate || isKeyValuePrivate) {
      // Starting behind the dummy barrier puts the copy back into code that every work-item runs
      // again, not into the part that runs once.
      IRBuilder<> after(dummy->getNextNode());
      m_utils.createWorkGroupSortCopyBuiltin(*m_module, after, call, false, linearId, total);
      builder.SetInsertPoint(call);
      // The size operand has index 2 in the key-value form and index 1 otherwise. The copies are
      // made first, while the call still carries its original size operand.
      m_utils.replaceSortSizeWithTotalSize(builder, call, isKeyValuePrivate ? 2 : 1, total);
    }
  }
  return !calls.empty();
}

bool GroupBuiltinPass::fixCollectives(RuntimeService &RS) {
  BarrierUtils::CallVector calls = m_utils.getWGCallInstructions(CALL_BI_TYPE_WG);
  // Shared by all calls of the module, so that a function with several collectives gets the entry
  // dummy barrier only for its first one.
  SmallPtrSet<Function *, 8> withEntryBarrier;
  bool changed = false;
  for (CallInst *call : calls)
    changed |= rewriteCollective(call, RS, withEntryBarrier);
  return changed;
}

Function *GroupBuiltinPass::declareFromLibrary(StringRef Name, RuntimeService &RS,
                                               Function *Caller) {
  // The library is asked first, even when the module already has a function of that name, so a
  // built-in the library lacks is reported in either case.
  Function *found = RS.findFunctionInBuiltinModules(Name);
  if (!found) {
    m_module->getContext().diagnose(OptimizationErrorDiagInfo(
        "Function \"" + Caller->getName() + "\": work-group built-in \"" + Name +
        "\" has no implementation in the built-in library"));
    return nullptr;
  }
  if (Function *existing = m_module->getFunction(Name))
    return existing;
  // The function found belongs to a library module and cannot be called from here directly. A
  // declaration with its type and attributes stands for it in this module.
  Function *declaration = Function::Create(found->getFunctionType(),
                                           GlobalValue::ExternalLinkage, Name, m_module);
  declaration->setAttributes(found->getAttributes());
  return declaration;
}

/// The name of the per-item built-in of the collective `Name`.
static std::string perItemName(StringRef Name) {
  FunctionDescriptor fd = NameMangleAPI::demangle(Name);
  if (fd.parameters.empty())
    return "";
  auto [isBroadcast, isInternalForm] = CompilationUtils::isWorkGroupBroadCast(Name);
  // Kept in a variable because the broadcast case replaces the parameter list, while the
  // accumulator pointer at the end still needs the type of the value.
  RefParamType first = fd.parameters.front();
  if (isBroadcast) {
    if (fd.parameters.size() < 2)
      return "";
    // Ids can be vectors, but the per-item built-in takes linear ids as scalars, hence the element
    // type.
    RefParamType id = elementOf(fd.parameters[1]);
    RefParamType last = fd.parameters.back();
    // One, two or three id parameters all become two linear ids: the one broadcast from and the
    // work-item's own. A broadcast of (float, size_t, size_t, size_t) thus maps to (float, size_t,
    // size_t, float*). rewriteCollective builds its arguments in this order.
    fd.parameters = {first, id, id};
    if (isInternalForm)
      fd.parameters.push_back(last);
  }
  // A pointer without an address-space word is a private pointer.
  fd.parameters.push_back(new reflection::PointerType(first));
  return NameMangleAPI::mangle(fd);
}

bool GroupBuiltinPass::rewriteCollective(CallInst *Call, RuntimeService &RS,
                                         SmallPtrSetImpl<Function *> &FunctionsWithEntryBarrier) {
  Function *collective = Call->getCalledFunction();
  Function *F = Call->getFunction();
  StringRef name = collective->getName();
  bool uniform = CompilationUtils::isWorkGroupUniform(name);
  auto [isBroadcast, isInternalForm] = CompilationUtils::isWorkGroupBroadCast(name);

  // Look everything up first: a collective the library cannot serve is
  // reported and left as it is.
  std::string itemName = perItemName(name);
  if (itemName.empty()) {
    m_module->getContext().diagnose(OptimizationErrorDiagInfo(
        "Function \"" + F->getName() + "\": work-group built-in \"" + name +
        "\" has no implementation in the built-in library"));
    return false;
  }
  Function *perItem = declareFromLibrary(itemName, RS, F);
  if (!perItem)
    return false;
  Function *finalize = nullptr;
  // Only a uniform collective, whose result is the same for the whole group, needs a finalizer.
  // The others use what the per-item call returned.
  if (uniform) {
    std::string finalizeName = isBroadcast || !Call->getType()->isVectorTy()
                                   ? CompilationUtils::getWorkGroupIdentityFinalize(name)
                                   : CompilationUtils::appendWorkGroupFinalizePrefix(name);
    finalize = declareFromLibrary(finalizeName, RS, F);
    if (!finalize)
      return false;
  }

  // The accumulator lives once per group: its alloca and first store lie
  // between the dummy barrier the function starts with and this one.
  BasicBlock &entry = F->getEntryBlock();
  // For a later collective of the same function the front is the alloca of the previous one, so
  // the new alloca and store still land ahead of the entry dummy barrier.
  Instruction *entryPoint = &entry.front();
  if (FunctionsWithEntryBarrier.insert(F).second)
    entryPoint = m_utils.createDummyBarrier(entryPoint);
  const DataLayout &DL = m_module->getDataLayout();
  Constant *identity = getInitializationValue(collective);
  auto *accumulator = new AllocaInst(Call->getType(), DL.getAllocaAddrSpace(),
                                     "AllocaWGResult", entryPoint->getIterator());
  new StoreInst(identity, accumulator, entryPoint->getIterator());

  SmallVector<Value *, 6> args;
  if (isBroadcast) {
    args.push_back(Call->getArgOperand(0));
    args.push_back(calculateLinearIDForBroadcast(Call));
    args.push_back(getLinearIDForBroadcast(Call));
    if (isInternalForm)
      args.push_back(Call->getArgOperand(Call->arg_size() - 1));
  } else {
    args.append(Call->arg_begin(), Call->arg_end());
  }
  // The accumulator comes last, matching the pointer parameter that perItemName appends.
  args.push_back(accumulator);

  FunctionType *itemType = perItem->getFunctionType();
  CallInst *forItem = CallInst::Create(itemType, perItem, args, "CallWGForItem",
                                       Call->getIterator());
  forItem->setCallingConv(Call->getCallingConv());
  forItem->setAttributes(Call->getAttributes());
  forItem->copyMetadata(*Call);
  // The per-item built-in writes the accumulator, whatever the collective's
  // call site promised about memory.
  forItem->removeFnAttr(Attribute::Memory);

  const DebugLoc &loc = Call->getDebugLoc();
  // No work-item may read the accumulator before all have folded their value in. For an add over
  // 3, 5 and 7 it goes from 0 to 3, 8 and 15, and only 15 may reach the load below.
  m_utils.createBarrier(Call)->setDebugLoc(loc);

  Value *result = forItem;
  if (finalize) {
    auto *loaded = new LoadInst(Call->getType(), accumulator, "LoadWGFinalResult",
                                Call->getIterator());
    loaded->setDebugLoc(loc);
    FunctionType *finalizeType = finalize->getFunctionType();
    SmallVector<Value *, 2> finalizeArgs{loaded};
    // Only the loaded value carries data; further parameters are filled with undef just to match
    // the finalizer's signature.
    for (unsigned i = 1; i < finalizeType->getNumParams(); ++i)
      finalizeArgs.push_back(UndefValue::get(finalizeType->getParamType(i)));
    CallInst *finalized = CallInst::Create(finalizeType, finalize, finalizeArgs,
                                           "CallFinalizeWG", Call->getIterator());
    finalized->setDebugLoc(loc);
    result = finalized;
  }

  // Reset for the next time the group gets here (a collective in a loop).
  new StoreInst(identity, accumulator, Call->getIterator());
  m_utils.createDummyBarrier(Call)->setDebugLoc(loc);

  // The original call marks the insertion point of everything above, so it can be replaced and
  // erased only now.
  Call->replaceAllUsesWith(result);
  Call->eraseFromParent();
  return true;
}

CallInst *GroupBuiltinPass::getWICall(Instruction *InsertBefore, StringRef Name,
                                      unsigned Dim) {
  IntegerType *i32 = Type::getInt32Ty(m_module->getContext());
  FunctionCallee query =
      m_module->getOrInsertFunction(Name, FunctionType::get(m_sizeTTy, {i32}, false));
  return CallInst::Create(query, {ConstantInt::get(i32, Dim)}, "WIcall",
                          InsertBefore->getIterator());
}

/// The number of dimensions of a broadcast: its id parameters.
static unsigned broadcastDimensions(CallInst *Call) {
  Function *callee = Call->getCalledFunction();
  // The first parameter is the value and, in the internal form, the last is not an id either. A
  // callee with (value, x, y) has two dimensions. A count of zero is possible, and callers raise
  // it to one.
  unsigned count = callee->arg_size() > 0 ? callee->arg_size() - 1 : 0;
  if (CompilationUtils::isWorkGroupBroadCast(callee->getName()).second && count > 0)
    --count;
  return count;
}

Value *GroupBuiltinPass::getUserLocalSize(Instruction *InsertBefore, unsigned Dim) {
  std::string size = CompilationUtils::mangledGetLocalSize();
  if (m_mode == 0)
    return getWICall(InsertBefore, size, Dim);
  // With any other mode the plain size query describes the remapped dimensions, so the prefixed
  // query is called to get the user's size.
  return getWICall(InsertBefore, (UserVariantPrefix + size).str(), Dim);
}

Value *GroupBuiltinPass::getUserLocalId(Instruction *InsertBefore, unsigned Dim) {
  std::string lid = CompilationUtils::mangledGetLID();
  if (m_mode == 0)
    return getWICall(InsertBefore, lid, Dim);
  if (m_mode > 0) {
    // Dimensions 0 and the mode's are exchanged; the third stays.
    const unsigned mode = static_cast<unsigned>(m_mode);
    // With mode 2 the user's dimensions 0, 1 and 2 are read from internal dimensions 2, 1 and 0;
    // with mode 1 they are read from 1, 0 and 2.
    return getWICall(InsertBefore, lid, Dim == 0 ? mode : Dim == mode ? 0 : Dim);
  }
  // The linear mode runs the group as one dimension in user linear order.
  IRBuilder<> builder(InsertBefore);
  Value *linear = getWICall(InsertBefore, lid, 0);
  for (unsigned d = 0; d < Dim; ++d)
    linear = builder.CreateUDiv(linear, getUserLocalSize(InsertBefore, d));
  return builder.CreateURem(linear, getUserLocalSize(InsertBefore, Dim), "user.lid");
}

/// x + size0 * (y + size1 * z) over the dimensions given.
static Value *linearize(IRBuilder<> &Builder, ArrayRef<Value *> Ids,
                        function_ref<Value *(unsigned)> Size) {
  Value *linear = Ids[0];
  if (Ids.size() < 2)
    return linear;
  // With sizes 4 and 3 and ids (1, 2, 1), this gives 4 * 2 + 1 = 9, and the plane below adds 3 * 1
  // * 4 = 12, for 21. The size of the last dimension is never needed.
  Value *linear2D =
      Builder.CreateAdd(Builder.CreateMul(Size(0), Ids[1]), linear, "getLinearId2D");
  if (Ids.size() == 2)
    return linear2D;
  Value *plane = Builder.CreateMul(Builder.CreateMul(Size(1), Ids[2]), Size(0));
  return Builder.CreateAdd(plane, linear2D, "getLinearId3D");
}

Value *GroupBuiltinPass::getLinearIDForBroadcast(CallInst *Call) {
  unsigned dims = broadcastDimensions(Call);
  // The linear mode runs the group as one dimension in user linear order, so the internal id of
  // dimension 0 already is the number wanted.
  if (m_mode < 0)
    return getWICall(Call, CompilationUtils::mangledGetLID(), 0);
  SmallVector<Value *, 3> ids;
  for (unsigned d = 0; d < std::max(dims, 1u); ++d)
    ids.push_back(getUserLocalId(Call, d));
  IRBuilder<> builder(Call);
  return linearize(builder, ids, [&](unsigned d) { return getUserLocalSize(Call, d); });
}

// Linearizes the ids the user passed with the same user sizes as getLinearIDForBroadcast, so that
// the two numbers can be compared. A change to the order or the sizes in one must be made in the
// other.
Value *GroupBuiltinPass::calculateLinearIDForBroadcast(CallInst *Call) {
  unsigned dims = broadcastDimensions(Call);
  IRBuilder<> builder(Call);
  SmallVector<Value *, 3> ids;
  for (unsigned d = 0; d < std::max(dims, 1u); ++d) {
    Value *arg = Call->getArgOperand(d + 1);
    // Vector ids are taken to hold the same value in every lane, so lane 0 speaks for all;
    // differing lanes would be ignored.
    if (arg->getType()->isVectorTy())
      arg = builder.CreateExtractElement(arg, uint64_t(0), arg->getName() + ".assume.uniform");
    ids.push_back(arg);
  }
  return linearize(builder, ids, [&](unsigned d) { return getUserLocalSize(Call, d); });
}
