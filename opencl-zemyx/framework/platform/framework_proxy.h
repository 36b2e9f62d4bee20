#pragma once

#include "DispatchTables.h"
#include "Logger.h"
#include "SharedPtr.h"
#include "ocl_config.h"
#include "ocl_entry_points.h"
#include "ocl_prof_data.h"
#include "ITaskExecutor.h"

#include <memory>

namespace Zemyx::OpenCL::Framework
{

using Utils::SharedPtr;

class PlatformModule;
class ContextModule;
class ExecutionModule;

/// The runtime's root: built by the first API call, it fills the dispatch
/// tables, reads the configuration, opens the log file, fixes the tracing
/// settings and creates the modules; it also owns the framework's access to
/// the task executor.
class FrameworkProxy
{
public:
    /// The singleton; the first call builds it (concurrent first callers wait
    /// for the whole start-up). Afterwards one guard check.
    static FrameworkProxy* Instance();
    /// Releases the singleton when it exists (library unload).
    static void Destroy();
    static void InitOCLEntryPoints();

    /// The process-wide executor, initialised on the first call; null when it
    /// could not start.
    TaskExecutor::ITaskExecutor* GetTaskExecutor() const;
    /// Creates the framework's root task device and its two task lists once;
    /// true when both lists exist.
    bool ActivateTaskExecutor();
    /// Runs a task on the framework's in-order list; false (task not run) when
    /// the list does not exist.
    bool Execute(const SharedPtr<TaskExecutor::ITaskBase>& task) const;
    bool ExecuteImmediate(const SharedPtr<TaskExecutor::ITaskBase>& task) const;
    void CancelAllTasks(bool wait) const;
    void Release(bool terminate);

    PlatformModule* GetPlatformModule() const { return m_pPlatformModule; }
    ContextModule* GetContextModule() const { return m_pContextModule; }
    ExecutionModule* GetExecutionModule() const { return m_pExecutionModule; }
    OCLConfig* GetConfig() const { return m_pConfig; }
    const ocl_prof_data& GetProfData() const { return m_ProfData; }

    static PaddedIcdDispatch ICDDispatchTable;
    static void* CRTDispatchTable[CRT_DISPATCH_TABLE_SIZE];
    static ocl_entry_points OclEntryPoints;

    /// The log file name for a configured name: "_<pid>" before the last dot,
    /// or appended when there is none.
    static std::string MakeLogFileName(const std::string& configured, int processId);
    /// The first line of the log file.
    static std::string MakeLogTitle(const char* processName);

    ~FrameworkProxy();

private:
    FrameworkProxy();
    FrameworkProxy(const FrameworkProxy&) = delete;
    FrameworkProxy& operator=(const FrameworkProxy&) = delete;

    void Initialize();
    void InitTracing();

    PlatformModule* m_pPlatformModule = nullptr;
    ContextModule* m_pContextModule = nullptr;
    ExecutionModule* m_pExecutionModule = nullptr;
    Utils::FileLogHandler* m_pFileLogHandler = nullptr;
    OCLConfig* m_pConfig = nullptr;
    ocl_prof_data m_ProfData;
    mutable TaskExecutor::ITaskExecutor* m_pTaskExecutor = nullptr;
    SharedPtr<TaskExecutor::ITaskList> m_pTaskList;
    SharedPtr<TaskExecutor::ITaskList> m_pTaskListImmediate;
    std::shared_ptr<Utils::LoggerClient> m_pLoggerClient;
    std::string m_logFileName;

    static FrameworkProxy* m_instance;
};

} // namespace Zemyx::OpenCL::Framework
