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

#include <cstddef>
#include <cstdint>
#include <vector>

namespace llvm {

class Constant;
class Function;
class Module;
class StructType;

namespace dtransOP {

/// Every use, as an operand of an instruction, of a constant that is not
/// constant data, in the order of the walk (functions in module order, each
/// one's blocks and instructions in order, operands in order). The uses in
/// the N-th function of the module are Constants[FunctionBegin[N]] up to
/// Constants[FunctionBegin[N + 1]]: FunctionBegin has one entry for every
/// function, declarations included, and one more at its end.
struct OperandConstantList {
  std::vector<const Constant *> Constants;
  std::vector<uint32_t> FunctionBegin;
};

/// The named struct types of M in the order of
/// Module::getIdentifiedStructTypes: the order in which LLVM's type finder
/// first meets them (global variables, aliases, ifuncs, then each function's
/// type, attributes, operands and instructions, then named metadata), so
/// that every result depending on the order stays as it was. VisitFunction,
/// when given, is called once for every function, in module order.
///
/// The walk keeps its own stacks: deep constant expressions and long
/// metadata chains cost memory, not native stack.
///
/// ValueInstructions, when given, receives the number of instructions that
/// have a result or are calls (the values an analysis may keep something
/// for), counted on the way; 0 for a module read lazily, which is not walked.
///
/// OperandConstants, when given, receives what the walk passes on its way
/// through the operands of instructions: every use of a constant that is not
/// constant data (a global value, a constant expression, an aggregate, a
/// block address) as an operand, in the walk's order.
///
/// PointerPhiPairs, when given, receives in module order every function
/// with a block that has two or more phis of pointer type; nothing for a
/// module read lazily.
std::vector<StructType *>
findNamedStructTypes(const Module &M,
                     function_ref<void(const Function &)> VisitFunction = nullptr,
                     size_t *ValueInstructions = nullptr,
                     OperandConstantList *OperandConstants = nullptr,
                     std::vector<const Function *> *PointerPhiPairs = nullptr);

} // namespace dtransOP
} // namespace llvm

#endif // ZEMYX_DTRANS_NAMEDSTRUCTTYPES_H
