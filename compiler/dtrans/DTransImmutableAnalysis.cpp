//===- DTransImmutableAnalysis.cpp - Constant values of fields ------------===//

#include "DTransImmutableAnalysis.h"

#include "llvm/ADT/STLExtras.h"
#include "llvm/IR/Constants.h"
#include "llvm/IR/DerivedTypes.h"
#include "llvm/Support/raw_ostream.h"

using namespace llvm;

// Holds, per structure and field, the constants that field is likely to contain, together with the
// constant entries of array fields. The table starts empty: the analysis run returns a blank
// result, and addStructFieldInfo fills it in place through the analysis manager's cached object.
// Both queries go through getFieldInfo and hand out views into the table, so a later
// addStructFieldInfo for the same field can invalidate a view still held. The printer pass reads
// the same cached result.
AnalysisKey DTransImmutableAnalysis::Key;

void DTransImmutableInfo::addStructFieldInfo(StructType *ST, unsigned Field,
                                             ArrayRef<Constant *> Values,
                                             ArrayRef<Constant *> IndirectArrayValues,
                                             ArrayRef<ArrayEntry> ArrayEntries) {
  if (!ST || Field >= ST->getNumElements())
    return;
  std::unique_ptr<StructInfo> &Info = Structs[ST];
  // A fresh map slot holds a null pointer. The field list gets its full size here and is not
  // resized later, so records of other fields stay in place.
  if (!Info) {
    Info = std::make_unique<StructInfo>();
    Info->Fields.resize(ST->getNumElements());
  }
  FieldInfo &FI = Info->Fields[Field];
  // Both value lists are replaced even when the new ones are empty; only the constant entries
  // below can survive from an earlier call.
  FI.LikelyValues.assign(Values.begin(), Values.end());
  FI.LikelyIndirectArrayValues.assign(IndirectArrayValues.begin(), IndirectArrayValues.end());
  SmallVector<ArrayEntry, 2> Entries;
  for (const ArrayEntry &Entry : ArrayEntries) {
    auto *Index = dyn_cast_or_null<ConstantInt>(Entry.first);
    // The width limit is what lets getSExtValue be used in the sort and in print, since it asserts
    // on values needing more than 64 bits.
    if (Entry.second && Index && Index->getBitWidth() <= 64)
      Entries.push_back(Entry);
  }
  if (Entries.empty())
    return;
  // Indices compare as signed values: i32 3, i8 255 and i32 0 end up as -1, 0, 3. Equal indices
  // keep their incoming order.
  llvm::stable_sort(Entries, [](const ArrayEntry &A, const ArrayEntry &B) {
    return cast<ConstantInt>(A.first)->getSExtValue() < cast<ConstantInt>(B.first)->getSExtValue();
  });
  FI.ConstantEntries = std::move(Entries);
}

const DTransImmutableInfo::FieldInfo *DTransImmutableInfo::getFieldInfo(StructType *ST,
                                                                        unsigned Field) const {
  auto It = Structs.find(ST);
  if (It == Structs.end() || Field >= It->second->Fields.size())
    return nullptr;
  return &It->second->Fields[Field];
}

std::optional<ArrayRef<Constant *>>
DTransImmutableInfo::getLikelyIndirectArrayConstantValues(StructType *ST, unsigned Field) const {
  // An engaged optional with an empty list means the field is recorded without such values, unlike
  // nullopt.
  if (const FieldInfo *FI = getFieldInfo(ST, Field))
    return ArrayRef<Constant *>(FI->LikelyIndirectArrayValues);
  return std::nullopt;
}

std::optional<ArrayRef<DTransImmutableInfo::ArrayEntry>>
DTransImmutableInfo::getConstantEntriesFromArray(StructType *ST, unsigned Field) const {
  if (const FieldInfo *FI = getFieldInfo(ST, Field))
    return ArrayRef<ArrayEntry>(FI->ConstantEntries);
  return std::nullopt;
}

static void printConstants(raw_ostream &OS, ArrayRef<Constant *> Values) {
  OS << '[';
  ListSeparator Sep;
  for (Constant *C : Values) {
    OS << Sep;
    C->printAsOperand(OS, /*PrintType=*/true);
  }
  OS << ']';
}

void DTransImmutableInfo::print(raw_ostream &OS) const {
  OS << "Immutable field values:\n";
  for (const auto &[ST, Info] : Structs) {
    OS << "  " << (ST->hasName() ? ST->getName() : "(literal)") << '\n';
    for (auto [Field, FI] : enumerate(Info->Fields)) {
      if (FI.LikelyValues.empty() && FI.LikelyIndirectArrayValues.empty() &&
          FI.ConstantEntries.empty())
        continue;
      OS << "    field " << Field << ": values ";
      printConstants(OS, FI.LikelyValues);
      OS << " indirect ";
      printConstants(OS, FI.LikelyIndirectArrayValues);
      OS << " entries [";
      ListSeparator Sep;
      for (const ArrayEntry &Entry : FI.ConstantEntries) {
        OS << Sep << cast<ConstantInt>(Entry.first)->getSExtValue() << ": ";
        Entry.second->printAsOperand(OS, /*PrintType=*/true);
      }
      OS << "]\n";
    }
  }
}

// If a pass does not preserve this analysis, the filled result is dropped and the next request
// gets an empty one again.
DTransImmutableAnalysis::Result DTransImmutableAnalysis::run(Module &, ModuleAnalysisManager &) {
  return DTransImmutableInfo();
}

PreservedAnalyses DTransImmutablePrinterPass::run(Module &M, ModuleAnalysisManager &MAM) {
  MAM.getResult<DTransImmutableAnalysis>(M).print(OS);
  return PreservedAnalyses::all();
}
