#pragma once

// A test executable that links this replaces the global allocation functions
// so that a test can make one allocation of its own thread fail, or count the
// allocations of its own thread.

#include <cstdint>

namespace ZemyxTest
{

/// From now on the n-th operator new of the calling thread throws
/// std::bad_alloc (0: none does). Other threads allocate as usual.
void FailAllocationAfter(int n);
/// Disarms the countdown; true when the failing allocation happened.
bool DisarmAllocationFailure();
/// The operator new calls the calling thread made so far.
uint64_t ThreadAllocationCount();

} // namespace ZemyxTest
