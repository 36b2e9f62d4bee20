//===- DTransImmutableAnalysis.h - Constant values of fields ----*- C++ -*-===//
//
// Which constant values a structure field can hold, and which constant
// entries an array field holds. The analysis computes nothing itself: the
// data-layout safety analysis fills its result as its last step, so
// consumers request that analysis before reading this one.
//
//===----------------------------------------------------------------------===//

#ifndef ZEMYX_DTRANS_DTRANSIMMUTABLEANALYSIS_H
#define ZEMYX_DTRANS_DTRANSIMMUTABLEANALYSIS_H

#include "llvm/ADT/ArrayRef.h"
#include "llvm/ADT/MapVector.h"
#include "llvm/ADT/SmallVector.h"
#include "llvm/IR/PassManager.h"

#include <memory>
#include <optional>
#include <utility>

namespace llvm {

class Constant;
class StructType;
class raw_ostream;

class DTransImmutableInfo {
public:
  /// An array entry: its index and the constant it holds.
  using ArrayEntry = std::pair<Constant *, Constant *>;

  struct FieldInfo {
    SmallVector<Constant *, 2> LikelyValues;
    SmallVector<Constant *, 2> LikelyIndirectArrayValues;
    /// Sorted by the index, read as a signed 64-bit integer.
    SmallVector<ArrayEntry, 2> ConstantEntries;
  };

  struct StructInfo {
    /// One per element of the structure.
    SmallVector<FieldInfo, 16> Fields;
  };

  /// Replaces the values of field Field of ST (adding ST when absent). The
  /// constant entries are replaced only when ArrayEntries holds an entry
  /// with a value; entries whose value is null (an index stored with
  /// conflicting values) or whose index is no integer of 64 bits at most
  /// are dropped.
  void addStructFieldInfo(StructType *ST, unsigned Field, ArrayRef<Constant *> Values,
                          ArrayRef<Constant *> IndirectArrayValues,
                          ArrayRef<ArrayEntry> ArrayEntries);

  /// Nothing when ST or its field is unknown.
  std::optional<ArrayRef<Constant *>> getLikelyIndirectArrayConstantValues(StructType *ST,
                                                                           unsigned Field) const;
  std::optional<ArrayRef<ArrayEntry>> getConstantEntriesFromArray(StructType *ST,
                                                                  unsigned Field) const;

  void print(raw_ostream &OS) const;

private:
  const FieldInfo *getFieldInfo(StructType *ST, unsigned Field) const;

  MapVector<StructType *, std::unique_ptr<StructInfo>> Structs;
};

/// Registered as "dtrans-immutable-analysis": an empty result for the
/// safety analysis to fill.
class DTransImmutableAnalysis : public AnalysisInfoMixin<DTransImmutableAnalysis> {
  friend AnalysisInfoMixin<DTransImmutableAnalysis>;
  static AnalysisKey Key;

public:
  using Result = DTransImmutableInfo;
  Result run(Module &M, ModuleAnalysisManager &);
};

/// "print<dtrans-immutable>": the result, empty unless the safety analysis
/// has filled it.
class DTransImmutablePrinterPass : public PassInfoMixin<DTransImmutablePrinterPass> {
public:
  explicit DTransImmutablePrinterPass(raw_ostream &OS) : OS(OS) {}
  PreservedAnalyses run(Module &M, ModuleAnalysisManager &MAM);
  static bool isRequired() { return true; }

private:
  raw_ostream &OS;
};

} // namespace llvm

#endif // ZEMYX_DTRANS_DTRANSIMMUTABLEANALYSIS_H
