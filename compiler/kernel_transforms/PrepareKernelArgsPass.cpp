//===- PrepareKernelArgsPass.cpp - The entry the kernel runner calls ------===//

#include "PrepareKernelArgsPass.h"
#include "ImplicitArgsAnalysis.h"
#include "Utils/CompilationUtils.h"
#include "Utils/ImplicitArgsUtils.h"
#include "Utils/LoopUtils.h"
#include "Utils/TypeAlignment.h"
#include "metadata/KernelMetadataAPI.h"

#include "llvm/ADT/SmallPtrSet.h"
#include "llvm/Analysis/AssumptionCache.h"
#include "llvm/IR/Constants.h"
#include "llvm/IR/IntrinsicInst.h"
#include "llvm/IR/Module.h"
#include "llvm/Support/MathExtras.h"
#include "llvm/Transforms/Utils/Local.h"

using namespace llvm;
using namespace llvm::SYCLKernelMetadataAPI;

namespace {

// Bytes kept free at each end of the area for the kernel's local variables; the pointer passed for
// IA_SLM_BUFFER lies this far inside it.
constexpr uint64_t LocalMemoryMargin = 128;

/// `U`, a user of a kernel, is an entry of the llvm.used lists, or a
/// constant that only such entries hold.
bool onlyInUsedLists(User *U) {
  if (auto *global = dyn_cast<GlobalVariable>(U))
    return global->getName().starts_with("llvm.");
  // A constant without users must be refused here, because all_of over an empty range would accept
  // it.
  if (!isa<Constant>(U) || isa<GlobalValue>(U) || U->use_empty())
    return false;
  return all_of(U->users(), onlyInUsedLists);
}

/// The largest alloc size among the types read or written through the
/// local-memory parameter, seen through casts, PHIs, selects and GEPs; 0
/// when nothing accesses it here.
uint64_t largestAccessedSize(Argument &Param, const DataLayout &DL,
                             unsigned VectorWidth) {
  uint64_t largest = 0;
  // In a vectorised kernel an access to a scalar stands for a whole vector: float at width 8
  // counts 32 bytes. Types that are vectors already keep their own size.
  auto account = [&](Type *type) {
    if (VectorWidth > 1 && VectorType::isValidElementType(type))
      type = FixedVectorType::get(type, VectorWidth);
    if (type->isSized())
      largest = std::max(largest, DL.getTypeAllocSize(type).getKnownMinValue());
  };
  SmallVector<Value *, 16> work{&Param};
  // Keeps the walk finite when PHIs and GEPs form a cycle.
  SmallPtrSet<Value *, 16> seen{&Param};
  while (!work.empty()) {
    Value *pointer = work.pop_back_val();
    for (User *user : pointer->users()) {
      if (auto *load = dyn_cast<LoadInst>(user)) {
        account(load->getType());
      } else if (auto *store = dyn_cast<StoreInst>(user)) {
        // Storing the pointer itself somewhere is no access to the memory it points to.
        if (store->getPointerOperand() == pointer)
          account(store->getValueOperand()->getType());
      } else if (auto *gep = dyn_cast<GetElementPtrInst>(user)) {
        // The element type counts even when nothing is loaded or stored through the GEP.
        account(gep->getSourceElementType());
        if (seen.insert(gep).second)
          work.push_back(gep);
      } else if (isa<AddrSpaceCastInst, PHINode, SelectInst>(user)) {
        if (seen.insert(user).second)
          work.push_back(user);
      }
    }
  }
  return largest;
}

/// The alignment of a local-memory pointer argument's block, at most
/// MaxLocalArgumentAlignment; a larger `align` on the parameter is lowered
/// to that, so no later pass counts on more than the block has.
uint64_t localArgumentAlignment(Argument &Param, const DataLayout &DL,
                                unsigned VectorWidth) {
  constexpr uint64_t cap = PrepareKernelArgsPass::MaxLocalArgumentAlignment;
  // Without a declared alignment or a visible access the cap stands, as the pointer may be used
  // where the walk does not follow it, such as in a call.
  uint64_t alignment = cap;
  if (MaybeAlign declared = Param.getParamAlign()) {
    // Width 3 counts as 4 and width 0 as 1. A declared alignment of 4 at width 8 asks for 32.
    uint64_t width = VectorWidth == 3 ? 4 : std::max(VectorWidth, 1u);
    alignment = PowerOf2Ceil(declared->value() * width);
  } else if (uint64_t size = largestAccessedSize(Param, DL, VectorWidth)) {
    alignment = PowerOf2Ceil(size);
  }
  // PowerOf2Ceil gives 0 when the result does not fit, so 0 takes the cap as well. The attribute
  // is touched only if it exceeds the cap itself; when just the product with the width does, it
  // still holds.
  if (alignment > cap || alignment == 0) {
    if (Param.getParamAlign() && Param.getParamAlign()->value() > cap) {
      Param.removeAttr(Attribute::Alignment);
      Param.addAttr(Attribute::getWithAlignment(Param.getContext(), Align(cap)));
    }
    alignment = cap;
  }
  return alignment;
}

/// Offsets of the user dimensions each internal dimension stands for: the
/// sub-group construction modes 1 and 2 run dimension m as dimension 0.
unsigned userDimensionOf(Function *F, unsigned InternalDim) {
  KernelInternalMetadataAPI internal(F);
  if (!internal.SubGroupConstructionMode.hasValue())
    return InternalDim;
  int mode = internal.SubGroupConstructionMode.get();
  if (mode != 1 && mode != 2)
    return InternalDim;
  // Modes 1 and 2 swap dimension 0 with dimension `mode` and leave the third alone: mode 2 maps 0,
  // 1, 2 to 2, 1, 0.
  if (InternalDim == 0)
    return mode;
  if (InternalDim == static_cast<unsigned>(mode))
    return 0;
  return InternalDim;
}

bool isEnqueueOrKernelQuery(StringRef Name) {
  return Name.starts_with("__ocl20_enqueue_kernel_") ||
         Name == "__ocl20_get_kernel_wg_size" ||
         Name == "__ocl20_get_kernel_preferred_wg_size_multiple";
}

/// Operand of a call of `Callee` that holds the block invoke function.
unsigned blockInvokeOperand(StringRef Callee) {
  // The kernel queries hold the function in operand 0, the enqueue calls further back. The caller
  // checks the index against the call's argument count.
  if (!Callee.starts_with("__ocl20_enqueue_kernel_"))
    return 0;
  return Callee.contains("_events") ? 6 : 3;
}

} // namespace

