//===- ResolveWICallPass.cpp - Work-item queries become record loads ------===//

#include "ResolveWICallPass.h"
#include "ImplicitArgsAnalysis.h"
#include "LocalBufferAnalysis.h"
#include "Utils/CompilationUtils.h"
#include "Utils/LoopUtils.h"
#include "Utils/NameMangleAPI.h"
#include "metadata/KernelMetadataAPI.h"

#include "llvm/ADT/SmallVector.h"
#include "llvm/IR/Constants.h"
#include "llvm/IR/IRBuilder.h"
#include "llvm/IR/InstIterator.h"
#include "llvm/IR/Instructions.h"
#include "llvm/IR/Module.h"

using namespace llvm;

namespace {

// Rewrites calls by callee name. runImpl reads the module-wide facts (thread-local mode, OpenCL
// 2.0 support, construction mode), then hands each function that needs implicit arguments to
// runOnFunction. That collects the calls with their kinds, fetches the implicit values from
// arguments or thread-local globals into members, and lets one update method per family build the
// replacement. Those members hold values of the current function only, so they are set again for
// each function before an update method reads them. Old calls are erased after the last rewrite,
// and a call that cannot be translated stays in place.
constexpr StringLiteral LPrefetchName = "__lprefetch";
constexpr StringLiteral EnqueueKernelLocalMemName = "__ocl20_enqueue_kernel_localmem";
constexpr StringLiteral EnqueueKernelEventsLocalMemName =
    "__ocl20_enqueue_kernel_events_localmem";

/// The callee of a direct call whose type matches the call; null otherwise.
Function *directCallee(CallInst *Call) {
  // An indirect call gives null here because its operand is not a Function.
  auto *callee = dyn_cast<Function>(Call->getCalledOperand());
  // With opaque pointers a call may use another signature than its callee has. Such a call is left
  // alone, since the rewrites rely on argument positions and types.
  if (callee && callee->getFunctionType() == Call->getFunctionType())
    return callee;
  return nullptr;
}

/// `Value` converted to `Type` with a pointer bit cast or address-space
/// cast; null when neither can do it.
Value *castPointer(IRBuilderBase &Builder, Value *Value, Type *Type) {
  if (Value->getType() == Type)
    return Value;
  if (!Value->getType()->isPointerTy() || !Type->isPointerTy())
    return nullptr;
  return Builder.CreatePointerBitCastOrAddrSpaceCast(Value, Type);
}

// Rounds up by dividing and multiplying, so the alignment need not be a power of two: 13 with
// alignment 8 gives 20 / 8 * 8 = 16. An alignment of 0 returns the value unchanged instead of
// dividing by zero.
uint64_t alignUp(uint64_t Value, uint64_t Alignment) {
  return Alignment ? (Value + Alignment - 1) / Alignment * Alignment : Value;
}

} // namespace

TInternalCallType ResolveWICallPass::getCallFunctionType(StringRef Name,
                                                         bool OpenCL20) {
  using namespace CompilationUtils;
  if (Name == nameGetBaseGID())
    return ICT_GET_BASE_GLOBAL_ID;
  if (Name == nameSpecialBuffer())
    return ICT_GET_SPECIAL_BUFFER;
  if (isGetWorkDim(Name))
    return ICT_GET_WORK_DIM;
  if (isGetGlobalSize(Name))
    return ICT_GET_GLOBAL_SIZE;
  if (isUserVariantOfGetGlobalSize(Name))
    return ICT_GET_USER_GLOBAL_SIZE;
  if (isGetNumGroups(Name))
    return ICT_GET_NUM_GROUPS;
  if (isUserVariantOfGetNumGroups(Name))
    return ICT_GET_USER_NUM_GROUPS;
  if (isGetGroupId(Name))
    return ICT_GET_GROUP_ID;
  if (isGlobalOffset(Name))
    return ICT_GET_GLOBAL_OFFSET;
  if (isPrintf(Name))
    return ICT_PRINTF;
  if (isPrefetch(Name))
    return ICT_PREFETCH;
  // OpenCL 2.0 lets the groups at the end of a range be smaller, so the actual and the enqueued
  // local size are separate kinds here. The block returns on its own; falling through would map
  // get_local_size to the enqueued size, as is right only for older modules.
  if (OpenCL20) {
    if (isEnqueueKernelLocalMem(Name))
      return ICT_ENQUEUE_KERNEL_LOCALMEM;
    if (isEnqueueKernelEventsLocalMem(Name))
      return ICT_ENQUEUE_KERNEL_EVENTS_LOCALMEM;
    if (isGetLocalSize(Name))
      return ICT_GET_LOCAL_SIZE;
    if (isUserVariantOfGetLocalSize(Name))
      return ICT_GET_USER_LOCAL_SIZE;
    if (isGetEnqueuedLocalSize(Name))
      return ICT_GET_ENQUEUED_LOCAL_SIZE;
    if (isUserVariantOfGetEnqueuedLocalSize(Name))
      return ICT_GET_USER_ENQUEUED_LOCAL_SIZE;
    return ICT_NONE;
  }
  // Before OpenCL 2.0 every work-group has the enqueued size.
  if (isGetLocalSize(Name))
    return ICT_GET_ENQUEUED_LOCAL_SIZE;
  if (isUserVariantOfGetLocalSize(Name))
    return ICT_GET_USER_ENQUEUED_LOCAL_SIZE;
  return ICT_NONE;
}

