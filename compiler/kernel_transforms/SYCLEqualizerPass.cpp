//===- SYCLEqualizerPass.cpp - Kernel discovery and module normalisation --===//

#include "SYCLEqualizerPass.h"
#include "BuiltinLibInfoAnalysis.h"
#include "Utils/CompilationUtils.h"
#include "Utils/FunctionDescriptor.h"
#include "Utils/LoopUtils.h"
#include "Utils/NameMangleAPI.h"
#include "metadata/KernelMetadataAPI.h"

#include "llvm/ADT/SetVector.h"
#include "llvm/ADT/SmallPtrSet.h"
#include "llvm/ADT/StringExtras.h"
#include "llvm/Analysis/IteratedDominanceFrontier.h"
#include "llvm/Analysis/PostDominators.h"
#include "llvm/IR/Constants.h"
#include "llvm/IR/IRBuilder.h"
#include "llvm/IR/InstIterator.h"
#include "llvm/IR/Instructions.h"
#include "llvm/IR/Module.h"
#include "llvm/Transforms/Utils/ValueMapper.h"

#include <functional>
#include <mutex>

using namespace llvm;

namespace {

/// Built once by the first equalizer of the process, read-only afterwards.
StringMap<std::string> TrivialMappings;
// Guards the filling of TrivialMappings in SYCLEqualizerPass::run, where equalizers on other
// threads wait until the table is complete and can then read it without a lock.
std::once_flag TrivialMappingsOnce;

// What follows a stem in a built-in's name is one type code per argument, separated by
// underscores. handleSortBuiltins strips the stem and checks the codes against the call.
constexpr StringLiteral AllWorkGroupSortBuiltinBasicNames[] = {
    "__devicelib_default_work_group_joint_sort_ascending_",
    "__devicelib_default_work_group_joint_sort_descending_",
    "__devicelib_default_work_group_private_sort_close_ascending_",
    "__devicelib_default_work_group_private_sort_close_descending_",
    "__devicelib_default_work_group_private_sort_spread_ascending_",
    "__devicelib_default_work_group_private_sort_spread_descending_"};

constexpr StringLiteral AllSubGroupSortBuiltinBasicNames[] = {
    "__devicelib_default_sub_group_private_sort_ascending_",
    "__devicelib_default_sub_group_private_sort_descending_"};

/// OpenMP run-time entry points after which a kernel is not vectorised.
/// The atomic entry points do not count.
constexpr StringLiteral OmpSerializingFunctions[] = {
    "__kmpc_barrier",
    "__kmpc_critical",
    "__kmpc_critical_with_hint",
    "__kmpc_dispatch_init_4",
    "__kmpc_dispatch_init_4u",
    "__kmpc_dispatch_init_8",
    "__kmpc_dispatch_init_8u",
    "__kmpc_dispatch_next_4",
    "__kmpc_dispatch_next_4u",
    "__kmpc_dispatch_next_8",
    "__kmpc_dispatch_next_8u",
    "__kmpc_dist_for_static_fini",
    "__kmpc_dist_for_static_init_4",
    "__kmpc_end_critical",
    "__kmpc_end_masked",
    "__kmpc_end_master",
    "__kmpc_end_reduce",
    "__kmpc_end_reduce_nowait",
    "__kmpc_end_serialized_parallel",
    "__kmpc_end_single",
    "__kmpc_flush",
    "__kmpc_for_static_fini",
    "__kmpc_for_static_init_4",
    "__kmpc_for_static_init_4u",
    "__kmpc_for_static_init_8",
    "__kmpc_for_static_init_8u",
    "__kmpc_fork_call",
    "__kmpc_fork_teams",
    "__kmpc_global_thread_num",
    "__kmpc_masked",
    "__kmpc_master",
    "__kmpc_ok_to_fork",
    "__kmpc_omp_task",
    "__kmpc_omp_task_alloc",
    "__kmpc_omp_task_begin_if0",
    "__kmpc_omp_task_complete_if0",
    "__kmpc_omp_taskwait",
    "__kmpc_push_num_threads",
    "__kmpc_reduce",
    "__kmpc_reduce_nowait",
    "__kmpc_serialized_parallel",
    "__kmpc_single",
    "__kmpc_threadprivate_cached"};
static_assert(std::size(OmpSerializingFunctions) == 43);

// Both conventions become plain C in normaliseCallsAndSorts, so they mark kernels and SPIR calls
// only until that step has run.
bool isSpirCallingConv(unsigned CC) {
  return CC == CallingConv::SPIR_FUNC || CC == CallingConv::SPIR_KERNEL;
}

using FuncSet = LoopUtils::FuncSet;

// Holds the state of one run over one module. findKernels fills m_kernels while the kernel calling
// convention is still there to be read; the steps after it take the kernels from that list. The
// other steps work on the module directly, and SYCLEqualizerPass::run fixes their order.
class Equalizer {
public:
  Equalizer(Module &M, FunctionAnalysisManager &FAM) : m_module(M), m_fam(FAM) {}

