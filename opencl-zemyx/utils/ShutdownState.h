#pragma once

#include <atomic>

namespace Zemyx::OpenCL::Utils
{

/// Process-wide life state of the library; it only ever moves forward.
enum ProcessState
{
    PROCESS_WORKING = 0,
    PROCESS_SHUTTING_DOWN = 1,
    PROCESS_SHUT_DOWN = 2,
};

/// Stores the new state; the unload routine sets 1 before the framework is torn
/// down and 2 once the topology is gone.
void UpdateShutdownMode(ProcessState state);

/// The state word. Constant-initialised, so it is valid before any static
/// constructor runs and after every destructor; read it through the functions.
inline std::atomic<int> g_processState{PROCESS_WORKING};

/// True from the moment the library starts to unload. Every exported API entry
/// point tests this first, so it stays inline: one load, no call.
inline bool IsShuttingDown() { return g_processState.load() != PROCESS_WORKING; }

} // namespace Zemyx::OpenCL::Utils
