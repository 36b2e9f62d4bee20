#pragma once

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

/// True from the moment the library starts to unload. Every exported API entry
/// point tests this first.
bool IsShuttingDown();

} // namespace Zemyx::OpenCL::Utils