PreservedAnalyses PrepareKernelArgsPass::run(Module &M,
                                             ModuleAnalysisManager &MAM) {
  ImplicitArgsInfo &info = MAM.getResult<ImplicitArgsAnalysis>(M);
  FunctionAnalysisManager &FAM =
      MAM.getResult<FunctionAnalysisManagerModuleProxy>(M).getManager();
  auto getAC = [&](Function &F) -> AssumptionCache * {
    return &FAM.getResult<AssumptionAnalysis>(F);
  };
  // Drops the cached analyses of a kernel about to be erased, which would otherwise stay filed
  // under a dead function pointer.
  auto forget = [&](Function &F) { FAM.clear(F, F.getName()); };
  if (!runImpl(M, getAC, forget, info))
    return PreservedAnalyses::all();
  return PreservedAnalyses::none();
}

bool PrepareKernelArgsPass::runImpl(
    Module &M, function_ref<AssumptionCache *(Function &)> GetAC,
    function_ref<void(Function &)> Forget, ImplicitArgsInfo &Info) {
  // The members set up from here on describe this module and are read by the helpers below, so
  // they must be filled before the first kernel is handled.
  m_module = &M;
  m_info = &Info;
  m_sizeT = LoopUtils::getIndTy(&M);
  m_useTLSGlobals = CompilationUtils::hasTLSGlobals(M);
  m_implicitArgs.clear();
  ImplicitArgsUtils::getImplicitArgEnums(m_implicitArgs, &M);
  ImplicitArgsUtils::initImplicitArgProps(M.getDataLayout().getPointerSize(0));
  m_enqueueDeclarations.clear();
  for (Function &F : M)
    if (F.isDeclaration() && isEnqueueOrKernelQuery(F.getName()))
      m_enqueueDeclarations.push_back(&F);

  // The kernels are gathered up front because the loop adds functions to the module and erases
  // others.
  SetVector<Function *> kernels = CompilationUtils::getAllKernels(M);
  bool changed = false;
  for (Function *kernel : kernels) {
    if (kernel->isDeclaration())
      continue;
    // The order matters: runOnFunction moves the body out and removes the kernel's remaining uses,
    // Forget still needs the live function for its name, and only a function without uses may be
    // erased.
    runOnFunction(kernel, GetAC(*kernel));
    Forget(*kernel);
    kernel->eraseFromParent();
    changed = true;
  }
  return changed;
}

