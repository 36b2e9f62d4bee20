/*
 * Swaps in the new state unconditionally and discards the previous one.
 */
#include "ShutdownState.h"

namespace Zemyx::OpenCL::Utils
{

void UpdateShutdownMode(ProcessState state) { g_processState.exchange(state); }

} // namespace Zemyx::OpenCL::Utils
