#pragma once

// Builds random whole programs in address space 0 whose every pointer value
// has a known type: structs nested by value with pointer and array fields,
// allocas, globals with initialisers, malloc, calloc and a malloc wrapper,
// struct, byte and scaled address computations, phis and selects, pointer
// loads and stores, direct calls and calls through function pointers, and
// round trips through integers; optionally the call shapes below. The
// DTrans metadata is written by the type-model writers. The programs are
// well typed: no value is ever used as a type it is not. For tests only.

#include <llvm/ADT/DenseMap.h>
#include <llvm/ADT/SmallVector.h>

#include <cstdint>
#include <memory>

namespace llvm {
class Function;
class Instruction;
class LLVMContext;
class Module;
class StructType;
class Value;
namespace dtransOP {
class DTransType;
class DTransTypeManager;
} // namespace dtransOP
} // namespace llvm

namespace DTransTest {

struct GeneratedProgram {
  std::unique_ptr<llvm::Module> module;
  /// Owns the types of `realTypes`.
  std::unique_ptr<llvm::dtransOP::DTransTypeManager> types;
  /// The type every pointer-valued instruction and argument really has.
  llvm::DenseMap<const llvm::Value*, llvm::dtransOP::DTransType*> realTypes;
  unsigned instructions = 0;
  /// With the call shapes: the fields each load and store may touch, by
  /// the structure and index a field GEP names.
  llvm::DenseMap<const llvm::Instruction*, llvm::SmallVector<std::pair<llvm::StructType*, unsigned>, 2>>
      fieldAccesses;
  /// With the memory shapes: each memset or memcpy, the structure whose
  /// fields `first` to `last` it writes (a copy reads the same fields of
  /// another object of that structure), whether it stops inside `last`,
  /// and the byte a memset stores (-1 for a copy).
  struct MemoryRange {
    llvm::StructType* structure;
    unsigned first, last;
    bool endsInside;
    int byte;
  };
  llvm::DenseMap<const llvm::Instruction*, MemoryRange> memoryRanges;
  /// With the irregular memory shapes: each memset, memcpy or memmove that
  /// is not a run of whole fields of one object. The call writes `target`
  /// and, for a copy, reads `source` (the same structure, or another one
  /// for `TwoStructures`).
  struct IrregularMemory {
    enum Form {
      InsideField,    ///< from a byte inside scalar field `first`
      FromPadding,    ///< from the padding ahead of field `first`
      PastTheEnd,     ///< from field `first` on into the next object
      TwoStructures,  ///< a whole `source` object into a whole `target` one
      OtherField,     ///< field `sourceField` into field `first`
      RunTimeLength,  ///< from field `first`, a length known only at run time
      RunTimeMultiple ///< whole objects, a count known only at run time
    } form;
    llvm::StructType* target;
    llvm::StructType* source;
    unsigned first, last, sourceField;
    /// The byte a memset stores (-1 for a copy).
    int byte;
  };
  llvm::DenseMap<const llvm::Instruction*, IrregularMemory> irregularMemory;
  /// With the memory shapes: allocations used as a structure whose size is
  /// not a whole number of it.
  llvm::DenseMap<const llvm::Instruction*, llvm::StructType*> oddAllocations;
  /// With the call shapes: what each indirect or broker call may call.
  llvm::DenseMap<const llvm::Instruction*, llvm::SmallVector<llvm::Function*, 2>> callTargets;
};

/// What a program may contain beyond the pointer shapes.
struct GeneratorShapes {
  /// Scalar field loads and stores, functions passed to no-capture
  /// parameters that are only called through, broker declarations with
  /// `!callback` (some given a function they do not forward), and fewer
  /// structure globals and locals; `fieldAccesses` and `callTargets` are
  /// filled.
  bool calls = false;
  /// With the call shapes: memsets of 0 or 0xff and copies between two
  /// objects of one structure over a run of fields (some stopping inside
  /// the last), and allocations of a chosen count of a structure, a count
  /// known only at run time, or a size that is not a multiple;
  /// `memoryRanges` and `oddAllocations` are filled.
  bool memory = false;
  /// With the call shapes: memsets and copies (`llvm.memmove` too) that
  /// start inside a field or in the padding ahead of one, run past the end
  /// of an object, copy one structure into another or one field into
  /// another, or take a length known only at run time (a whole number of
  /// objects or not); `irregularMemory` is filled.
  bool irregularMemory = false;
};

/// A program of roughly `size` instructions, the same for the same seed.
GeneratedProgram GeneratePointerProgram(llvm::LLVMContext& ctx, uint64_t seed,
                                        unsigned size = 200, GeneratorShapes shapes = {});

} // namespace DTransTest