PreservedAnalyses ResolveWICallPass::run(Module &M, ModuleAnalysisManager &MAM) {
  runImpl(M, MAM.getResult<ImplicitArgsAnalysis>(M));
  // The rewriting splits blocks and erases calls, so only the two analyses named here are kept and
  // the rest are recomputed on demand.
  PreservedAnalyses kept;
  kept.preserve<ImplicitArgsAnalysis>();
  kept.preserve<LocalBufferAnalysis>();
  return kept;
}

bool ResolveWICallPass::runImpl(Module &M, ImplicitArgsInfo &Info) {
  m_module = &M;
  m_info = &Info;
  m_useTLSGlobals = CompilationUtils::hasTLSGlobals(M);
  m_openCL20 = CompilationUtils::hasOcl20Support(M);
  // The remapping gives every kernel of a module the same mode.
  m_constructionMode = 0;
  for (Function *kernel : CompilationUtils::getAllKernels(M)) {
    SYCLKernelMetadataAPI::KernelInternalMetadataAPI internal(kernel);
    if (internal.SubGroupConstructionMode.hasValue()) {
      const int mode = internal.SubGroupConstructionMode.get();
      // The first kernel that carries the metadata decides for the module. Only -1, 1 and 2 select
      // a remapping; another value, such as 3, counts as 0, so later tests for non-zero mean one
      // of these three.
      m_constructionMode = mode == -1 || mode == 1 || mode == 2 ? mode : 0;
      break;
    }
  }
  // The set records which run-time functions were already requested in this module, so it starts
  // empty for each module.
  m_declaredKinds.clear();
  for (Function &F : M) {
    if (!ImplicitArgsUtils::needImplicitArgs(&F))
      continue;
    m_uniformWorkGroups = CompilationUtils::hasUniformWorkGroupSize(F);
    // These two cache instructions inside one function. Without the reset the next function would
    // use values defined in the previous one, which is invalid IR.
    m_runtimeInterface = nullptr;
    m_block2KernelMapper = nullptr;
    runOnFunction(F);
  }
  return true;
}

void ResolveWICallPass::loadTLSGlobals(Function &F) {
  // The loads sit at the top of the entry block, so they dominate every call that is rewritten
  // later.
  IRBuilder<> builder(&*F.getEntryBlock().getFirstInsertionPt());
  auto load = [&](unsigned index) -> Value * {
    GlobalVariable *global = CompilationUtils::getTLSGlobal(m_module, index);
    // A missing global yields null, which runOnFunction tests before it touches a call.
    if (!global)
      return nullptr;
    return builder.CreateLoad(global->getValueType(), global,
                              ImplicitArgsUtils::getArgName(index));
  };
  m_workInfo = load(ImplicitArgsUtils::IA_WORK_GROUP_INFO);
  m_workGroupId = load(ImplicitArgsUtils::IA_WORK_GROUP_ID);
  m_baseGlobalId = load(ImplicitArgsUtils::IA_GLOBAL_BASE_ID);
  m_specialBuffer = load(ImplicitArgsUtils::IA_BARRIER_BUFFER);
  m_runtimeHandle = load(ImplicitArgsUtils::IA_RUNTIME_HANDLE);
}

