//===- WRStack.h - The stacks of a region-graph build -----------*- C++ -*-===//
//
// The block order and the open regions of one region-graph build. `top`
// and `pop` of an empty stack are programming errors: the builder checks
// `empty` first and reports broken nesting itself.
//
//===----------------------------------------------------------------------===//

#ifndef ZEMYX_VPO_WREGIONINFO_WRSTACK_H
#define ZEMYX_VPO_WREGIONINFO_WRSTACK_H

#include "llvm/ADT/SmallVector.h"

#include <cassert>

namespace llvm {
namespace vpo {

template <typename T> class WRStack {
public:
  void push(T X) { Stack.push_back(X); }
  void pop() {
    assert(!Stack.empty() && "pop of an empty region stack");
    Stack.pop_back();
  }
  T top() const {
    assert(!Stack.empty() && "top of an empty region stack");
    return Stack.back();
  }
  size_t size() const { return Stack.size(); }
  bool empty() const { return Stack.empty(); }
  void clear() { Stack.clear(); }
  void reserve(size_t N) { Stack.reserve(N); }

private:
  SmallVector<T, 16> Stack;
};

} // namespace vpo
} // namespace llvm

#endif // ZEMYX_VPO_WREGIONINFO_WRSTACK_H