// Builds the empty entry function. Whatever the kernel's parameters are, it takes three: the
// argument buffer, the work-group id record and the run-time handle.
Function *PrepareKernelArgsPass::createWrapper(Function *F) {
  LLVMContext &ctx = m_module->getContext();
  Type *params[] = {
      PointerType::get(ctx, 0),
      m_info->getArgType(ImplicitArgsUtils::IA_WORK_GROUP_ID),
      m_info->getArgType(ImplicitArgsUtils::IA_RUNTIME_HANDLE)};
  FunctionType *type = FunctionType::get(F->getReturnType(), params, false);
  Function *wrapper = Function::Create(type, F->getLinkage(),
                                       F->getAddressSpace(), "", m_module);
  wrapper->setCallingConv(F->getCallingConv());
  wrapper->copyMetadata(F, 0);
  // Only the function attributes carry over; parameter attributes describe the kernel's own
  // parameters, which the wrapper does not have.
  wrapper->setAttributes(AttributeList::get(ctx, F->getAttributes().getFnAttrs(),
                                            AttributeSet(), {}));
  wrapper->setVisibility(F->getVisibility());
  wrapper->setDSOLocal(F->isDSOLocal());
  // The comdat and the name move over rather than being copied, so that the wrapper takes the
  // kernel's place in the module; the kernel is nameless from here on.
  wrapper->setComdat(F->getComdat());
  F->setComdat(nullptr);
  wrapper->takeName(F);
  return wrapper;
}

CallInst *PrepareKernelArgsPass::createWrapperBody(Function *Wrapper,
                                                   Function *F) {
  const char *names[] = {"UniformArgs", "pWGId", "RuntimeHandle"};
  for (unsigned i = 0; i < 3; ++i) {
    Wrapper->getArg(i)->setName(names[i]);
    Wrapper->getArg(i)->addAttr(Attribute::NoAlias);
  }
  // The block gets no terminator here. It ends in the call until inlineWrappedKernel puts the
  // kernel's own entry code behind it.
  BasicBlock *entry =
      BasicBlock::Create(m_module->getContext(), "wrapper_entry", Wrapper);
  IRBuilder<> builder(entry);
  SmallVector<Value *, 16> arguments = createArgumentLoads(builder, Wrapper, F);
  CallInst *call = builder.CreateCall(F, arguments);
  // The call must use the callee's convention, as a mismatch is undefined behaviour.
  call->setCallingConv(F->getCallingConv());
  return call;
}