void ResolveWICallPass::runOnFunction(Function &F) {
  // Calls are gathered before anything is changed, because the rewriting splits blocks and adds
  // instructions while a walk over the function would still be running.
  SmallVector<std::pair<CallInst *, TInternalCallType>, 16> calls;
  for (Instruction &I : instructions(F)) {
    auto *call = dyn_cast<CallInst>(&I);
    Function *callee = call ? directCallee(call) : nullptr;
    if (!callee)
      continue;
    TInternalCallType kind = getCallFunctionType(callee->getName(), m_openCL20);
    if (kind != ICT_NONE)
      calls.emplace_back(call, kind);
  }
  if (calls.empty())
    return;

  m_function = &F;
  m_workInfo = m_workGroupId = m_baseGlobalId = nullptr;
  m_specialBuffer = m_runtimeHandle = nullptr;
  if (m_useTLSGlobals)
    loadTLSGlobals(F);
  else
    CompilationUtils::getImplicitArgs(&F, nullptr, &m_workInfo, &m_workGroupId,
                                      &m_baseGlobalId, &m_specialBuffer,
                                      &m_runtimeHandle);
  // A function that cannot reach the records keeps its calls.
  if (!m_workInfo || !m_workGroupId || !m_baseGlobalId || !m_runtimeHandle)
    return;
  // The enqueue calls' record loads, once per function at its entry, before
  // any call is rewritten and blocks are split.
  if (llvm::any_of(calls, [](const auto &entry) {
        return entry.second == ICT_ENQUEUE_KERNEL_LOCALMEM ||
               entry.second == ICT_ENQUEUE_KERNEL_EVENTS_LOCALMEM;
      })) {
    getOrCreateRuntimeInterface();
    getOrCreateBlock2KernelMapper();
  }

  SmallVector<CallInst *, 16> erased;
  for (auto [call, kind] : calls) {
    Value *replacement = nullptr;
    switch (kind) {
    case ICT_GET_SPECIAL_BUFFER:
      // The special buffer is the one implicit value that may be absent without giving up on the
      // function. The query then stays, and continue also skips the erasing below.
      if (!m_specialBuffer)
        continue;
      replacement = m_specialBuffer;
      break;
    case ICT_PRINTF:
      replacement = updatePrintf(call);
      break;
    case ICT_PREFETCH:
      // A prefetch returns nothing, so replacement stays null and the call is erased without
      // replacing uses.
      updatePrefetch(call);
      break;
    case ICT_ENQUEUE_KERNEL_LOCALMEM:
    case ICT_ENQUEUE_KERNEL_EVENTS_LOCALMEM:
      replacement = updateEnqueueKernelFunction(call, kind);
      // Null means the call does not fit the run-time signature. It must not reach the erased
      // list, as its result may still be used.
      if (!replacement)
        continue;
      break;
    default:
      replacement = updateGetFunction(call, kind);
      break;
    }
    if (replacement)
      call->replaceAllUsesWith(replacement);
    // Erasing waits until the loop ends. By then each listed call with a result has had its uses
    // replaced, including uses as an argument of another collected call.
    erased.push_back(call);
  }
  for (CallInst *call : erased)
    call->eraseFromParent();
}

