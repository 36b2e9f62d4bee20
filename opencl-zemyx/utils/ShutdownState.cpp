#include "ShutdownState.h"

#include <atomic>

namespace Zemyx::OpenCL::Utils
{

namespace
{
std::atomic<int> g_processState{PROCESS_WORKING};
}

void UpdateShutdownMode(ProcessState state) { g_processState.exchange(state); }

bool IsShuttingDown() { return g_processState.load() != PROCESS_WORKING; }

} // namespace Zemyx::OpenCL::Utils