// Emits the code that turns the argument buffer into the operands of the kernel call: first the
// explicit arguments in parameter order, then the implicit ones. With thread-local globals the
// implicit ones are stored there and left out of the result.
SmallVector<Value *, 16>
PrepareKernelArgsPass::createArgumentLoads(IRBuilder<> &Builder,
                                           Function *Wrapper, Function *F) {
  using IA = ImplicitArgsUtils;
  const DataLayout &DL = m_module->getDataLayout();
  LLVMContext &ctx = m_module->getContext();
  Type *i8 = Builder.getInt8Ty();
  Argument *uniformArgs = Wrapper->getArg(0);
  Argument *workGroupId = Wrapper->getArg(1);

  SmallVector<KernelArgument, 8> arguments;
  CompilationUtils::parseKernelArguments(m_module, F, m_useTLSGlobals, arguments);
  // The argument list is recorded on the wrapper, because the kernel and its metadata go away.
  KernelInternalMetadataAPI wrapperMetadata(Wrapper);
  wrapperMetadata.KernelArgumentList.set(arguments);

  KernelInternalMetadataAPI internal(F);
  const uint64_t localBufferSize =
      internal.LocalBufferSize.hasValue() && internal.LocalBufferSize.get() > 0
          ? internal.LocalBufferSize.get()
          : 0;
  const uint64_t barrierBufferSize =
      internal.BarrierBufferSize.hasValue() ? internal.BarrierBufferSize.get() : 0;
  const unsigned vectorWidth =
      internal.VectorizedWidth.hasValue() && internal.VectorizedWidth.get() > 0
          ? internal.VectorizedWidth.get()
          : 1;
  const bool hasPrivateHeap = m_implicitArgs.contains(IA::IA_PRIVATE_HEAP);
  const bool hasLocalArgument = llvm::any_of(arguments, [](const KernelArgument &A) {
    return A.Kind == KARG_LOCAL_PTR;
  });

  // The work-group's memory block, or null when the wrapper must use its
  // own stack.
  Value *heapMemory = nullptr;
  Value *heapIsNull = nullptr;
  // These are the cases in which something below is placed in the block; without them no load is
  // emitted and both values stay null.
  if (hasLocalArgument || localBufferSize || barrierBufferSize || hasPrivateHeap) {
    // The block's address is the fourth m_sizeT of the work-group id record, at byte 24 when
    // m_sizeT has 8 bytes. It is tested at run time, so one wrapper serves launches with and
    // without a block.
    Value *slot = Builder.CreateGEP(m_sizeT, workGroupId, Builder.getInt32(3));
    heapMemory = Builder.CreateLoad(PointerType::get(ctx, 0), slot, "pHeapMem");
    heapIsNull = Builder.CreateICmpEQ(
        heapMemory, ConstantPointerNull::get(PointerType::get(ctx, 0)));
  }
  auto allocate = [&](Value *size, uint64_t alignment, Value *offset) {
    return CompilationUtils::allocaArrayForLocalPrivateBuffer(
        Builder, {heapMemory, heapIsNull}, DL, size, alignment, offset);
  };

  // Local memory: the kernel's variables between two margins, then the
  // local-pointer arguments.
  const uint64_t localArea =
      localBufferSize ? (localBufferSize + 127) / 128 * 128 + 2 * LocalMemoryMargin : 0;
  // The offset of the next free byte in the block. It starts as a constant and becomes a run-time
  // value once an argument's size is added.
  Value *running = ConstantInt::get(m_sizeT, localArea);

  SmallVector<Value *, 16> values;
  bool placedLocalArgument = false;
  for (unsigned i = 0, e = arguments.size(); i < e; ++i) {
    // Record i describes parameter i of the kernel, so both lists must keep the same order.
    const KernelArgument &record = arguments[i];
    Argument *param = F->getArg(i);
    Type *type = param->getType();
    Value *address =
        Builder.CreateGEP(i8, uniformArgs, ConstantInt::get(m_sizeT, record.Offset));
    Value *value = nullptr;
    switch (record.Kind) {
    case KARG_VECTOR_BYREF:
    case KARG_STRUCT:
      // The kernel gets a pointer into the argument buffer itself; by-value parameters are copied
      // later, in inlineWrappedKernel.
      value = Builder.CreatePointerCast(address, type);
      break;
    case KARG_BLOCK_LITERAL:
      value = Builder.CreatePointerBitCastOrAddrSpaceCast(address, type);
      break;
    case KARG_LOCAL_PTR: {
      // For a local pointer the buffer holds a size in bytes, not an address; the memory is set
      // aside here.
      Value *bytes = Builder.CreateAlignedLoad(
          m_sizeT, address, DL.getABITypeAlign(m_sizeT));
      uint64_t alignment = localArgumentAlignment(*param, DL, vectorWidth);
      // The first local argument needs no adjustment: it starts at localArea, which is 0 or a
      // multiple of 128.
      if (placedLocalArgument)
        running = CompilationUtils::updateValueWithAlignment(running, alignment,
                                                             Builder);
      Value *block = allocate(bytes, alignment, running);
      running = Builder.CreateAdd(running, bytes);
      placedLocalArgument = true;
      value = Builder.CreatePointerBitCastOrAddrSpaceCast(block, type);
      break;
    }
    default: {
      // Align accepts nothing but powers of two, so a 0 or an odd value from the record falls back
      // to the ABI alignment of the type.
      size_t alignment = TypeAlignment::getAlignment(record);
      Align loadAlign = alignment && isPowerOf2_64(alignment)
                            ? Align(alignment)
                            : DL.getABITypeAlign(type);
      value = Builder.CreateAlignedLoad(type, address, loadAlign);
      break;
    }
    }
    if (auto *I = dyn_cast<Instruction>(value)) {
      // The parameter disappears with the kernel, so its noalias property is kept as metadata on
      // the value that replaces it.
      if (param->hasNoAliasAttr())
        I->setMetadata("restrict", MDNode::get(ctx, {nullptr}));
      I->setName("explicit_" + Twine(i));
    }
    values.push_back(value);
  }

  // The work-info record follows the last explicit argument at pointer alignment: if that argument
  // has 4 bytes at offset 16, the record starts at 24 with 8-byte pointers. Whoever fills the
  // buffer must use the same layout.
  uint64_t recordStart = 0;
  if (!arguments.empty()) {
    const KernelArgument &last = arguments.back();
    recordStart = IA::getAdjustedAlignment(
        uint64_t(last.Offset) + TypeAlignment::getSize(last),
        DL.getPointerABIAlignment(0).value());
  }

  // State passed between the cases below. IA_WORK_GROUP_INFO sets workInfo for IA_GLOBAL_BASE_ID,
  // which in turn sets the sizes for IA_BARRIER_BUFFER, so m_implicitArgs has to list them in that
  // order.
  Value *workInfo = nullptr;
  std::array<Value *, 3> enqueuedLocalSizes{};
  for (unsigned index : m_implicitArgs) {
    Value *value = nullptr;
    switch (index) {
    case IA::IA_SLM_BUFFER:
      if (localArea) {
        // The area lies at offset 0 of the block, and the kernel sees it from byte 128 on. With
        // 100 bytes of variables they fill bytes 128 to 227 of 384.
        Value *area = allocate(ConstantInt::get(m_sizeT, localArea), 128,
                               ConstantInt::get(m_sizeT, 0));
        value = Builder.CreateGEP(
            i8, Builder.CreatePointerBitCastOrAddrSpaceCast(area, m_info->getArgType(index)),
            Builder.getInt32(LocalMemoryMargin));
      } else {
        value = ConstantPointerNull::get(
            cast<PointerType>(m_info->getArgType(index)));
      }
      break;
    case IA::IA_WORK_GROUP_INFO:
      workInfo = Builder.CreatePointerCast(
          Builder.CreateGEP(i8, uniformArgs, ConstantInt::get(m_sizeT, recordStart)),
          m_info->getArgType(index));
      value = workInfo;
      break;
    case IA::IA_WORK_GROUP_ID:
      value = workGroupId;
      break;
    case IA::IA_RUNTIME_HANDLE:
      value = Wrapper->getArg(2);
      break;
    case IA::IA_GLOBAL_BASE_ID: {
      value = UndefValue::get(m_info->getArgType(index));
      for (unsigned d = 0; d < 3; ++d) {
        Value *localSize =
            m_info->GenerateGetEnqueuedLocalSize(workInfo, false, d, Builder);
        enqueuedLocalSizes[d] = localSize;
        Value *group = m_info->GenerateGetGroupID(workGroupId, d, Builder);
        // Sizes and group ids go by the internal dimension, the global offset by the user's. A
        // local size of 16, group 3 and offset 5 give the base id 53.
        Value *offset = m_info->GenerateGetGlobalOffset(
            workInfo, userDimensionOf(F, d), Builder);
        Value *base = Builder.CreateAdd(Builder.CreateMul(localSize, group), offset);
        value = Builder.CreateInsertValue(value, base, d);
      }
      break;
    }
    case IA::IA_BARRIER_BUFFER:
      if (barrierBufferSize) {
        Value *x = enqueuedLocalSizes[0];
        // Rounds dimension 0 up so that a last, partly filled vector has room for all its lanes:
        // 10 work-items at width 8 count as 16.
        if (vectorWidth > 1)
          x = Builder.CreateMul(
              Builder.CreateUDiv(
                  Builder.CreateAdd(x, ConstantInt::get(m_sizeT, vectorWidth - 1)),
                  ConstantInt::get(m_sizeT, vectorWidth)),
              ConstantInt::get(m_sizeT, vectorWidth), "RoundUpToMultipleVF");
        // The products are marked as not wrapping, so a buffer size that overflowed m_sizeT would
        // be poison. With 32 bytes per work-item, 16 x 4 x 2 work-items need 4096 bytes.
        Value *product = Builder.CreateMul(x, enqueuedLocalSizes[1], "", true, true);
        product = Builder.CreateMul(product, enqueuedLocalSizes[2], "LocalSizeProd",
                                    true, true);
        Value *size = Builder.CreateMul(ConstantInt::get(m_sizeT, barrierBufferSize),
                                        product, "BarrierBufferSize", true, true);
        // Without local arguments `running` is still localArea, which is aligned to 128 already.
        Value *offset = placedLocalArgument
                            ? CompilationUtils::updateValueWithAlignment(running, 128,
                                                                         Builder)
                            : running;
        value = allocate(size, 128, offset);
        // The private heap is the one later reader of `running`, so the offset moves past the
        // barrier buffer for its sake alone; the heap must therefore come after the buffer in
        // m_implicitArgs.
        if (hasPrivateHeap)
          running = Builder.CreateAdd(offset, size);
      } else {
        value = ConstantPointerNull::get(PointerType::get(ctx, DL.getAllocaAddrSpace()));
      }
      break;
    case IA::IA_PRIVATE_HEAP: {
      // The private heap starts behind everything placed so far. Unlike the buffers above it has
      // no substitute on the stack: without a block the kernel gets null.
      Value *offset = CompilationUtils::updateValueWithAlignment(running, 128, Builder);
      Value *address = Builder.CreateGEP(i8, heapMemory, offset);
      value = Builder.CreateSelect(
          heapIsNull, ConstantPointerNull::get(PointerType::get(ctx, 0)), address);
      break;
    }
    }
    // The cases above produce pointers in various address spaces; the kernel's parameter or the
    // global expects the one of the declared type.
    if (value->getType()->isPointerTy())
      value = Builder.CreatePointerBitCastOrAddrSpaceCast(value,
                                                          m_info->getArgType(index));

    if (!m_useTLSGlobals) {
      if (auto *I = dyn_cast<Instruction>(value))
        I->setName(IA::getArgName(index));
      values.push_back(value);
      continue;
    }
    // A null buffer is not stored, so the thread-local global keeps the value it had.
    if (isa<ConstantPointerNull>(value) &&
        (index == IA::IA_SLM_BUFFER || index == IA::IA_BARRIER_BUFFER))
      continue;
    if (GlobalVariable *global = CompilationUtils::getTLSGlobal(m_module, index))
      Builder.CreateAlignedStore(value, global,
                                 DL.getABITypeAlign(global->getValueType()));
  }
  return values;
}