Value *ResolveWICallPass::updateGetFunction(CallInst *Call,
                                            TInternalCallType Kind) {
  // This query has no dimension argument, so it has to be answered before operand 0 is read below.
  if (Kind == ICT_GET_WORK_DIM) {
    IRBuilder<> builder(Call);
    Value *workDim =
        m_info->GenerateGetFromWorkInfo(NDInfo::WORK_DIM, m_workInfo, builder);
    return builder.CreateZExtOrTrunc(workDim, Call->getType());
  }

  // What a dimension outside 0 to 2 answers: sizes and counts 1, ids and
  // offsets 0.
  const bool sizeQuery = Kind >= ICT_GET_GLOBAL_SIZE && Kind <= ICT_GET_USER_NUM_GROUPS;
  // The range test above depends on the order of the enumerators in TInternalCallType: a size kind
  // placed outside that range would answer 0 for a bad dimension instead of 1.
  Constant *outOfRange = ConstantInt::get(Call->getType(), sizeQuery ? 1 : 0);
  Value *dim = Call->getArgOperand(0);
  if (auto *constant = dyn_cast<ConstantInt>(dim)) {
    // The value is read as unsigned and capped, so constants of any width can be compared. A
    // dimension of -1 becomes a huge number and gets the out-of-range answer. Constant dimensions
    // need no branch at all.
    if (constant->getValue().getLimitedValue(UINT32_MAX) > 2)
      return outOfRange;
    return updateGetFunctionInBound(Call, Kind, Call);
  }

  BasicBlock *head = Call->getParent();
  Function *F = head->getParent();
  LLVMContext &ctx = F->getContext();
  BasicBlock *inBound = BasicBlock::Create(ctx, "get.wi.properties", F);
  // The call and everything after it move to the new block. The split leaves an unconditional
  // branch at the end of head, which is erased so that the conditional one can take its place.
  BasicBlock *rest = head->splitBasicBlock(Call->getIterator(), "split.continue");
  head->getTerminator()->eraseFromParent();

  IRBuilder<> builder(head);
  builder.SetCurrentDebugLocation(Call->getDebugLoc());
  // One unsigned comparison covers both ends, since a negative dimension wraps to a value far
  // above 2.
  Value *check = builder.CreateICmpULT(dim, ConstantInt::get(dim->getType(), 3),
                                       "check.index.inbound");
  builder.CreateCondBr(check, inBound, rest);
  builder.SetInsertPoint(inBound);
  BranchInst *join = builder.CreateBr(rest);

  // The record is read only on the guarded path. The phi below names inBound as its predecessor,
  // so the code emitted here must stay within that block; this is why the helpers choose between
  // values with selects and not with branches.
  Value *value = updateGetFunctionInBound(Call, Kind, join);
  PHINode *result = PHINode::Create(Call->getType(), 2, "", rest->getFirstNonPHIIt());
  result->addIncoming(value, inBound);
  // On the edge straight from head the dimension was 3 or more, so get_global_size(5) takes the
  // constant 1 from here.
  result->addIncoming(outOfRange, head);
  return result;
}

// Requires a dimension of 0 to 2, either a constant already checked or a value behind the branch,
// as it is used to index the records. InsertBefore is the call itself in the first case and the
// branch that ends the guarded block in the second.
Value *ResolveWICallPass::updateGetFunctionInBound(CallInst *Call,
                                                   TInternalCallType Kind,
                                                   Instruction *InsertBefore) {
  IRBuilder<> builder(InsertBefore);
  Value *dim = Call->getArgOperand(0);
  Value *value = nullptr;
  switch (Kind) {
  case ICT_GET_BASE_GLOBAL_ID:
    value = m_info->GenerateGetBaseGlobalID(m_baseGlobalId, dim, builder);
    break;
  case ICT_GET_GLOBAL_SIZE:
  case ICT_GET_USER_GLOBAL_SIZE:
  case ICT_GET_NUM_GROUPS:
  case ICT_GET_USER_NUM_GROUPS:
  case ICT_GET_GLOBAL_OFFSET:
    value = m_info->GenerateGetFromWorkInfo(NDInfo::internalCall2NDInfo(Kind),
                                            m_workInfo, dim, builder);
    break;
  case ICT_GET_LOCAL_SIZE:
  case ICT_GET_USER_LOCAL_SIZE:
    // With uniform groups, or without remapping, the records answer directly. Only a remapped
    // range with uneven groups needs the size worked out from the user's group id.
    if (m_constructionMode != 0 && !m_uniformWorkGroups)
      value = remappedLocalSize(Kind == ICT_GET_USER_LOCAL_SIZE, dim, builder);
    else
      value = m_info->GenerateGetLocalSize(m_uniformWorkGroups, m_workInfo,
                                           m_workGroupId,
                                           Kind == ICT_GET_USER_LOCAL_SIZE, dim,
                                           builder);
    break;
  case ICT_GET_ENQUEUED_LOCAL_SIZE:
  case ICT_GET_USER_ENQUEUED_LOCAL_SIZE:
    value = m_info->GenerateGetEnqueuedLocalSize(
        m_workInfo, Kind == ICT_GET_USER_ENQUEUED_LOCAL_SIZE, dim, builder);
    break;
  case ICT_GET_GROUP_ID:
    value = m_info->GenerateGetGroupID(m_workGroupId, dim, builder);
    break;
  default:
    llvm_unreachable("not a geometry query");
  }
  // The records' integer width may differ from the query's return type, so the value is widened or
  // cut to what the call's users expect.
  return builder.CreateZExtOrTrunc(value, Call->getType());
}

