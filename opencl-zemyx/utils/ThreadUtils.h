#pragma once

#include <cstdint>

// C-style thread helpers, at global scope.

/// The processor's spin-wait hint.
void hw_pause();

/// Sleeps the calling thread for ms milliseconds.
void clSleep(unsigned ms);

/// The calling thread's kernel thread id, fetched once per thread.
int clMyThreadId();

/// The process id.
int clMyParentThreadId();

/// The NUMA node of the processor the calling thread runs on now.
unsigned getCpuNodeId();

/// The processor the calling thread runs on now.
unsigned getHWThreadId();

/// The calling thread's stack, [low, high), found once per thread; both 0
/// where the thread library does not say.
struct ThreadStackBounds
{
    uintptr_t low = 0;
    uintptr_t high = 0;

    /// Whether `address` lies on this stack.
    bool Holds(uintptr_t address) const { return low != 0 && address > low && address <= high; }
};
const ThreadStackBounds& clMyStackBounds();

/// The stack that holds `address`: the calling thread's own stack when it
/// holds it, otherwise the writable mapping of the process that contains it
/// (a stack the task scheduler switched to, or another thread's stack a
/// suspended task went on on); both 0 when none is found. Takes no lock and
/// allocates nothing: it may run on a stack close to its end.
ThreadStackBounds clStackBoundsAt(uintptr_t address);

/// The writable mapping of the process that contains `address`, asked of the
/// kernel; both 0 when none does.
ThreadStackBounds clMappingAt(uintptr_t address);

/// The same, read line by line from the process's mappings file: what
/// clMappingAt falls back to on a kernel that cannot be asked.
ThreadStackBounds clMappingFromFile(uintptr_t address);