// Redirects every use of the kernel but the wrapper's call: launch requests and the used lists get
// the wrapper, other uses a failing function. The wrapper must already have its name and its call.
void PrepareKernelArgsPass::replaceFunctionPointers(Function *Wrapper,
                                                    Function *F) {
  for (Function *declaration : m_enqueueDeclarations) {
    unsigned operand = blockInvokeOperand(declaration->getName());
    for (User *user : declaration->users()) {
      auto *call = dyn_cast<CallInst>(user);
      // The declaration must be the callee, not just an operand, and the block operand must be
      // this kernel once casts are stripped.
      if (!call || call->getCalledOperand() != declaration ||
          operand >= call->arg_size() ||
          call->getArgOperand(operand)->stripPointerCasts() != F)
        continue;
      IRBuilder<> builder(call);
      builder.SetCurrentDebugLocation(call->getDebugLoc());
      Value *cast = builder.CreatePointerBitCastOrAddrSpaceCast(
          Wrapper, PointerType::get(m_module->getContext(), 4));
      Value *previous = call->getArgOperand(operand);
      call->setArgOperand(operand, cast);
      // A cast left without users would count as a use of the kernel's value.
      RecursivelyDeleteTriviallyDeadInstructions(previous);
    }
  }

  // The kernel's address is its launch entry, which takes a launch's
  // arguments, not the kernel's: a work-item calling it would run the
  // kernel on garbage, in this program or in another one that got the
  // address from memory this one wrote. Every use of the kernel as a value
  // (code, variables, a call the optimizer made direct) takes a function
  // that ends the work-group of whoever calls it; the wrapper keeps its
  // call, the launch requests above and the llvm.used lists.
  // The constants the launch requests held are dead now: neither list may
  // hold them, as the first replacement below destroys them.
  F->removeDeadConstantUsers();
  // The users are sorted into lists before anything is replaced, since replacing changes the use
  // list being walked.
  SmallVector<User *, 8> entries, values;
  for (User *user : F->users()) {
    auto *call = dyn_cast<CallInst>(user);
    // This call has to keep its callee: inlineWrappedKernel finds the kernel through it.
    if (call && call->getFunction() == Wrapper && call->getCalledOperand() == F)
      continue;
    (onlyInUsedLists(user) ? entries : values).push_back(user);
  }
  // First, so that the kernel's metadata names the wrapper.
  CompilationUtils::replaceFunctionUses(F, Wrapper, entries);
  if (!values.empty()) {
    // The wrapper has taken the kernel's name by now, so this passes the name the user knows. The
    // function is created only when such a use exists.
    Function *failing = CompilationUtils::createFailingKernelAddress(
        *m_module, Wrapper->getName(),
        FunctionType::get(Type::getVoidTy(m_module->getContext()), false));
    CompilationUtils::replaceFunctionUses(F, failing, values);
  }
}

