#include "kernel/Kernel.h"

#include "BasicCLConfigWrapper.h"
#include "ConfigFile.h"
#include "GroupExit.h"
#include "ThreadUtils.h"
#include "kernel_abi/TypeAlignment.h"
#include "config/ICompilerConfig.h"
#include "kernel/KernelJITProperties.h"
#include "kernel/WorkDescription.h"
#include "program/CPUBlockToKernelMapper.h"

#include <pthread.h>
#include <xmmintrin.h>

#include <algorithm>
#include <atomic>
#include <cstdlib>
#include <mutex>
#include <optional>
#include <vector>

namespace Zemyx::OpenCL::DeviceBackend {

namespace {

// MXCSR fields: exception flags 0-5, denormals-are-zero 6, exception masks
// 7-12, rounding 13-14, flush-to-zero 15.
constexpr uint32_t kControlMask = 0xFFC0;
constexpr uint32_t kAllExceptionsMasked = 0x1F80;
constexpr uint32_t kFlushAndDenormalsZero = 0x8040;
constexpr uint32_t kExceptionFlags = 0x3F;

constexpr size_t kHeapAlignment = 128;

/// Writing the control register stalls the pipeline; most launches find the
/// word they want already there.
void setControlWord(uint32_t current, uint32_t wanted) {
  if (wanted != current)
    _mm_setcsr(wanted);
}

/// The stack-size keys of the configuration.
class StackConfig : public Utils::BasicCLConfigWrapper {
public:
  StackConfig() { Initialize(GetConfigFilePath()); }
  std::optional<size_t> Size(const char* key) const {
    std::string text;
    if (!Config().ReadInto(text, key))
      return std::nullopt;
    return ParseStringToSize(text);
  }
};

// ---------------------------------------------------------------------------
// Per-thread heap blocks. A thread keeps its block across groups and kernels.
// While a group runs on a block the block is busy; a group that waits at a
// device barrier may resume on another thread, so a busy block found by its
// thread's next group is left to the group holding it (abandoned) and the
// thread takes another. The group gives an abandoned block back to a shared
// free list when it ends. The registry's lock is taken only to make, grow,
// recycle or free blocks, never for a group on its thread's idle block.

// Blocks and the registry's generation each fill their own lines: every group
// writes its block's state and reads the generation, and blocks of several
// workers made one after another would otherwise share a line.
struct alignas(kHeapAlignment) HeapBlock {
  void* raw = nullptr;
  size_t capacity = 0; ///< usable bytes from the aligned start
  /// 0 idle, 1 busy, 2 busy and abandoned by its thread.
  std::atomic<int> state{0};
  void* aligned() const {
    const uintptr_t address = reinterpret_cast<uintptr_t>(raw);
    return reinterpret_cast<void*>((address + kHeapAlignment - 1) & ~(kHeapAlignment - 1));
  }
};

struct HeapRegistry {
  /// Bumped by ReleaseHeapBlocks; a thread's block of an older generation is
  /// never used again.
  alignas(kHeapAlignment) std::atomic<uint64_t> generation{1};
  alignas(kHeapAlignment) std::mutex HeapMutex;
  std::vector<HeapBlock*> blocks;
  std::vector<HeapBlock*> recycled;
};

/// Lives until the process ends: blocks may be in use by workers up to then.
HeapRegistry& registry() {
  static HeapRegistry* instance = new HeapRegistry();
  return *instance;
}

/// What a worker keeps between its groups, in one thread-local object so that
/// a group looks it up once.
struct ThreadGroupState {
  HeapBlock* block = nullptr;
  uint64_t generation = 0;
  /// The thread's stack size; 0 until its first group.
  size_t stackSize = 0;
  /// The thread's place of its current group context, and the thread
  /// itself; found at the thread's first group.
  GroupExitSlot exit;
};

/// A worker's state outlives the worker: a group that began on it may end on
/// another after it exited, and a chunk's record names the worker that filled
/// it, so each is read through a pointer that stays valid. As a thread ends
/// its state is owned by no thread (its thread field 0) until another takes
/// it; only the owner ever matches its thread field.
struct ThreadGroupStatePool {
  std::mutex lock;
  std::vector<ThreadGroupState*> idle;
};
ThreadGroupStatePool& statePool() {
  // Never destroyed: threads may end after static destruction began.
  static ThreadGroupStatePool* pool = new ThreadGroupStatePool;
  return *pool;
}

struct ThreadGroupStateOwner {
  ThreadGroupState* state = nullptr;
  ~ThreadGroupStateOwner() {
    if (!state)
      return;
    __atomic_store_n(&state->exit.thread, uintptr_t(0), __ATOMIC_RELEASE);
    ThreadGroupStatePool& pool = statePool();
    std::lock_guard<std::mutex> guard(pool.lock);
    pool.idle.push_back(state);
  }
};
thread_local ThreadGroupStateOwner t_group;

/// The calling worker's state, found anew at every call (a group may resume
/// on another worker after its entry).
ZEMYX_THREAD_LOOKUP ThreadGroupState* currentThreadGroupState() {
  ZEMYX_THREAD_LOOKUP_BODY();
  ThreadGroupState*& state = t_group.state;
  if (state == nullptr) {
    ThreadGroupStatePool& pool = statePool();
    {
      std::lock_guard<std::mutex> guard(pool.lock);
      if (!pool.idle.empty()) {
        state = pool.idle.back();
        pool.idle.pop_back();
      }
    }
    if (state == nullptr)
      state = new ThreadGroupState;
    // A state taken over keeps its block (a busy one is never reused: the
    // state field says so) but not its stack size.
    state->stackSize = 0;
    const GroupExitSlot slot = currentGroupExitSlot();
    state->exit.current = slot.current;
    __atomic_store_n(&state->exit.thread, slot.thread, __ATOMIC_RELEASE);
  }
  return state;
}

/// Whether `state` is the calling thread's own.
bool ownedByThisThread(const ThreadGroupState& state) {
  return __atomic_load_n(&state.exit.thread, __ATOMIC_ACQUIRE) == currentThreadPointer();
}

/// The calling worker's state, from the chunk's record where the group runs
/// on the thread that filled it: no look-up for most groups.
ThreadGroupState* groupThreadState(const ICLDevBackendKernelRunner::ICLDevExecutionState* chunk) {
  if (chunk && chunk->runnerThread) {
    auto* state = static_cast<ThreadGroupState*>(chunk->runnerThread);
    if (ownedByThisThread(*state))
      return state;
  }
  return currentThreadGroupState();
}

/// The calling worker's state after a group that began on the worker of
/// `before`.
ThreadGroupState* threadStateAfterGroup(ThreadGroupState* before) {
  return ownedByThisThread(*before) ? before : currentThreadGroupState();
}

/// Gives `block` room for `size` bytes after 128-byte alignment; under the
/// registry's lock.
bool reserve(HeapBlock& block, size_t size) {
  if (block.raw && block.capacity >= size)
    return true;
  if (size > SIZE_MAX - kHeapAlignment)
    return false;
  void* grown = std::realloc(block.raw, size + kHeapAlignment);
  if (!grown)
    return false;
  block.raw = grown;
  block.capacity = size;
  return true;
}

/// Claims the thread's own block, idle by the time its thread sees it idle:
/// only its thread ever claims it, so a plain store suffices. False when a
/// group that waits elsewhere still holds it; the block is then abandoned to
/// that group.
bool claimOwnBlock(HeapBlock& block) {
  if (block.state.load(std::memory_order_acquire) == 0) {
    block.state.store(1, std::memory_order_relaxed);
    return true;
  }
  int busy = 1;
  if (block.state.compare_exchange_strong(busy, 2, std::memory_order_acq_rel))
    return false;
  // Given back meanwhile: ours again.
  block.state.store(1, std::memory_order_relaxed);
  return true;
}

/// A busy block for a group of `size` bytes, or null when memory runs out;
/// `thread` is the calling worker's state.
HeapBlock* acquireHeapBlock(ThreadGroupState& thread, size_t size) {
  if (size > SIZE_MAX - (kHeapAlignment - 1))
    return nullptr;
  size = (size + kHeapAlignment - 1) & ~(kHeapAlignment - 1);
  HeapRegistry& heaps = registry();
  const uint64_t generation = heaps.generation.load(std::memory_order_acquire);
  HeapBlock* block = thread.generation == generation ? thread.block : nullptr;
  if (block) {
    if (claimOwnBlock(*block)) {
      if (block->capacity >= size)
        return block;
      std::lock_guard<std::mutex> lock(heaps.HeapMutex);
      if (reserve(*block, size))
        return block;
      block->state.store(0, std::memory_order_release);
      return nullptr;
    }
    thread.block = nullptr;
  }

  std::lock_guard<std::mutex> lock(heaps.HeapMutex);
  HeapBlock* fresh = nullptr;
  if (!heaps.recycled.empty()) {
    fresh = heaps.recycled.back();
    heaps.recycled.pop_back();
  } else {
    fresh = new (std::nothrow) HeapBlock();
    if (!fresh)
      return nullptr;
    heaps.blocks.push_back(fresh);
  }
  fresh->state.store(1, std::memory_order_relaxed);
  if (!reserve(*fresh, size)) {
    fresh->state.store(0, std::memory_order_relaxed);
    heaps.recycled.push_back(fresh);
    return nullptr;
  }
  thread.block = fresh;
  thread.generation = generation;
  return fresh;
}

/// Gives the block back after its group. On its own thread nobody else can
/// touch it; a group that resumed elsewhere may find it abandoned and then
/// puts it on the shared list. `thread` is the state of the worker the group
/// ended on.
void releaseHeapBlock(const ThreadGroupState& thread, HeapBlock* block) {
  if (thread.block == block) {
    block->state.store(0, std::memory_order_release);
    return;
  }
  int busy = 1;
  if (block->state.compare_exchange_strong(busy, 0, std::memory_order_acq_rel))
    return;
  block->state.store(0, std::memory_order_relaxed);
  HeapRegistry& heaps = registry();
  std::lock_guard<std::mutex> lock(heaps.HeapMutex);
  heaps.recycled.push_back(block);
}

// ---------------------------------------------------------------------------
// Stack size of the calling thread: the first RunGroup on a thread (of any
// kernel) decides it.

size_t threadStackSize(ThreadGroupState& thread, size_t configured) {
  if (thread.stackSize != 0)
    return thread.stackSize;
  size_t size = configured;
  pthread_attr_t attributes;
  if (pthread_getattr_np(pthread_self(), &attributes) == 0) {
    size_t actual = 0;
    if (pthread_attr_getstacksize(&attributes, &actual) == 0 && actual < size)
      size = actual;
    pthread_attr_destroy(&attributes);
  }
  thread.stackSize = size ? size : 1;
  return thread.stackSize;
}

} // namespace

// ---------------------------------------------------------------------------

Kernel::Kernel() : Kernel(std::string(), {}, nullptr) {}

Kernel::Kernel(const std::string& name,
               const llvm::SmallVector<llvm::KernelArgument, 8>& arguments,
               KernelProperties* properties)
    : m_name(name), m_explicitArgs(arguments), m_pProps(properties) {
  if (!m_pProps)
    m_pProps = std::make_unique<KernelProperties>();
  computeLayout();
  readStackConfig();
  computeBudget();
}

void Kernel::readStackConfig() {
  StackConfig config;
  if (std::optional<size_t> size = config.Size("CL_CONFIG_STACK_DEFAULT_SIZE"))
    m_stackDefaultSize = *size;
  if (std::optional<size_t> size = config.Size("CL_CONFIG_STACK_EXTRA_SIZE"))
    m_stackExtraSize = *size;
}

void Kernel::computeBudget() {
  m_budget = GroupBudget::Of(*m_pProps, m_stackExtraSize);
  m_hasLocalArguments =
      std::any_of(m_explicitArgs.begin(), m_explicitArgs.end(),
                  [](const llvm::KernelArgument& argument) { return argument.Kind == 8; });
  m_hasLocalMemory = m_hasLocalArguments || m_pProps->GetImplicitLocalMemoryBufferSize() != 0;
  const IKernelJITContainer* vector = m_JITs.size() < 2 ? nullptr : m_JITs[1].get();
  m_hasVectorEntry = vector && vector->GetProps();
  m_vectorEntry = m_hasVectorEntry ? vector->GetJITCode() : nullptr;
  m_vectorEntryWidth = m_hasVectorEntry ? vector->GetProps()->GetVectorSize() : 1;
}

Kernel::~Kernel() {
  for (cl_kernel_argument_info& info : m_argumentInfo) {
    free(const_cast<char*>(info.name));
    free(const_cast<char*>(info.typeName));
  }
}

void Kernel::computeLayout() {
  m_explicitArgumentBufferSize = 0;
  if (!m_explicitArgs.empty()) {
    const llvm::KernelArgument& last = m_explicitArgs.back();
    const size_t end = size_t(last.Offset) + llvm::TypeAlignment::getSize(last);
    m_explicitArgumentBufferSize = static_cast<uint32_t>((end + 7) & ~size_t(7));
  }
  m_memoryObjectIndexes.clear();
  m_argumentBufferAlignment = 8;
  for (unsigned i = 0; i < m_explicitArgs.size(); ++i) {
    if (m_explicitArgs[i].IsMemoryObject)
      m_memoryObjectIndexes.push_back(i);
    m_argumentBufferAlignment = std::max<uint32_t>(
        m_argumentBufferAlignment,
        static_cast<uint32_t>(llvm::TypeAlignment::getAlignment(m_explicitArgs[i])));
  }
  m_CSRMask = kControlMask;
  m_CSRFlags = kAllExceptionsMasked | (m_pProps->IsDAZ() ? kFlushAndDenormalsZero : 0);
}

const llvm::KernelArgument* Kernel::GetKernelParams() const {
  return m_explicitArgs.empty() ? nullptr : m_explicitArgs.data();
}

const cl_kernel_argument_info* Kernel::GetKernelArgInfo() const {
  return m_argumentInfo.empty() ? nullptr : m_argumentInfo.data();
}

int Kernel::GetLineNumber(void* address) const {
  for (const std::unique_ptr<IKernelJITContainer>& container : m_JITs)
    if (container) {
      const int line = container->GetLineNumber(address);
      if (line != -1)
        return line;
    }
  return -1;
}

unsigned int Kernel::GetMemoryObjectArgumentCount() const {
  return static_cast<unsigned int>(m_memoryObjectIndexes.size());
}

const unsigned int* Kernel::GetMemoryObjectArgumentIndexes() const {
  return m_memoryObjectIndexes.empty() ? nullptr : m_memoryObjectIndexes.data();
}

void Kernel::SetKernelArgInfo(std::vector<cl_kernel_argument_info> info) {
  for (cl_kernel_argument_info& old : m_argumentInfo) {
    free(const_cast<char*>(old.name));
    free(const_cast<char*>(old.typeName));
  }
  m_argumentInfo = std::move(info);
}

void Kernel::AddKernelJIT(IKernelJITContainer* container) {
  m_JITs.emplace_back(container);
  computeBudget();
}

const IKernelJITContainer* Kernel::GetKernelJIT(size_t index) const {
  return index < m_JITs.size() ? m_JITs[index].get() : nullptr;
}

void Kernel::SetRuntimeConfig(const ICompilerConfig* config) {
  if (config && config->GetSerializeWorkGroups())
    m_pProps->SetNeedSerializeWGs(true);
  m_pProps->SetMaxPrivateMemorySize(7602176);
  computeBudget();
}

void Kernel::CreateWorkDescription(UniformKernelArgs* args, size_t threads, bool inTurn) const {
  DeviceBackend::CreateWorkDescription(*m_pProps, args, threads, inTurn);
}

cl_dev_err_code Kernel::InitRunner(void* argumentBuffer) const {
  auto* args = const_cast<UniformKernelArgs*>(uniformArgs(argumentBuffer));
  args->pUniformJITEntryPoint = ResolveEntryPointHandle(args->pUniformJITEntryPoint);
  args->pNonUniformJITEntryPoint = ResolveEntryPointHandle(args->pNonUniformJITEntryPoint);
  return CL_DEV_SUCCESS;
}

cl_dev_err_code Kernel::PrepareKernelArguments(void* argumentBuffer,
                                               const _cl_mem_obj_descriptor** memoryObjects,
                                               unsigned int memoryObjectCount, size_t threads,
                                               bool createWorkDescription) const {
  auto* args = const_cast<UniformKernelArgs*>(uniformArgs(argumentBuffer));
  if (createWorkDescription)
    CreateWorkDescription(args, threads);
  return CompleteKernelArguments(args, memoryObjects, memoryObjectCount);
}

cl_dev_err_code Kernel::PrepareKernelArgumentsInTurn(void* argumentBuffer) const {
  auto* args = const_cast<UniformKernelArgs*>(uniformArgs(argumentBuffer));
  CreateWorkDescription(args, 1, true);
  return CompleteKernelArguments(args, nullptr, 0);
}

cl_dev_err_code Kernel::CompleteKernelArguments(UniformKernelArgs* args,
                                                const _cl_mem_obj_descriptor** memoryObjects,
                                                unsigned int memoryObjectCount) const {
  CompleteUniformKernelArgs(*args, m_pProps->GetSubGroupConstructionMode());

  const IKernelJITContainer* scalar = GetKernelJIT(0);
  const IKernelJITContainer* vector = GetKernelJIT(1);
  const void* scalarEntry = scalar ? scalar->GetJITCode() : nullptr;
  const void* regular = scalarEntry;
  const void* tail = scalarEntry;
  if (!m_pProps->IsVectorizedWithTail() && vector) {
    const size_t width = m_vectorEntryWidth; // 1 for a vector entry without properties
    if (width && args->InternalLocalSize_[0][0] % width == 0)
      regular = vector->GetJITCode();
    if (width && args->InternalLocalSize_[1][0] % width == 0)
      tail = vector->GetJITCode();
  }
  args->pUniformJITEntryPoint = CreateEntryPointHandle(regular);
  args->pNonUniformJITEntryPoint = CreateEntryPointHandle(tail);
  args->Block2KernelMapper =
      m_runtimeService
          ? const_cast<CPUBlockToKernelMapper*>(m_runtimeService->GetBlockToKernelMapper())
          : nullptr;

  notifyPlugins(*args, memoryObjects, memoryObjectCount);
  return CL_DEV_SUCCESS;
}

cl_dev_err_code Kernel::PrepareKernelArgumentsLike(void* argumentBuffer,
                                                   const void* prepared) const {
  ICLDevBackendKernelRunner::PrepareKernelArgumentsLike(argumentBuffer, prepared);
  notifyPlugins(*uniformArgs(argumentBuffer), nullptr, 0);
  return CL_DEV_SUCCESS;
}

void Kernel::notifyPlugins(const UniformKernelArgs& args,
                           const _cl_mem_obj_descriptor** memoryObjects,
                           unsigned int memoryObjectCount) const {
  _cl_work_description_type work{};
  work.workDimension = static_cast<uint32_t>(args.WorkDim);
  for (int k = 0; k < 3; ++k) {
    work.globalWorkOffset[k] = args.GlobalOffset_[k];
    work.globalWorkSize[k] = args.InternalGlobalSize_[k];
    work.localWorkSize[k] = args.InternalLocalSize_[0][k];
  }
  work.deviceConcurrency = static_cast<uint32_t>(args.DeviceConcurrency);
  m_pluginManager.OnCreateBinary(this, &work, memoryObjectCount,
                                 const_cast<_cl_mem_obj_descriptor**>(memoryObjects));
}

size_t Kernel::GetRequiredPrivateSize(const void* argumentBuffer) const {
  const UniformKernelArgs& args = *uniformArgs(argumentBuffer);
  return GetGroupRequiredSize(m_budget, args, groupLocalMemorySize(argumentBuffer),
                              regularEntryWidth(args));
}

cl_dev_err_code Kernel::RunGroup(const void* argumentBuffer, const size_t* groupId,
                                 void* runtimeHandle, const ICLDevExecutionState* chunk) const {
  ICLDevGroupRange range;
  for (int d = 0; d < 3; ++d) {
    range.first[d] = range.next[d] = groupId[d];
    range.end[d] = groupId[d] + 1;
  }
  range.runtimeHandle = runtimeHandle;
  return RunGroups(argumentBuffer, range, chunk);
}

cl_dev_err_code Kernel::RunGroups(const void* argumentBuffer, ICLDevGroupRange& range,
                                  const ICLDevExecutionState* chunk) const {
  if (range.next[2] >= range.end[2] || range.first[0] >= range.end[0] ||
      range.first[1] >= range.end[1])
    return CL_DEV_SUCCESS;
  const UniformKernelArgs* args = uniformArgs(argumentBuffer);
  GroupSequence groups;
  groups.regularEntry = reinterpret_cast<GroupEntry>(const_cast<void*>(args->pUniformJITEntryPoint));
  groups.tailEntry = reinterpret_cast<GroupEntry>(const_cast<void*>(args->pNonUniformJITEntryPoint));
  groups.tailX = args->InternalNumGroups_[0] - 1;
  // The group id in the three execution dimensions, then the heap pointer.
  size_t record[4] = {0, 0, 0, 0};
  groups.groupRecord = record;
  groups.argumentBuffer = argumentBuffer;
  groups.runtimeHandle = range.runtimeHandle;
  groups.first = range.first;
  groups.end = range.end;
  groups.next = range.next;
  groups.watched = range.watched;
  groups.watchedCount = range.watchedCount;

  const size_t local = groupLocalMemorySize(argumentBuffer);
  // Without barrier buffers the work-group's size does not count.
  const size_t required =
      m_budget.BarrierBufferSize == 0
          ? detail::saturatingAdd(
                detail::saturatingAdd(local, m_budget.StackExtraSize),
                detail::saturatingMultiply(m_budget.PackPrivateSize,
                                           m_budget.PacksWithTail ? m_budget.PacksWithTail
                                                                  : regularEntryWidth(*args)))
          : GetGroupRequiredSize(m_budget, *args, local, regularEntryWidth(*args));
  // A group that cannot be run fails unrun, and ends the run.
  auto failUnrun = [&](cl_dev_err_code code) {
    stepToNextGroup(range.next, range.first, range.end);
    return code;
  };
  if (required == SIZE_MAX)
    return failUnrun(CL_DEV_OUT_OF_MEMORY);

  // Private memory is on this thread's stack, below this frame, where the
  // groups' own frames lie in any case. On a heap block the private memory
  // the compiled code places there follows the group's local memory. Every
  // group of the run has the same frame here, and so the same ranges.
  GroupMemoryRanges ranges{};
  const uintptr_t top = reinterpret_cast<uintptr_t>(__builtin_frame_address(0));
  // Found once before the groups, in the chunk's record where that is this
  // thread's; after them the run may have resumed on another worker, so the
  // release makes sure again.
  ThreadGroupState& thread = *groupThreadState(chunk);
  const size_t stack = threadStackSize(thread, m_stackDefaultSize);
  ranges.StackBegin = top > stack ? top - stack : 0;
  // Frames deeper than a group's own (a parent's wait running its children
  // on this thread, one level per link of a chain) leave less than the
  // whole stack below this one: the group goes by what is left. After a
  // barrier wait the frame may be on a stack the task scheduler switched to,
  // smaller than the default: the stack that holds it bounds the range. Off
  // the thread's own stack finding it is a query of the kernel, made once
  // per chunk: the chunk's frame, and every group's below it, stay on one
  // stack while the chunk runs.
  ThreadStackBounds bounds;
  if (chunk) {
    bounds.low = chunk->stackLow;
    bounds.high = chunk->stackHigh;
  }
  if (!bounds.Holds(top))
    bounds = clStackBoundsAt(top);
  if (bounds.Holds(top))
    ranges.StackBegin = std::max(ranges.StackBegin, bounds.low);
  ranges.StackEnd = top;
  ranges.PrivateBegin = ranges.StackBegin;
  ranges.PrivateEnd = ranges.StackEnd;

  // One block for every group of the run: it goes with the run's stack when
  // a group resumes on another worker.
  HeapBlock* block = nullptr;
  if (required >= top - ranges.StackBegin || m_hasLocalMemory) {
    block = acquireHeapBlock(thread, required);
    if (!block)
      return failUnrun(CL_DEV_OUT_OF_MEMORY);
    const uintptr_t start = reinterpret_cast<uintptr_t>(block->aligned());
    record[3] = start;
    ranges.LocalBegin = start;
    ranges.LocalEnd = start + local;
    ranges.PrivateBegin = start + local;
    ranges.PrivateEnd = start + required;
  }
  groups.ranges = &ranges;
  const GroupRunStatus status = runGroupSequence(thread.exit, groups);
  if (block)
    releaseHeapBlock(*threadStateAfterGroup(&thread), block);
  return status == GroupRunStatus::Failed ? CL_DEV_ERROR_FAIL : CL_DEV_SUCCESS;
}

void Kernel::ReleaseHeapBlocks() {
  HeapRegistry& heaps = registry();
  std::lock_guard<std::mutex> lock(heaps.HeapMutex);
  heaps.generation.fetch_add(1, std::memory_order_acq_rel);
  std::vector<HeapBlock*> kept;
  for (HeapBlock* block : heaps.blocks) {
    if (block->state.load(std::memory_order_acquire) == 0) {
      std::free(block->raw);
      delete block;
    } else {
      // A group still runs on it: it stays, never to be handed out again.
      kept.push_back(block);
    }
  }
  heaps.blocks = std::move(kept);
  heaps.recycled.clear();
}

cl_dev_err_code Kernel::PrepareThreadState(ICLDevExecutionState& state) const {
  const ThreadStackBounds stack =
      clStackBoundsAt(reinterpret_cast<uintptr_t>(__builtin_frame_address(0)));
  state.stackLow = stack.low;
  state.stackHigh = stack.high;
  state.runnerThread = currentThreadGroupState();
  const uint32_t current = _mm_getcsr();
  if (m_pProps->HasRootGroupBarrier())
    std::call_once(m_controlWordOnce,
                   [&] { m_savedControlWord = current & ~kExceptionFlags; });
  else
    state.mxcsrState = current;
  setControlWord(current, (current & ~m_CSRMask) | m_CSRFlags);
  return CL_DEV_SUCCESS;
}

cl_dev_err_code Kernel::RestoreThreadState(ICLDevExecutionState& state) const {
  const uint32_t current = _mm_getcsr();
  if (m_pProps->HasRootGroupBarrier())
    setControlWord(current, (current & kExceptionFlags) | m_savedControlWord);
  else
    setControlWord(current, state.mxcsrState);
  return CL_DEV_SUCCESS;
}

} // namespace Zemyx::OpenCL::DeviceBackend