Value *ResolveWICallPass::remappedLocalSize(bool User, Value *Dim,
                                            IRBuilderBase &Builder) {
  if (User)
    return userGroupLocalSize(Dim, Builder);
  auto internal = [&] {
    return m_info->GenerateGetLocalSize(false, m_workInfo, m_workGroupId, false, Dim, Builder);
  };
  // The linearised space runs each user group as one group of dimension 0,
  // as many work-items as the user's group has: in a range that is not
  // uniform along several dimensions, groups other than the last are
  // smaller too.
  auto *constant = dyn_cast<ConstantInt>(Dim);
  // Modes 1 and 2 leave the internal answer as it is, and so does a constant dimension 1 or 2 of
  // the linearised space. Only dimension 0 of mode -1 needs the product below.
  if (m_constructionMode != -1 || (constant && !constant->isZero()))
    return internal();
  Value *items = nullptr;
  // Multiplies the actual sizes of the user's group along all three dimensions: a group of 4 by 3
  // by 2 gives 24 work-items. A group cut to 2 along dimension 0 gives 12.
  for (unsigned d = 0; d < 3; ++d) {
    Value *size = userGroupLocalSize(Builder.getInt32(d), Builder);
    items = items ? Builder.CreateNUWMul(items, size) : size;
  }
  if (constant)
    return items;
  // For a dimension known only at run time both answers are computed and one is selected. Dim is
  // within 0 to 2 here, so the reads for the answer not taken stay in range as well.
  return Builder.CreateSelect(Builder.CreateICmpEQ(Dim, ConstantInt::get(Dim->getType(), 0)),
                              items, internal());
}

Value *ResolveWICallPass::userGroupLocalSize(Value *Dim, IRBuilderBase &Builder) {
  Value *groups =
      m_info->GenerateGetFromWorkInfo(NDInfo::NUM_GROUPS, m_workInfo, Dim, Builder);
  Value *group = userGroupId(Dim, Builder);
  // The id is below the group count, so adding 1 cannot wrap.
  Value *next = Builder.CreateNUWAdd(group, ConstantInt::get(group->getType(), 1));
  // The row is 1 in the last group along Dim and 0 in the others. With 10 work-items in groups of
  // 4 there are 3 groups: ids 0 and 1 give row 0 (size 4), and id 2 gives 2 + 1 == 3, so row 1
  // (size 2).
  Value *row = Builder.CreateZExt(Builder.CreateICmpEQ(groups, next), Builder.getInt32Ty());
  return m_info->GenerateGetLocalSizeGeneric(m_workInfo, /*User=*/true, row, Dim, Builder);
}

