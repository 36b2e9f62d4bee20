/*
 * Starts and stops the runtime. The first Instance call runs Initialize, which fills the dispatch
 * tables, loads the configuration, sets up logging and tracing, and then creates the platform,
 * context and execution modules in order of dependency. The task executor and its two task lists
 * are started later, once each, when they are first asked for. At library unload dll_fini waits
 * for running completions and calls Destroy, which takes the modules down in the reverse order.
 */
#include "framework_proxy.h"

#include "ConfigFile.h"
#include "ContextModule.h"
#include "execution_module.h"
#include "FrameworkUserLogger.h"
#include "ShutdownState.h"
#include "SystemInfo.h"
#include "TopologyProvider.h"
#include "TracingApi.h"
#include "platform_module.h"

#include <cstdio>
#include <mutex>

namespace Zemyx::OpenCL::Framework
{

PaddedIcdDispatch FrameworkProxy::ICDDispatchTable;
void* FrameworkProxy::CRTDispatchTable[CRT_DISPATCH_TABLE_SIZE];
ocl_entry_points FrameworkProxy::OclEntryPoints;
// A second pointer to the singleton, so that Destroy can see whether one exists without building
// it.
FrameworkProxy* FrameworkProxy::m_instance = nullptr;

namespace
{
// 8 MiB, or 8388608 bytes, used when the configuration gives no usable stack size.
constexpr size_t DEFAULT_STACK_SIZE = 8u * 1024u * 1024u;
constexpr size_t PROCESS_NAME_SIZE = 4096;

/// The names of the tracing string handles, in the order of their fields in
/// ocl_prof_data.
constexpr const char* TRACING_HANDLE_NAMES[] = {
    "NDRange",          "Read MemoryObject",      "Write MemoryObject",
    "Copy MemoryObject", "Fill MemoryObject",     "Map MemoryObject",
    "Unmap MemoryObject", "Sync Data",            "Size W/H/D",
    "Work Group Size",  "Number of Work Groups",  "Work Group Range",
    "Marker",           "Work Dimension",         "Global Work Size W/H/D",
    "Local Work Size W/H/D", "Global Work Offset", "Start W/H/D",
    "End W/H/D",        "Blocking",               "#Events in Wait List"};

} // namespace

FrameworkProxy* FrameworkProxy::Instance()
{
    // If the constructor throws, the static stays uninitialised and m_instance stays null, so the
    // next call tries the start-up again. The object lives on the heap and is not deleted by
    // Destroy, which only releases what it holds.
    static FrameworkProxy* instance = [] {
        auto* proxy = new FrameworkProxy();
        m_instance = proxy;
        return proxy;
    }();
    return instance;
}

void FrameworkProxy::Destroy()
{
    if (m_instance != nullptr)
        m_instance->Release(true);
}

FrameworkProxy::FrameworkProxy()
{
    try
    {
        Initialize();
    }
    catch (...)
    {
        // The exception is passed on after the clean-up, so Instance never hands out a half-built
        // proxy.
        m_pTaskList = nullptr;
        m_pTaskListImmediate = nullptr;
        m_pLoggerClient.reset();
        throw;
    }
}

FrameworkProxy::~FrameworkProxy()
{
    m_pLoggerClient.reset();
    m_pTaskList = nullptr;
    m_pTaskListImmediate = nullptr;
}

void FrameworkProxy::InitOCLEntryPoints()
{
    FillDispatchTables(ICDDispatchTable, CRTDispatchTable, OclEntryPoints);
}

std::string FrameworkProxy::MakeLogFileName(const std::string& configured, int processId)
{
    // Large enough for any 32-bit id: an underscore, up to 11 characters and the terminating NUL
    // make 13.
    char suffix[16];
    std::snprintf(suffix, sizeof(suffix), "_%d", processId);
    // Only a dot of the file name counts: one in a directory name would send
    // the log into a directory that does not exist.
    size_t slash = configured.rfind('/');
    size_t dot = configured.rfind('.');
    // With process id 42, "/tmp/cl.log" becomes "/tmp/cl_42.log", while "/tmp/run.d/log" has its
    // last dot before the last slash and becomes "/tmp/run.d/log_42".
    if (dot == std::string::npos || (slash != std::string::npos && dot < slash))
        return configured + suffix;
    return configured.substr(0, dot) + suffix + configured.substr(dot);
}

std::string FrameworkProxy::MakeLogTitle(const char* processName)
{
    return std::string(33, '-') + "> " + processName + " <" + std::string(35, '-') + "\n";
}

void FrameworkProxy::Initialize()
{
    // Comes first because PlatformModule::Initialize copies the entry points by value into its
    // platform handle; tables filled later would not reach that copy.
    InitOCLEntryPoints();

    m_pConfig = new OCLConfig();
    m_pConfig->Initialize(GetConfigFilePath());

    // An empty name, which is also the default, means that no log file is opened.
    std::string logFile = m_pConfig->GetConfigFile().Read<std::string>("CL_CONFIG_LOG_FILE", "");
    if (!logFile.empty())
    {
        m_logFileName = MakeLogFileName(logFile, Utils::GetProcessId());
        char processName[PROCESS_NAME_SIZE] = {};
        Utils::GetProcessName(processName, sizeof(processName));
        std::string title = MakeLogTitle(processName);
        m_pFileLogHandler = new Utils::FileLogHandler("cl_framework");
        // The handler is registered only if Init returns 0. The pointer is kept in either case,
        // and Release deletes it.
        if (m_pFileLogHandler->Init(Utils::LL_DEBUG, m_logFileName.c_str(), title.c_str(),
                                    stderr) == 0)
            Utils::Logger::GetInstance().AddLogHandler(m_pFileLogHandler);
        Utils::Logger::GetInstance().SetActive(true);
    }

    m_pLoggerClient.reset();
    if (Utils::IsAnyLoggingEnabled())
        m_pLoggerClient = std::make_shared<Utils::LoggerClient>("FrameworkProxy", Utils::LL_DEBUG);

    // Needs the configuration loaded above, and runs before the modules receive the address of
    // m_ProfData, so they start with settled tracing settings.
    InitTracing();

    // The order follows the constructor arguments: the context module takes the platform module,
    // and the execution module takes both.
    m_pPlatformModule = new PlatformModule();
    m_pPlatformModule->Initialize(&OclEntryPoints, m_pConfig, &m_ProfData);
    m_pContextModule = new ContextModule(m_pPlatformModule);
    m_pContextModule->Initialize(&OclEntryPoints, &m_ProfData);
    m_pExecutionModule = new ExecutionModule(m_pPlatformModule, m_pContextModule);
    m_pExecutionModule->Initialize(&OclEntryPoints, m_pConfig, &m_ProfData);
}

void FrameworkProxy::InitTracing()
{
    const Utils::ConfigFile& config = m_pConfig->GetConfigFile();
    // Everything below this group depends on bUseTracingApi. When it is false the marker flags
    // stay 0 and no domain or string handle is created.
    m_ProfData.bUseTracingApi = config.Read<bool>("CL_CONFIG_USE_TVQ_API", false);
    m_ProfData.bEnableApiTracing = config.Read<bool>("CL_TVQ_CONFIG_ENABLE_API_TRACING", false);
    m_ProfData.bEnableContextTracing =
        config.Read<bool>("CL_TVQ_CONFIG_ENABLE_CONTEXT_TRACING", true);
    m_ProfData.cStatusMarkerFlags = 0;
    if (!m_ProfData.bUseTracingApi)
        return;

    // With no marker keys configured, the defaults give PROF_MARKER_QUEUED |
    // PROF_MARKER_COMPLETED.
    if (config.Read<bool>("CL_TVQ_CONFIG_SHOW_QUEUED_MARKER", true))
        m_ProfData.cStatusMarkerFlags |= PROF_MARKER_QUEUED;
    if (config.Read<bool>("CL_TVQ_CONFIG_SHOW_SUBMITTED_MARKER", false))
        m_ProfData.cStatusMarkerFlags |= PROF_MARKER_SUBMITTED;
    if (config.Read<bool>("CL_TVQ_CONFIG_SHOW_RUNNING_MARKER", false))
        m_ProfData.cStatusMarkerFlags |= PROF_MARKER_RUNNING;
    if (config.Read<bool>("CL_TVQ_CONFIG_SHOW_COMPLETED_MARKER", true))
        m_ProfData.cStatusMarkerFlags |= PROF_MARKER_COMPLETED;

    // The tracing functions are reached through pointers that can be null, so each one is tested
    // before it is called. Domains and string handles are tested separately.
    if (__tvq_domain_create_ptr__3_0 != nullptr)
    {
        m_ProfData.pDeviceDomain = __tvq_domain_create_ptr__3_0("OpenCL.Device");
        m_ProfData.pApiDomain = __tvq_domain_create_ptr__3_0("OpenCL.API");
    }
    if (__tvq_string_handle_create_ptr__3_0 == nullptr)
        return;
    void** handles[] = {&m_ProfData.pNDRangeHandle,        &m_ProfData.pReadHandle,
                        &m_ProfData.pWriteHandle,          &m_ProfData.pCopyHandle,
                        &m_ProfData.pFillHandle,           &m_ProfData.pMapHandle,
                        &m_ProfData.pUnmapHandle,          &m_ProfData.pSyncDataHandle,
                        &m_ProfData.pSizeHandle,           &m_ProfData.pWorkGroupSizeHandle,
                        &m_ProfData.pNumWorkGroupsHandle,  &m_ProfData.pWorkGroupRangeHandle,
                        &m_ProfData.pMarkerHandle,         &m_ProfData.pWorkDimensionHandle,
                        &m_ProfData.pGlobalWorkSizeHandle, &m_ProfData.pLocalWorkSizeHandle,
                        &m_ProfData.pGlobalWorkOffsetHandle, &m_ProfData.pStartHandle,
                        &m_ProfData.pEndHandle,            &m_ProfData.pBlockingHandle,
                        &m_ProfData.pNumEventsHandle};
    // Checks only that both lists have the same length. The order must be kept by hand: entry 7,
    // "Sync Data", has to sit at the position of pSyncDataHandle, or events would carry the wrong
    // label. Add or move entries in both lists together.
    static_assert(std::size(handles) == std::size(TRACING_HANDLE_NAMES));
    for (size_t i = 0; i < std::size(handles); ++i)
        *handles[i] = __tvq_string_handle_create_ptr__3_0(TRACING_HANDLE_NAMES[i]);
}

TaskExecutor::ITaskExecutor* FrameworkProxy::GetTaskExecutor() const
{
    static std::once_flag OnceFlag;
    static unsigned int teInitialized = 0;
    // Start-up is tried once per process and its outcome stays in teInitialized, so later callers
    // see the same success or failure without another attempt. Concurrent first callers wait until
    // the lambda is done.
    std::call_once(OnceFlag, [this] {
        m_pTaskExecutor = TaskExecutor::GetTaskExecutor();
        unsigned int workers = m_pConfig->GetNumTBBWorkers();
        size_t stackSize = DEFAULT_STACK_SIZE;
        std::string text;
        if (m_pConfig->GetConfigFile().ReadInto(text, "CL_CONFIG_STACK_DEFAULT_SIZE"))
        {
            uint64_t parsed = m_pConfig->ParseStringToSize(text);
            // A text that parses to 0 leaves the 8 MiB default in place.
            if (parsed != 0)
                stackSize = parsed;
        }
        // The method is const, which makes m_ProfData const here, while Init takes a non-const
        // pointer.
        teInitialized = m_pTaskExecutor->Init(workers, const_cast<ocl_prof_data*>(&m_ProfData),
                                              stackSize);
    });
    return teInitialized != 0 ? m_pTaskExecutor : nullptr;
}

bool FrameworkProxy::ActivateTaskExecutor()
{
    static std::once_flag OnceFlag;
    // A normal return from the lambda uses up the flag even when the executor or the root device
    // is missing. A failed activation is therefore final, and every later call returns false.
    std::call_once(OnceFlag, [this] {
        TaskExecutor::ITaskExecutor* executor = GetTaskExecutor();
        if (executor == nullptr)
            return;
        // One level of threads, with the count left to the executor, and one slot reserved for a
        // master thread.
        TaskExecutor::RootDeviceCreationParam param;
        param.uiNumOfLevels = 1;
        param.uiThreadsPerLevel[0] = TaskExecutor::RootDeviceCreationParam::AUTO_THREADS;
        param.uiThreadsPerLevel[1] = 0;
        param.mastersJoiningDisabled = 0;
        param.uiNumOfReservedMasterSlots = 1;
        SharedPtr<TaskExecutor::ITEDevice> root = executor->CreateRootDevice(param, nullptr, nullptr);
        if (!root)
            return;
        TaskExecutor::CommandListCreationParam inOrder;
        inOrder.cmdListType = TaskExecutor::TE_CMD_LIST_IN_ORDER;
        m_pTaskList = root->CreateTaskList(inOrder);
        TaskExecutor::CommandListCreationParam immediate;
        immediate.cmdListType = TaskExecutor::TE_CMD_LIST_IMMEDIATE;
        m_pTaskListImmediate = root->CreateTaskList(immediate);
    });
    // Tests the lists themselves, so a partial success, with just one list created, still counts
    // as failure.
    return m_pTaskList && m_pTaskListImmediate;
}

bool FrameworkProxy::Execute(const SharedPtr<TaskExecutor::ITaskBase>& task) const
{
    if (!m_pTaskList)
        return false;
    // Enqueue is followed by Flush here, unlike in ExecuteImmediate, whose list is of the
    // immediate type.
    m_pTaskList->Enqueue(task);
    m_pTaskList->Flush();
    return true;
}

bool FrameworkProxy::ExecuteImmediate(const SharedPtr<TaskExecutor::ITaskBase>& task) const
{
    if (!m_pTaskListImmediate)
        return false;
    m_pTaskListImmediate->Enqueue(task);
    return true;
}

void FrameworkProxy::CancelAllTasks(bool wait) const
{
    if (!m_pTaskList)
        return;
    // Cancelling comes before the optional wait, so the wait does not have to sit through work
    // that can still be dropped.
    m_pTaskList->Cancel();
    if (wait)
        m_pTaskList->WaitForCompletion(SharedPtr<TaskExecutor::ITaskBase>());
}

void FrameworkProxy::Release(bool terminate)
{
    // Shuts the context module down while the execution module still exists; its own Release comes
    // only after the execution module is gone.
    if (m_pContextModule != nullptr)
        m_pContextModule->ShutDown(true);
    if (m_pExecutionModule != nullptr)
    {
        // Modules go in reverse order of creation, since the later ones were given pointers to the
        // earlier ones. Each pointer is cleared after its delete, so a second Release skips it.
        m_pExecutionModule->Release();
        delete m_pExecutionModule;
        m_pExecutionModule = nullptr;
    }
    if (m_pContextModule != nullptr)
    {
        m_pContextModule->Release(terminate);
        delete m_pContextModule;
        m_pContextModule = nullptr;
    }
    if (m_pPlatformModule != nullptr)
    {
        m_pPlatformModule->Release(terminate);
        delete m_pPlatformModule;
        m_pPlatformModule = nullptr;
    }
    m_pTaskExecutor = nullptr;
    if (m_pFileLogHandler != nullptr)
    {
        // The handler is flushed, then removed from the logger, then deleted; deleting it first
        // would leave the logger with a dangling pointer.
        m_pFileLogHandler->Flush();
        Utils::Logger::GetInstance().RemoveLogHandler(m_pFileLogHandler);
        delete m_pFileLogHandler;
        m_pFileLogHandler = nullptr;
    }
    // Deleted last, because the platform and execution modules were given this pointer at
    // start-up.
    delete m_pConfig;
    m_pConfig = nullptr;
}

} // namespace Zemyx::OpenCL::Framework

namespace
{
/// The library's unload function. At exit() it runs after the atexit
/// destructors (function-local statics included), so everything it touches
/// lives in heap singletons or plain globals. The memory-object creator
/// registry stays alive: it is never destroyed.
__attribute__((destructor)) void dll_fini()
{
    using namespace Zemyx::OpenCL;
    // Commands the application flushed, its released queues' included, may
    // still run or complete on the workers, and their completions may drop
    // the last references of queues and contexts: they end first, while
    // device lists still start work and commands are still handed over.
    Framework::ExecutionModule::WaitForCompletionsInFlight();
    // The two mode changes bracket the teardown: code that runs during Destroy sees
    // PROCESS_SHUTTING_DOWN, and PROCESS_SHUT_DOWN is set only when the proxy and the topology
    // have been released.
    Utils::UpdateShutdownMode(Utils::PROCESS_SHUTTING_DOWN);
    Framework::FrameworkProxy::Destroy();
    Utils::ReleaseTopology();
    Utils::UpdateShutdownMode(Utils::PROCESS_SHUT_DOWN);
}
} // namespace