  void findKernels();
  void writeKernelList();
  void giveKernelValuesTheirAddress();
  void normaliseCallsAndSorts();
  void setNotVectorizeForUnsupportedOmpConstructs();
  void fixCanonicalizedGEPForJointMatrixArray();
  void renameAliasingBuiltins();
  void rewriteSGInverseBallot();

private:
  void setBlockLiteralSizeMetadata(Function *Kernel);
  bool handleSortBuiltins(CallInst *Call);
  FuncSet getFuncWithDivergentSGBuiltin();

  Module &m_module;
  FunctionAnalysisManager &m_fam;
  // Kernels with a body, in module order. Function pointers stay valid through the pass because
  // the functions it erases are sort callees and renamed declarations, not entries of this list.
  SmallVector<Function *, 8> m_kernels;
};

void Equalizer::findKernels() {
  for (Function &F : m_module) {
    // Must be tested before normaliseCallsAndSorts, after which a kernel has the same calling
    // convention as its helpers.
    if (F.isDeclaration() || F.getCallingConv() != CallingConv::SPIR_KERNEL)
      continue;
    m_kernels.push_back(&F);
    // An internal function without callers could be deleted by later dead-code removal, and a
    // kernel often has no caller inside the module.
    F.setLinkage(GlobalValue::ExternalLinkage);
    if (CompilationUtils::isBlockInvocationKernel(&F))
      setBlockLiteralSizeMetadata(&F);
  }
}

// Finds how many bytes the block captured by an enqueued kernel takes. It looks for a call of an
// enqueue or kernel query function that passes this kernel, and reads the size from the argument
// right after it. With no such call, or no size known at compile time, the kernel gets no
// metadata.
void Equalizer::setBlockLiteralSizeMetadata(Function *Kernel) {
  const DataLayout &DL = m_module.getDataLayout();
  for (Function &decl : m_module) {
    if (!decl.isDeclaration())
      continue;
    StringRef name = decl.getName();
    if (!CompilationUtils::isEnqueueKernel(name) &&
        name != "__get_kernel_work_group_size_impl" &&
        name != "__get_kernel_preferred_work_group_size_multiple_impl")
      continue;
    // Index of the kernel among the call's arguments. The queries take it first,
    // `__enqueue_kernel_basic` takes it at 3 with the literal at 4, and the forms with `_events`
    // have three more arguments before it, which gives 6 and 7.
    unsigned position = 0;
    if (name.size() > 16 && name.starts_with("__enqueue_kernel_"))
      position = name.contains("_events") ? 6 : 3;
    for (User *user : decl.users()) {
      auto *call = dyn_cast<CallInst>(user);
      if (!call || call->arg_size() <= position + 1 ||
          call->getArgOperand(position)->stripPointerCasts() != Kernel)
        continue;
      // The first call that enqueues the kernel decides.
      Value *literal = call->getArgOperand(position + 1)->stripPointerCasts();
      std::optional<uint64_t> size;
      if (auto *alloca = dyn_cast<AllocaInst>(literal)) {
        // An array allocation with a run-time count has no size here and a scalable type has no
        // fixed one; both leave the size empty.
        if (std::optional<TypeSize> bytes = alloca->getAllocationSize(DL);
            bytes && !bytes->isScalable())
          size = bytes->getFixedValue();
      } else if (auto *global = dyn_cast<GlobalVariable>(literal);
                 global && global->hasInitializer()) {
        Constant *init = global->getInitializer();
        // A block literal in a global starts with its own size, so an initializer of {i32 32, i32
        // 8, ...} yields 32. An initializer that is no aggregate, or whose first element is no
        // integer, yields nothing.
        if (auto *first = dyn_cast_or_null<ConstantInt>(init->getAggregateElement(0u)))
          if (first->getValue().isIntN(32))
            size = first->getZExtValue();
      }
      // The metadata field is an int, so a larger size is dropped rather than wrapped to a
      // negative number.
      if (size && *size <= static_cast<uint64_t>(INT32_MAX))
        SYCLKernelMetadataAPI::KernelInternalMetadataAPI(Kernel)
            .BlockLiteralSize.set(static_cast<int>(*size));
      return;
    }
  }
}

// Stores the kernels in the module's metadata, where they can still be found once their calling
// convention is gone.
void Equalizer::writeKernelList() {
  SYCLKernelMetadataAPI::KernelList list(&m_module);
  list.set(SmallVector<Function *, 8>(m_kernels.begin(), m_kernels.end()));
}

// A kernel's address is its launch entry, not a function with the kernel's
// parameters: a call through it ends the caller's work-group (PrepareKernelArgs
// gives the launch entry's remaining values the same function). Done here,
// before any pass folds a stored address into a direct call and inlines the
// kernel's body there, so that a call through a kernel's address fails at
// every optimisation level. Kept: direct calls (a kernel calling a kernel),
// arguments of declared functions (device-side enqueue and the kernel
// queries, which take the launch entry later, also through a cast
// instruction), the llvm.used lists.
void Equalizer::giveKernelValuesTheirAddress() {
  for (Function *kernel : m_kernels) {
    // The kernel's value, constants holding it and pointer casts of it in
    // code; the uses of those that take the failing function instead.
    SmallVector<Use *, 8> rewritten;
    SetVector<GlobalVariable *> initialisers;
    // A cast enters this list only after the cast it takes its operand from, so the reverse walk
    // at the end meets users before their operands and can erase a whole dead chain.
    SmallVector<CastInst *, 4> casts;
    SmallVector<Value *, 8> work{kernel};
    SmallPtrSet<Value *, 8> seen{kernel};
    while (!work.empty()) {
      Value *value = work.pop_back_val();
      for (Use &use : value->uses()) {
        User *user = use.getUser();
        if (auto *call = dyn_cast<CallBase>(user)) {
          Function *callee = call->getCalledFunction();
          // Falling through here leaves calls that pass the kernel to a defined function or
          // through an unknown callee; those arguments are rewritten like a store of the address.
          if (call->isCallee(&use) || (callee && callee->isDeclaration()))
            continue;
        }
        if (auto *cast = dyn_cast<CastInst>(user);
            cast && (isa<BitCastInst>(cast) || isa<AddrSpaceCastInst>(cast))) {
          // A cast is followed instead of rewritten, since one cast may feed both an enqueue,
          // which keeps the kernel, and other code, which must not.
          if (seen.insert(cast).second) {
            casts.push_back(cast);
            work.push_back(cast);
          }
        } else if (isa<Instruction>(user)) {
          rewritten.push_back(&use);
        } else if (auto *global = dyn_cast<GlobalVariable>(user)) {
          // Collected in a set because one initialiser can reach the kernel through several
          // constants but needs to be rebuilt just once.
          if (!global->getName().starts_with("llvm."))
            initialisers.insert(global);
        } else if (isa<Constant>(user) && seen.insert(user).second) {
          work.push_back(user);
        }
      }
    }
    // A kernel that is only called directly or enqueued gets no failing function, so the module
    // does not grow for it.
    if (rewritten.empty() && initialisers.empty())
      continue;
    Function *address = CompilationUtils::createFailingKernelAddress(
        m_module, kernel->getName(), kernel->getFunctionType());
    // The map holds the kernel alone. Constants that contain it are rebuilt around the new
    // function, and other globals they mention map to themselves.
    ValueToValueMapTy map;
    map[kernel] = address;
    ValueMapper mapper(map, RF_NoModuleLevelChanges | RF_IgnoreMissingLocals);
    // A cast an enqueue shares with other code is copied for the latter.
    DenseMap<Value *, Value *> copies;
    std::function<Value *(Value *)> mapped = [&](Value *value) -> Value * {
      if (auto *constant = dyn_cast<Constant>(value))
        return mapper.mapConstant(*constant);
      Value *&copy = copies[value];
      if (!copy) {
        auto *original = cast<CastInst>(value);
        Instruction *clone = original->clone();
        clone->setOperand(0, mapped(original->getOperand(0)));
        clone->insertAfter(original->getIterator());
        copy = clone;
      }
      return copy;
    };
    // The uses change only after the walk is over, because setting a use unlinks it from the very
    // list the walk iterates.
    for (Use *use : rewritten)
      use->set(mapped(use->get()));
    for (GlobalVariable *global : initialisers)
      global->setInitializer(mapper.mapConstant(*global->getInitializer()));
    // The casts left without users would still count as uses of the kernel.
    for (CastInst *cast : reverse(casts))
      if (cast->use_empty())
        cast->eraseFromParent();
    // Constant expressions that lost their last user stay on the kernel's use list until they are
    // dropped here.
    kernel->removeDeadConstantUsers();
  }
}

// Replaces a sort call by a call of the mangled built-in whose pointer arguments are all in the
// generic address space. On true the old call has no uses left but still stands in its block, and
// the caller must erase it. On false the call is unchanged.
bool Equalizer::handleSortBuiltins(CallInst *Call) {
  Function *callee = Call->getCalledFunction();
  StringRef name = callee->getName();
  StringRef rest = name;
  for (StringRef stem : AllWorkGroupSortBuiltinBasicNames)
    if (rest.consume_front(stem))
      break;
  for (StringRef stem : AllSubGroupSortBuiltinBasicNames)
    if (rest.consume_front(stem))
      break;
  SmallVector<StringRef, 4> codes;
  // A suffix `p1i32_u32_p1i8` splits into three codes, so the call must have three arguments, the
  // first and last of them pointers.
  rest.split(codes, '_');

  // Everything is checked before the call changes: a name whose codes do not
  // describe the call is left as it is.
  if (codes.size() != Call->arg_size())
    return false;
  // The first argument's address space is given to each pointer in the descriptor. It becomes an
  // attribute enumerator below, hence the range check.
  unsigned firstSpace = 0;
  if (auto *firstPointer = dyn_cast<PointerType>(Call->getArgOperand(0)->getType()))
    firstSpace = firstPointer->getAddressSpace();
  if (firstSpace > reflection::ATTR_ADDR_SPACE_LAST)
    return false;

  reflection::FunctionDescriptor descriptor;
  descriptor.name = name.str();
  for (auto [i, code] : enumerate(codes)) {
    bool isPointer = code.starts_with("p");
    if (isPointer != Call->getArgOperand(i)->getType()->isPointerTy())
      return false;
    reflection::TypePrimitiveEnum primitive =
        CompilationUtils::getPrimitiveTypeOfString(isPointer ? code.drop_front(2) : code);
    // A pointer code is `p`, one address space character and the element type, so dropping two
    // characters from `p1i8` leaves `i8`. An unknown element type gives up the rewrite.
    if (primitive == reflection::PRIMITIVE_NONE)
      return false;
    reflection::RefParamType type = new reflection::PrimitiveType(primitive);
    if (isPointer)
      type = new reflection::PointerType(
          type, {static_cast<reflection::TypeAttributeEnum>(firstSpace)});
    descriptor.parameters.push_back(type);
  }
  // The round trip through the mangler proves that the name can be read back with the same number
  // of parameters before the descriptor is changed to generic pointers.
  std::string canonicalName = NameMangleAPI::mangle(descriptor);
  descriptor = NameMangleAPI::demangle(canonicalName);
  if (descriptor.isNull() || descriptor.parameters.size() != Call->arg_size())
    return false;

  SmallVector<Type *, 4> types;
  SmallVector<bool, 4> needsCast;
  for (auto [i, arg] : enumerate(Call->args())) {
    auto *pointer = dyn_cast<PointerType>(arg->getType());
    // Pointers already in space 4 are passed on as they are; others get a cast, and their
    // descriptor entry is made generic so that name and type agree.
    bool cast = pointer && pointer->getAddressSpace() != 4;
    needsCast.push_back(cast);
    types.push_back(cast ? PointerType::get(m_module.getContext(), 4)
                         : arg->getType());
    if (!cast)
      continue;
    auto *parameter =
        dyn_cast<reflection::PointerType>(descriptor.parameters[i].get());
    if (!parameter)
      return false;
    descriptor.parameters[i] = new reflection::PointerType(
        parameter->getPointee(), {reflection::ATTR_GENERIC});
  }
  std::string newName = NameMangleAPI::mangle(descriptor);
  FunctionType *newType = FunctionType::get(Call->getType(), types, false);
  // A function of that name with another type would make the new call ill-typed. This is the last
  // check that can fail; the call's block is untouched up to here.
  Function *replacement = m_module.getFunction(newName);
  if (replacement && replacement->getFunctionType() != newType)
    return false;
  if (!replacement)
    replacement = CompilationUtils::createFunctionDeclaration(
        newName, Call->getType(), types, &m_module);

  IRBuilder<> builder(Call);
  SmallVector<Value *, 4> args;
  for (auto [i, arg] : enumerate(Call->args()))
    args.push_back(needsCast[i]
                       ? builder.CreateAddrSpaceCast(arg, types[i], "cast.data")
                       : arg.get());
  CallInst *newCall = builder.CreateCall(replacement, args);
  newCall->setCallingConv(CallingConv::C);
  if (!Call->getType()->isVoidTy())
    newCall->takeName(Call);
  Call->replaceAllUsesWith(newCall);
  return true;
}

// Switches functions and calls from the SPIR conventions to C in one step, because a call whose
// convention differs from its callee's is undefined behaviour in LLVM. Sort calls are rewritten on
// the same walk, and a call already using C is not looked at.
void Equalizer::normaliseCallsAndSorts() {
  SetVector<Function *> oldCallees;
  for (Function &F : m_module) {
    if (isSpirCallingConv(F.getCallingConv()))
      F.setCallingConv(CallingConv::C);
    for (BasicBlock &BB : F) {
      // Erasing a call inside the loop would break the iteration over its block, so the replaced
      // calls wait until the block is done.
      SmallVector<CallInst *, 4> rewritten;
      for (Instruction &I : BB) {
        auto *call = dyn_cast<CallInst>(&I);
        if (!call || !isSpirCallingConv(call->getCallingConv()))
          continue;
        call->setCallingConv(CallingConv::C);
        Function *callee = call->getCalledFunction();
        // Indirect calls, and calls through a type other than the callee's, cannot be matched to
        // the codes in a name. They get the new convention but keep their callee.
        if (!callee || callee->getFunctionType() != call->getFunctionType())
          continue;
        StringRef name = callee->getName();
        if (!CompilationUtils::isWorkGroupSort(name) &&
            !CompilationUtils::isSubGroupSort(name))
          continue;
        if (handleSortBuiltins(call)) {
          rewritten.push_back(call);
          oldCallees.insert(callee);
        }
      }
      for (CallInst *call : rewritten)
        call->eraseFromParent();
    }
  }
  // Done after the last function, since a callee may still be called further down the module. One
  // with calls that could not be rewritten stays.
  for (Function *F : oldCallees)
    if (F->use_empty())
      F->eraseFromParent();
}

// Collects the functions in which a sub-group built-in runs depending on the lane number or next
// to a critical section. In `if (lid == 0) broadcast(x)` the branch block goes into C(F) and the
// broadcast's block into B(F); the first controls the second, so the function is in the result.
// Without a declared local id query the result is empty.
FuncSet Equalizer::getFuncWithDivergentSGBuiltin() {
  using namespace CompilationUtils;
  FuncSet result;
  Function *localId = nullptr;
  SmallVector<Function *, 8> divergent;
  for (Function &F : m_module) {
    if (!F.isDeclaration())
      continue;
    StringRef name = F.getName();
    if (isGetSubGroupLocalId(name))
      localId = &F;
    else if (isSubGroupNonUniformFlow(name) || isSubGroupAll(name) ||
             isSubGroupAny(name) || isSubGroupBroadCast(name) ||
             isSubGroupReduceAdd(name) || isSubGroupReduceMin(name) ||
             isSubGroupReduceMax(name))
      divergent.push_back(&F);
  }
  if (!localId)
    return result;

  MapVector<Function *, SmallPtrSet<BasicBlock *, 8>> calls;      // B(F)
  MapVector<Function *, SmallPtrSet<BasicBlock *, 8>> conditions; // C(F)
  for (Function *F : divergent)
    for (User *user : F->users())
      if (auto *inst = dyn_cast<Instruction>(user))
        calls[inst->getFunction()].insert(inst->getParent());
  for (User *user : localId->users()) {
    auto *inst = dyn_cast<Instruction>(user);
    if (!inst)
      continue;
    // Only the direct pattern counts: the query, and a conditional branch ending the same block
    // whose integer compare has the query itself as an operand. A converted or stored lane number
    // is not traced.
    auto *branch = dyn_cast<BranchInst>(inst->getParent()->getTerminator());
    if (!branch || !branch->isConditional())
      continue;
    auto *compare = dyn_cast<ICmpInst>(branch->getCondition());
    if (compare &&
        (compare->getOperand(0) == inst || compare->getOperand(1) == inst))
      conditions[inst->getFunction()].insert(inst->getParent());
  }
  if (Function *critical = m_module.getFunction("__kmpc_critical")) {
    for (User *user : critical->users()) {
      auto *inst = dyn_cast<Instruction>(user);
      if (!inst)
        continue;
      BasicBlock *block = inst->getParent();
      conditions[inst->getFunction()].insert(block);
      // A block that has both the critical section and a built-in is added at once, because the
      // control dependence test below looks for a block that decides whether another one runs.
      for (auto &entry : calls)
        if (entry.second.contains(block))
          result.insert(block->getParent());
    }
  }
  for (auto &[F, controlled] : conditions) {
    auto it = calls.find(F);
    if (controlled.empty() || it == calls.end() || it->second.empty())
      continue;
    PostDominatorTree &PDT = m_fam.getResult<PostDominatorTreeAnalysis>(*F);
    // The iterated frontier of the post-dominator tree holds the blocks whose branches decide
    // whether a built-in is reached, outer branches of nested conditions included.
    ReverseIDFCalculator frontier(PDT);
    frontier.setDefiningBlocks(it->second);
    SmallVector<BasicBlock *, 16> dependent;
    frontier.calculate(dependent);
    if (any_of(dependent, [&](BasicBlock *BB) { return controlled.contains(BB); }))
      result.insert(F);
  }
  return result;
}

// Sets a vector length hint of 1 on OpenMP kernels found among the users of the serializing entry
// points. Kernels with lane-dependent sub-group built-ins, in their own body or through the
// functions they use, are exempt and keep their hint as it was.
void Equalizer::setNotVectorizeForUnsupportedOmpConstructs() {
  if (!CompilationUtils::isGeneratedFromOMP(m_module) || m_kernels.empty())
    return;
  FuncSet runtime;
  for (Function &F : m_module)
    if (is_contained(OmpSerializingFunctions, F.getName()))
      runtime.insert(&F);
  if (runtime.empty())
    return;
  FuncSet users;
  LoopUtils::fillFuncUsersSet(runtime, users);
  if (users.empty())
    return;
  FuncSet divergent = getFuncWithDivergentSGBuiltin();
  FuncSet divergentUsers;
  LoopUtils::fillFuncUsersSet(divergent, divergentUsers);
  for (Function *kernel : m_kernels)
    if (users.contains(kernel) && !divergent.contains(kernel) &&
        !divergentUsers.contains(kernel))
      SYCLKernelMetadataAPI::KernelMetadataAPI(kernel).VecLenHint.set(1);
}

// Corrects constant byte offsets into local arrays of joint matrix structs that count each element
// as one pointer wide. The offset is turned back into an element index and multiplied by the
// element's real size: with 8-byte pointers and 128-byte elements, 24 is index 3 and becomes 384.
void Equalizer::fixCanonicalizedGEPForJointMatrixArray() {
  const DataLayout &DL = m_module.getDataLayout();
  uint64_t pointerSize = DL.getPointerSize(0);
  for (Function &F : m_module) {
    if (F.isDeclaration())
      continue;
    for (Instruction &I : F.getEntryBlock()) {
      auto *alloca = dyn_cast<AllocaInst>(&I);
      auto *array = alloca ? dyn_cast<ArrayType>(alloca->getAllocatedType()) : nullptr;
      if (!array)
        continue;
      Type *element = CompilationUtils::getArrayElementType(array);
      if (!CompilationUtils::isJointMatrixStructType(element))
        continue;
      uint64_t elementSize = DL.getTypeAllocSize(element);
      for (User *root : alloca->users()) {
        SmallVector<User *, 8> work{root};
        SmallPtrSet<User *, 8> seen;
        while (!work.empty()) {
          User *user = work.pop_back_val();
          if (!seen.insert(user).second)
            continue;
          if (isa<BitCastInst>(user) || isa<AddrSpaceCastInst>(user) ||
              isa<PHINode>(user)) {
            work.append(user->user_begin(), user->user_end());
            continue;
          }
          // Only an address computation in bytes with a single constant index carries a
          // precomputed offset. One with a typed element scales its index by itself and must not
          // be touched.
          auto *gep = dyn_cast<GetElementPtrInst>(user);
          if (!gep || !gep->getSourceElementType()->isIntegerTy(8) ||
              gep->getNumIndices() != 1 || !gep->hasAllConstantIndices())
            continue;
          auto *offset = dyn_cast<ConstantInt>(gep->getOperand(1));
          if (!offset)
            continue;
          APInt value = offset->getValue();
          unsigned width = value.getBitWidth();
          APInt scaled = value.udiv(APInt(width, pointerSize)) *
                         APInt(width, elementSize);
          gep->setOperand(1, ConstantInt::get(offset->getType(), scaled));
        }
      }
    }
  }
}

// Gives built-ins that are aliases of another one the name of their target and keeps the mangled
// parameters. If `abc` maps to `wxyz`, `_Z3abci` becomes `_Z4wxyzi`. Nested names such as `_ZN...`
// have no digit after the prefix and are passed over.
void Equalizer::renameAliasingBuiltins() {
  if (TrivialMappings.empty())
    return;
  for (Function &F : make_early_inc_range(m_module)) {
    StringRef name = F.getName();
    if (!name.starts_with("_Z"))
      continue;
    StringRef rest = name.drop_front(2);
    size_t digits = 0;
    while (digits < rest.size() && isDigit(rest[digits]))
      ++digits;
    // getAsInteger returns true on failure, so a length too large for 64 bits is skipped here as
    // well.
    uint64_t length = 0;
    if (digits == 0 || rest.take_front(digits).getAsInteger(10, length) ||
        length > UINT32_MAX)
      continue;
    rest = rest.drop_front(digits);
    // take_front stops at the end of the string, so a length beyond the name is harmless; the
    // parameters are later cut off by the size of this piece, not by the number read.
    StringRef bare = rest.take_front(length);
    auto it = TrivialMappings.find(bare);
    if (it == TrivialMappings.end())
      continue;
    // A non-uniform sub-group call may take the name of its converged form;
    // its calls keep what they were for the sub-group emulation.
    if (CompilationUtils::isSubGroupNonUniformFlow(name))
      for (User *user : F.users())
        if (auto *call = dyn_cast<CallBase>(user); call && call->getCalledOperand() == &F)
          call->addFnAttr(Attribute::get(F.getContext(), CompilationUtils::SubGroupNonUniformCallAttr));
    std::string newName = "_Z" + utostr(it->second.size()) + it->second +
                          rest.drop_front(bare.size()).str();
    if (Function *existing = m_module.getFunction(newName)) {
      // The alias is declared already: calls move to it when the types
      // agree, so no name gets a numeric suffix.
      if (existing != &F && F.isDeclaration() &&
          existing->getFunctionType() == F.getFunctionType()) {
        F.replaceAllUsesWith(existing);
        F.eraseFromParent();
      }
      continue;
    }
    // setName would append a suffix if a variable or alias already had the name, so the function
    // then keeps its old one.
    if (!m_module.getNamedValue(newName))
      F.setName(newName);
  }
}

// Expresses an inverse ballot as a bit extract at the calling lane's own index. With 5 (binary
// 101) in the mask's lowest word, lanes 0 and 2 get 1 and lane 1 gets 0.
void Equalizer::rewriteSGInverseBallot() {
  Function *inverse = m_module.getFunction("_Z24sub_group_inverse_ballotDv4_j");
  if (!inverse || inverse->arg_size() != 1)
    return;
  Type *result = inverse->getReturnType();
  // The index parameter reuses the built-in's result type. It matches the final `j` of the mangled
  // name only if that type is a 32-bit integer, which is checked before any call changes.
  FunctionType *extractType = FunctionType::get(
      result, {inverse->getFunctionType()->getParamType(0), result}, false);
  FunctionCallee extract = m_module.getOrInsertFunction(
      "_Z28sub_group_ballot_bit_extractDv4_jj", extractType);
  auto *extractFn = dyn_cast<Function>(extract.getCallee());
  // A lane index of another width, or a name taken by another type, leaves
  // the calls alone.
  if (!extractFn || extractFn->getFunctionType() != extractType ||
      !result->isIntegerTy(32))
    return;
  for (User *user : make_early_inc_range(inverse->users())) {
    auto *call = dyn_cast<CallInst>(user);
    if (!call || call->getCalledOperand() != inverse ||
        call->getFunctionType() != inverse->getFunctionType())
      continue;
    // Created in front of the old call, so the lane number is available to the bit extract that is
    // inserted after it.
    CallInst *lane = CompilationUtils::createGetSubGroupLocalIdCall(call, "sg.lid");
    CallInst *bit = CallInst::Create(extract, {call->getArgOperand(0), lane}, "",
                                     call->getIterator());
    bit->takeName(call);
    call->replaceAllUsesWith(bit);
    call->eraseFromParent();
  }
}

} // namespace

