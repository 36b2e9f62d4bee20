//===- Zemyx_InferAddressSpacesUtils.h - Narrowing pointer globals -*- C++ -*-===//
//
// A module-private global that holds a generic (flat) pointer, although
// every pointer stored into it comes from one specific address space, is
// replaced by a global of a pointer in that space: stores cast into it,
// loads cast back. Address-space inference can then specialise the memory
// accesses through the loaded pointers.
//
//===----------------------------------------------------------------------===//

#ifndef ZEMYX_SCALAR_ZEMYX_INFERADDRESSSPACESUTILS_H
#define ZEMYX_SCALAR_ZEMYX_INFERADDRESSSPACESUTILS_H

namespace llvm {

class Module;

/// Narrows the pointer globals of M whose value type is a pointer in FlatAS;
/// true when at least one global was replaced.
bool InferAddrSpacesForGlobals(unsigned FlatAS, Module &M);

} // namespace llvm

#endif // ZEMYX_SCALAR_ZEMYX_INFERADDRESSSPACESUTILS_H
