#pragma once

// The test executable replaces the global allocation functions so that a test
// can make one allocation of its own thread fail.

namespace ZemyxTest
{

/// From now on the n-th operator new of the calling thread throws
/// std::bad_alloc (0: none does). Other threads allocate as usual.
void FailAllocationAfter(int n);
/// Disarms the countdown; true when the failing allocation happened.
bool DisarmAllocationFailure();

} // namespace ZemyxTest
