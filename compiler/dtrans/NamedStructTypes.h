//===- NamedStructTypes.h - A module's named structs in one walk -*- C++ -*-===//
//
// The named struct types of a module, in the order
// Module::getIdentifiedStructTypes gives them, found by one walk that also
// hands every function to the caller while the walk is at it. A reader that
// needs both the structs and something of each function then touches each
// function once instead of walking the module twice.
//
//===----------------------------------------------------------------------===//

#ifndef ZEMYX_DTRANS_NAMEDSTRUCTTYPES_H
#define ZEMYX_DTRANS_NAMEDSTRUCTTYPES_H

#include "llvm/ADT/STLFunctionalExtras.h"

#include <vector>

namespace llvm {

class Function;
class Module;
class StructType;

namespace dtransOP {

/// The named struct types of M in the order of
/// Module::getIdentifiedStructTypes: the order in which LLVM's type finder
/// first meets them (global variables, aliases, ifuncs, then each function's
/// type, attributes, operands and instructions, then named metadata), so
/// that every result depending on the order stays as it was. VisitFunction,
/// when given, is called once for every function, in module order.
///
/// The walk keeps its own stacks: deep constant expressions and long
/// metadata chains cost memory, not native stack.
std::vector<StructType *>
findNamedStructTypes(const Module &M,
                     function_ref<void(const Function &)> VisitFunction = nullptr);

} // namespace dtransOP
} // namespace llvm

#endif // ZEMYX_DTRANS_NAMEDSTRUCTTYPES_H
