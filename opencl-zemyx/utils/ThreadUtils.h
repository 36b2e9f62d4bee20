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