Value *ResolveWICallPass::userGroupId(Value *Dim, IRBuilderBase &Builder) {
  Type *dimType = Dim->getType();
  auto *constant = dyn_cast<ConstantInt>(Dim);
  if (m_constructionMode == -1) {
    // The one internal group id is the user's linear one, dimension 0
    // fastest.
    Value *linear = m_info->GenerateGetGroupID(m_workGroupId, 0u, Builder);
    auto groups = [&](unsigned d) {
      return m_info->GenerateGetFromWorkInfo(NDInfo::NUM_GROUPS, m_workInfo,
                                             Builder.getInt32(d), Builder);
    };
    auto along = [&](uint64_t d) -> Value * {
      // Takes the linear id apart by remainder and division. With 4, 3 and 2 groups, linear id 17
      // gives 17 % 4 = 1 along dimension 0; the rest is 17 / 4 = 4, which gives 4 % 3 = 1 and 4 /
      // 3 = 1. Check: 1 + 1 * 4 + 1 * 12 = 17.
      Value *n0 = groups(0);
      if (d == 0)
        return Builder.CreateURem(linear, n0);
      Value *rest = Builder.CreateUDiv(linear, n0);
      return d == 1 ? Builder.CreateURem(rest, groups(1)) : Builder.CreateUDiv(rest, groups(1));
    };
    if (constant)
      return along(constant->getZExtValue());
    // With a run-time dimension all three ids are computed. The last select needs no test for 2,
    // because the caller has already limited Dim to 0 to 2.
    Value *g0 = along(0), *g1 = along(1), *g2 = along(2);
    return Builder.CreateSelect(
        Builder.CreateICmpEQ(Dim, ConstantInt::get(dimType, 0)), g0,
        Builder.CreateSelect(Builder.CreateICmpEQ(Dim, ConstantInt::get(dimType, 1)), g1, g2));
  }
  // Modes 1 and 2 run the user's dimension m as dimension 0 and 0 as m.
  Value *mode = ConstantInt::get(dimType, m_constructionMode);
  Value *zero = ConstantInt::get(dimType, 0);
  // Swaps 0 and the mode and leaves the third dimension alone. In mode 2, dimension 0 reads
  // internal id 2, 2 reads 0, and 1 reads 1.
  Value *internal = Builder.CreateSelect(
      Builder.CreateICmpEQ(Dim, zero), mode,
      Builder.CreateSelect(Builder.CreateICmpEQ(Dim, mode), zero, Dim));
  return m_info->GenerateGetGroupID(m_workGroupId, internal, Builder);
}

// The first request for a kind reuses a function of that name if the module has one and otherwise
// declares it; later requests find it by name. The returned function may therefore have another
// type than Type, so callers must build their call from its own function type.
Function *ResolveWICallPass::addExternFunctionDeclaration(TInternalCallType Kind,
                                                          FunctionType *Type,
                                                          StringRef Name) {
  if (m_declaredKinds.insert(Kind).second) {
    if (Function *existing = m_module->getFunction(Name))
      return existing;
    return Function::Create(Type, GlobalValue::ExternalLinkage, Name, m_module);
  }
  return m_module->getFunction(Name);
}