PreservedAnalyses SYCLEqualizerPass::run(Module &M, ModuleAnalysisManager &MAM) {
  ArrayRef<AliasPair> aliases = m_aliases;
  // Pairs given to the pass are entered before the built-in ones, and try_emplace keeps the first
  // target if a name comes twice.
  std::call_once(TrivialMappingsOnce, [aliases] {
    for (const AliasPair &pair : aliases)
      TrivialMappings.try_emplace(pair.first, pair.second);
    CompilationUtils::initializeBuiltinAliases(TrivialMappings);
  });

  FunctionAnalysisManager &FAM =
      MAM.getResult<FunctionAnalysisManagerModuleProxy>(M).getManager();
  Equalizer equalizer(M, FAM);
  // Has to come first: the steps below rely on its list, and normaliseCallsAndSorts removes the
  // mark it searches for.
  equalizer.findKernels();
  equalizer.writeKernelList();
  equalizer.giveKernelValuesTheirAddress();
  MAM.getResult<BuiltinLibInfoAnalysis>(M);
  equalizer.normaliseCallsAndSorts();
  equalizer.setNotVectorizeForUnsupportedOmpConstructs();
  equalizer.fixCanonicalizedGEPForJointMatrixArray();
  equalizer.renameAliasingBuiltins();
  // Runs after the renaming, so a function that received the inverse ballot's name there is
  // covered too.
  equalizer.rewriteSGInverseBallot();
  return PreservedAnalyses::none();
}
