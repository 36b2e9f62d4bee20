//===- DopeVectorTypeInfo.h - Element types of array descriptors -*- C++ -*-===//
//
// Array descriptors (dope vectors) are struct types whose address field, with
// opaque pointers, no longer tells the element type of the described array.
// The front end lists each descriptor type with its element type in the
// named metadata "xqj.types.dv"; this table reads it.
//
//===----------------------------------------------------------------------===//

#ifndef ZEMYX_DTRANS_DOPEVECTORTYPEINFO_H
#define ZEMYX_DTRANS_DOPEVECTORTYPEINFO_H

#include "llvm/ADT/MapVector.h"
#include "llvm/IR/PassManager.h"

namespace llvm {

class Module;
class Type;

/// The descriptor types of a program and their element types. One malformed
/// or contradictory entry invalidates the whole table: an invalid table
/// answers false, null or 0 to every query.
class DopeVectorTypeInfo {
public:
  /// Adds the "xqj.types.dv" entries of M.
  void loadDopeVectorTypeMap(Module &M);

  bool isDopeVectorType(Type *Ty) const;
  /// The element type of descriptor type Ty; null when unknown.
  Type *getDopeVectorElementType(Type *Ty) const;
  /// The number of dimensions of descriptor type Ty: the length of the
  /// array that is the seventh and last field; 0 for any other shape.
  unsigned getDopeVectorArrayRank(Type *Ty) const;
  /// Sets the element type of DV, adding it when absent; validity is
  /// neither tested nor changed.
  void updateDopeVectorElementType(Type *DV, Type *Elem);

  bool isValid() const { return Valid; }
  /// The table in the order its entries were added.
  const MapVector<Type *, Type *> &getMap() const { return Map; }

private:
  void markInvalid();

  MapVector<Type *, Type *> Map;
  bool Valid = true;
};

/// The table as a module analysis result: computed once, it survives every
/// pass (passes that change descriptor types keep it up to date).
class DopeVectorTypeQueryInfo : public DopeVectorTypeInfo {
public:
  bool invalidate(Module &, const PreservedAnalyses &, ModuleAnalysisManager::Invalidator &) {
    return false;
  }
};

/// "dopevectortype": produces the descriptor table of a module.
class DopeVectorTypeAnalysis : public AnalysisInfoMixin<DopeVectorTypeAnalysis> {
  friend AnalysisInfoMixin<DopeVectorTypeAnalysis>;
  static AnalysisKey Key;

public:
  using Result = DopeVectorTypeQueryInfo;
  Result run(Module &M, ModuleAnalysisManager &);
};

} // namespace llvm

#endif // ZEMYX_DTRANS_DOPEVECTORTYPEINFO_H