Value *ResolveWICallPass::updatePrintf(CallInst *Call) {
  const DataLayout &DL = m_module->getDataLayout();
  LLVMContext &ctx = m_module->getContext();
  Value *format = Call->getArgOperand(0);

  Type *formatType = format->getType();
  if (auto *vector = dyn_cast<VectorType>(formatType))
    formatType = vector->getElementType();
  Type *bufferPointer = PointerType::get(ctx, DL.getAllocaAddrSpace());
  Function *printf = addExternFunctionDeclaration(
      ICT_PRINTF,
      FunctionType::get(Type::getInt32Ty(ctx), {formatType, bufferPointer}, false),
      CompilationUtils::nameOpenCLPrintf());

  // Each argument: a 4-byte word (element size, and in the high half the
  // gap before the value), then the value at a multiple of its element size.
  struct Slot {
    Value *Argument;
    uint64_t WordOffset;
    uint32_t Word;
    uint64_t ValueOffset;
  };
  SmallVector<Slot, 8> slots;
  // The first 4 bytes are reserved for the total size, which is stored once all arguments are laid
  // out.
  uint64_t size = 4;
  for (unsigned i = 1, e = Call->arg_size(); i < e; ++i) {
    Value *argument = Call->getArgOperand(i);
    Type *type = argument->getType();
    Type *element = type->isVectorTy() ? cast<VectorType>(type)->getElementType() : type;
    uint64_t elementSize = DL.getTypeAllocSize(element).getFixedValue();
    uint64_t word = alignUp(size, 4);
    // Two double arguments show the layout. The first has its word at 4 and its value at 8, with
    // no gap, and ends at 16. The second has its word at 16 and its value at 24, not 20, so the
    // gap is 4 and the word is (4 << 16) | 8. The total is 32 bytes.
    uint64_t value = alignUp(word + 4, elementSize);
    uint64_t gap = value - word - 4;
    slots.push_back({argument, word,
                     static_cast<uint32_t>((gap << 16) | (elementSize & 0xFFFF)),
                     value});
    // The step uses the size of the whole type, so a vector argument gets one word but takes room
    // for all its elements.
    size = value + DL.getTypeAllocSize(type).getFixedValue();
  }

  Type *i8 = Type::getInt8Ty(ctx);
  Type *bufferType = ArrayType::get(i8, size);
  // The buffer is allocated in the entry block, so a printf inside a loop reuses one stack slot
  // instead of growing the stack in each iteration.
  IRBuilder<> entry(&*m_function->getEntryBlock().getFirstInsertionPt());
  AllocaInst *buffer =
      entry.CreateAlloca(bufferType, DL.getAllocaAddrSpace(), nullptr, "temp_arg_buf");
  buffer->setAlignment(Align(4));

  IRBuilder<> builder(Call);
  auto address = [&](uint64_t offset) {
    return builder.CreateInBoundsGEP(bufferType, buffer,
                                     {builder.getInt32(0), builder.getInt32(offset)});
  };
  builder.CreateStore(builder.getInt32(static_cast<uint32_t>(size)), address(0));
  for (const Slot &slot : slots) {
    builder.CreateStore(builder.getInt32(slot.Word), address(slot.WordOffset));
    // Value offsets are aligned relative to the buffer, but the buffer itself is only 4-byte
    // aligned. A double at offset 8 may thus lie at an address that is not a multiple of 8, so the
    // store promises no alignment.
    builder.CreateAlignedStore(slot.Argument, address(slot.ValueOffset), Align(1));
  }
  // The declaration follows the first call's format; a format in another
  // address space is cast to it.
  FunctionType *type = printf->getFunctionType();
  Value *declaredFormat = castPointer(builder, format, type->getParamType(0));
  if (!declaredFormat)
    declaredFormat = format;
  Value *bufferArgument = castPointer(builder, buffer, type->getParamType(1));
  CallInst *result = builder.CreateCall(type, printf, {declaredFormat, bufferArgument},
                                        "translated_opencl_printf_call");
  result->setDebugLoc(Call->getDebugLoc());
  return builder.CreateZExtOrTrunc(result, Call->getType());
}

void ResolveWICallPass::updatePrefetch(CallInst *Call) {
  LLVMContext &ctx = m_module->getContext();
  const DataLayout &DL = m_module->getDataLayout();
  Type *index = LoopUtils::getIndTy(m_module);
  Type *ptr = PointerType::get(ctx, 0);
  Function *prefetch = addExternFunctionDeclaration(
      ICT_PREFETCH, FunctionType::get(Type::getVoidTy(ctx), {ptr, index, index}, false),
      LPrefetchName);

  // Opaque pointers do not tell what they point to, so the element size comes from the parameter
  // type in the mangled name: a pointer to float gives 4. It stays 1 if the name or the type
  // cannot be resolved.
  uint64_t elementSize = 1;
  StringRef name = Call->getCalledFunction()->getName();
  reflection::FunctionDescriptor descriptor = NameMangleAPI::demangle(name);
  if (!descriptor.parameters.empty())
    if (auto *pointer = dyn_cast<reflection::PointerType>(descriptor.parameters[0].get()))
      if (Type *element = CompilationUtils::getLLVMTypeFromReflectionType(
              ctx, pointer->getPointee()))
        elementSize = DL.getTypeAllocSize(element).getFixedValue();

  IRBuilder<> builder(Call);
  FunctionType *type = prefetch->getFunctionType();
  Value *pointer = castPointer(builder, Call->getArgOperand(0), type->getParamType(0));
  if (!pointer || Call->arg_size() < 2 || !Call->getArgOperand(1)->getType()->isIntegerTy())
    return;
  Value *count = builder.CreateZExtOrTrunc(Call->getArgOperand(1), type->getParamType(1));
  builder.CreateCall(type, prefetch,
                     {pointer, count, ConstantInt::get(type->getParamType(2), elementSize)})
      ->setDebugLoc(Call->getDebugLoc());
}

