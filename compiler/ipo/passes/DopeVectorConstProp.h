//===- DopeVectorConstProp.h - Constants of local array descriptors -*- C++ -*-===//
//
// A local array descriptor (dope vector) is often filled with constants and
// read back. When the bytes a load reads are written by exactly one store,
// of a constant of the load's type to exactly those bytes, and that store
// dominates the load, the load's uses take the constant.
//
//===----------------------------------------------------------------------===//

#ifndef ZEMYX_IPO_PASSES_DOPEVECTORCONSTPROP_H
#define ZEMYX_IPO_PASSES_DOPEVECTORCONSTPROP_H

#include "llvm/ADT/MapVector.h"
#include "llvm/IR/PassManager.h"

#include <memory>
#include <optional>

namespace llvm {

class DataLayout;
class DominatorTree;
class TargetLibraryInfo;
class Use;
class Value;

/// The modifications and the reads of one field of a descriptor.
struct DVModsReads {
  SmallVector<Use *, 2> Mods;
  SmallVector<Use *, 4> Reads;
};

/// The accesses of one descriptor by byte offset, in the order offsets are
/// first met.
using DVAccessMap = MapVector<uint64_t, std::unique_ptr<DVModsReads>>;

/// "dopevectorconstprop"
class DopeVectorConstPropPass : public PassInfoMixin<DopeVectorConstPropPass> {
public:
  PreservedAnalyses run(Function &F, FunctionAnalysisManager &FAM);

  /// The accesses of DV; nothing when one of its uses cannot be followed.
  static std::optional<DVAccessMap> collectDVPropagatbleAccesses(Function *F, Value *DV,
                                                                 const DataLayout &DL,
                                                                 const TargetLibraryInfo &TLI);
  /// Whether a load was replaced.
  static bool propagateAllDVAccesses(const DVAccessMap &Map, const DataLayout &DL,
                                     DominatorTree &DT);
};

} // namespace llvm

#endif // ZEMYX_IPO_PASSES_DOPEVECTORCONSTPROP_H