// Inlines by moving the blocks instead of cloning them, which works because the kernel is erased
// afterwards. The call is the wrapper's last instruction and both return types agree, so the
// kernel's returns serve as the wrapper's.
void PrepareKernelArgsPass::inlineWrappedKernel(CallInst *Call,
                                                AssumptionCache *AC) {
  Function *wrapper = Call->getFunction();
  Function *kernel = Call->getCalledFunction();
  const DataLayout &DL = m_module->getDataLayout();
  BasicBlock *wrapperEntry = &wrapper->getEntryBlock();
  BasicBlock *kernelEntry = &kernel->getEntryBlock();

  // From here until the entries are joined, the wrapper's entry block has no terminator and
  // nothing branches to the kernel's old entry.
  wrapper->splice(wrapper->end(), kernel);

  struct ByValCopy {
    Value *Copy;
    Value *Source;
    Type *CopiedType;
  };
  SmallVector<ByValCopy, 4> copies;
  // The stack slots go to the top of the entry block, where they are static allocas. The copies
  // cannot be made there, as the source addresses are computed further down.
  IRBuilder<> entryBuilder(&*wrapperEntry->getFirstInsertionPt());
  for (Argument &param : kernel->args()) {
    Value *argument = Call->getArgOperand(param.getArgNo());
    if (!param.hasByValAttr()) {
      param.replaceAllUsesWith(argument);
      continue;
    }
    Type *type = param.getParamByValType();
    Align alignment = std::max(param.getParamAlign().valueOrOne(),
                               DL.getPrefTypeAlign(type));
    AllocaInst *copy = entryBuilder.CreateAlloca(
        type, DL.getAllocaAddrSpace(), nullptr, argument->getName() + ".ptr");
    copy->setAlignment(alignment);
    // Stack memory may lie in another address space than the one the parameter was declared with.
    Value *replacement =
        entryBuilder.CreatePointerBitCastOrAddrSpaceCast(copy, param.getType());
    param.replaceAllUsesWith(replacement);
    copies.push_back({copy, argument, type});
  }

  const CallInst::TailCallKind wrapperKind = Call->getTailCallKind();
  for (BasicBlock &block : *wrapper) {
    if (&block == wrapperEntry)
      continue;
    for (Instruction &I : block) {
      // The cache belongs to the kernel, so it must let go of assumptions that now live in another
      // function.
      if (auto *assume = dyn_cast<AssumeInst>(&I); assume && AC)
        AC->unregisterAssumption(assume);
      if (auto *call = dyn_cast<CallInst>(&I)) {
        CallInst::TailCallKind kind = call->getTailCallKind();
        // A moved call may promise no more than the replaced call did: `tail` drops to none when
        // that call had no marker. The frame now also holds the wrapper's stack slots. A `notail`
        // call stays as it is.
        if (kind != CallInst::TCK_NoTail)
          call->setTailCallKind(std::min(kind, wrapperKind));
      }
    }
  }

  // By-value arguments are copied before the body runs; then the kernel's
  // entry joins the wrapper's, behind the argument code.
  IRBuilder<> copyBuilder(&*kernelEntry->getFirstInsertionPt());
  // Alignment 1 assumes nothing about either address. The size must be fixed, as getFixedValue
  // does not accept scalable types.
  for (const ByValCopy &copy : copies)
    copyBuilder.CreateMemCpy(copy.Copy, Align(1), copy.Source, Align(1),
                             DL.getTypeAllocSize(copy.CopiedType).getFixedValue());
  // The kernel's entry code lands behind the call, whose operands have all been substituted by
  // now.
  wrapperEntry->splice(wrapperEntry->end(), kernelEntry);
  // The terminator has moved with the instructions, so the emptied block has
  // no successors left and its RAUW would not reach their PHIs: rename the
  // incoming block there, one entry per edge (a switch may have several).
  wrapperEntry->replaceSuccessorsPhiUsesWith(kernelEntry, wrapperEntry);
  kernelEntry->replaceAllUsesWith(wrapperEntry);
  kernelEntry->eraseFromParent();
  // This was the kernel's last use, which lets runImpl erase the function.
  Call->eraseFromParent();

  // The wrapper received the subprogram with the copied metadata; taking it off the kernel leaves
  // a single function that carries it.
  if (DISubprogram *subprogram = kernel->getSubprogram()) {
    kernel->setSubprogram(nullptr);
    wrapper->setSubprogram(subprogram);
  }
}

// The call must exist before the uses are redirected, as it is the one use to spare. Redirecting
// comes before inlining, so that launch requests and self-references inside the kernel's own body
// are handled while its value is still in use.
void PrepareKernelArgsPass::runOnFunction(Function *F, AssumptionCache *AC) {
  Function *wrapper = createWrapper(F);
  CallInst *call = createWrapperBody(wrapper, F);
  replaceFunctionPointers(wrapper, F);
  inlineWrappedKernel(call, AC);
}