Value *ResolveWICallPass::getOrCreateRuntimeInterface() {
  if (!m_runtimeInterface) {
    // In thread-local mode the work-info pointer is a load, and the read has to come after it.
    // Otherwise the pointer is no instruction, and the start of the entry block will do.
    auto *after = dyn_cast<Instruction>(m_workInfo);
    IRBuilder<> builder(after ? after->getNextNode()
                              : &*m_function->getEntryBlock().getFirstInsertionPt());
    m_runtimeInterface = m_info->GenerateGetFromWorkInfo(NDInfo::RUNTIME_INTERFACE,
                                                         m_workInfo, builder);
  }
  return m_runtimeInterface;
}

Value *ResolveWICallPass::getOrCreateBlock2KernelMapper() {
  if (!m_block2KernelMapper) {
    // Placing this read behind the first one keeps it after the work-info value too. Both end up
    // in the entry block and are shared by all enqueue calls of the function.
    auto *after = cast<Instruction>(getOrCreateRuntimeInterface());
    IRBuilder<> builder(after->getNextNode());
    m_block2KernelMapper = m_info->GenerateGetFromWorkInfo(
        NDInfo::BLOCK2KERNEL_MAPPER, m_workInfo, builder);
  }
  return m_block2KernelMapper;
}

Value *ResolveWICallPass::updateEnqueueKernelFunction(CallInst *Call,
                                                      TInternalCallType Kind) {
  LLVMContext &ctx = m_module->getContext();
  Type *i32 = Type::getInt32Ty(ctx);
  Type *ptr = PointerType::get(ctx, 0);
  Type *global = PointerType::get(ctx, 1);
  Type *generic = PointerType::get(ctx, 4);
  SmallVector<Type *, 13> params{global, i32, global};
  if (Kind == ICT_ENQUEUE_KERNEL_EVENTS_LOCALMEM)
    params.append({i32, ptr, ptr});
  params.append({generic, generic, i32, ptr});
  params.append({m_info->getWorkInfoElementType(NDInfo::RUNTIME_INTERFACE),
                 m_info->getWorkInfoElementType(NDInfo::BLOCK2KERNEL_MAPPER),
                 m_info->getArgType(ImplicitArgsUtils::IA_RUNTIME_HANDLE)});
  // The last three parameters are supplied by this pass. The call itself has to bring 7 arguments,
  // or 10 in the variant with events.
  const unsigned explicitCount = params.size() - 3;
  if (Call->arg_size() != explicitCount)
    return nullptr;
  // Arguments that no pointer cast can bring to the run-time types (an
  // unlowered queue type) leave the call as it is.
  for (unsigned i = 0; i < explicitCount; ++i) {
    Type *from = Call->getArgOperand(i)->getType();
    if (from != params[i] && !(from->isPointerTy() && params[i]->isPointerTy()))
      return nullptr;
  }
  if (!Call->getType()->isIntegerTy())
    return nullptr;

  StringRef name = Kind == ICT_ENQUEUE_KERNEL_LOCALMEM ? EnqueueKernelLocalMemName
                                                       : EnqueueKernelEventsLocalMemName;
  Function *enqueue = addExternFunctionDeclaration(
      Kind, FunctionType::get(i32, params, false), name);
  FunctionType *type = enqueue->getFunctionType();
  // A function of this name that was already in the module may take another number of parameters.
  // The call is then kept, as no valid argument list could be built.
  if (type->getNumParams() != params.size())
    return nullptr;

  SmallVector<Value *, 13> arguments(Call->args());
  arguments.append({getOrCreateRuntimeInterface(), getOrCreateBlock2KernelMapper(),
                    m_runtimeHandle});
  IRBuilder<> builder(Call);
  // The casts aim at the parameter types of the function actually found. An argument that already
  // has the right type comes back unchanged.
  for (unsigned i = 0, e = arguments.size(); i < e; ++i)
    if (Value *cast = castPointer(builder, arguments[i], type->getParamType(i)))
      arguments[i] = cast;
  CallInst *result = builder.CreateCall(type, enqueue, arguments);
  result->setDebugLoc(Call->getDebugLoc());
  return builder.CreateZExtOrTrunc(result, Call->getType());
}
