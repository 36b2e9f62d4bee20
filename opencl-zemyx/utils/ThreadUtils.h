#pragma once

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
