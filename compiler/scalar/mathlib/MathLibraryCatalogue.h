//===- MathLibraryCatalogue.h - Tables of the math libraries ------*- C++ -*-===//
//
// The constant tables the accuracy interface searches: the vector-math
// library's rows (64-bit and 32-bit x86), the scalar library's rows with
// ISA-specialised variants, and the scalar library's description table. The
// program's catalogue is generated from the vector-math data file; a small
// hand-written one with the telling rows of each kind serves the tests.
//
//===----------------------------------------------------------------------===//

#ifndef ZEMYX_SCALAR_MATHLIB_MATHLIBRARYCATALOGUE_H
#define ZEMYX_SCALAR_MATHLIB_MATHLIBRARYCATALOGUE_H

#include "uvk_accuracy_interface.h"

#include "llvm/ADT/ArrayRef.h"
#include "llvm/ADT/StringMap.h"

#include <mutex>
#include <utility>

namespace libuvk_attr {

enum class CatalogueTable { Kvlm64, Kvlm32, Libm64, Libm32 };
constexpr int NumCatalogueTables = 4;

class MathLibraryCatalogue {
public:
  /// `Descriptions` must be sorted by name.
  MathLibraryCatalogue(llvm::ArrayRef<FunctionDescriptionType> Kvlm64,
                       llvm::ArrayRef<FunctionDescriptionType> Kvlm32,
                       llvm::ArrayRef<FunctionDescriptionType> Libm64,
                       llvm::ArrayRef<FunctionDescriptionType> Libm32,
                       llvm::ArrayRef<LibmDescriptionType> Descriptions);

  llvm::ArrayRef<FunctionDescriptionType> table(CatalogueTable T) const {
    return m_Tables[static_cast<int>(T)];
  }
  llvm::ArrayRef<LibmDescriptionType> descriptions() const { return m_Descriptions; }

  /// The rows of base name `Name` in `T`: the first run of adjacent rows of
  /// that name, in table order; empty when absent. An index of base names
  /// is built on first use.
  llvm::ArrayRef<FunctionDescriptionType> rowsOf(CatalogueTable T, llvm::StringRef Name) const;

  /// The columns of the 64-bit vector-math table that name entry point
  /// `Name`, as a bit mask (bit c for column c); 0 when no row names it.
  unsigned entryColumns(llvm::StringRef Name) const;

  /// The index of `Name` in the description table, -3 when absent, -1 for
  /// an empty name.
  int descriptionIndex(llvm::StringRef Name) const;

  /// The program's catalogue, generated from the vector-math data file.
  static const MathLibraryCatalogue &generated();
  /// The hand-written catalogue of the tests.
  static const MathLibraryCatalogue &fixture();

private:
  void buildIndex() const;

  llvm::ArrayRef<FunctionDescriptionType> m_Tables[NumCatalogueTables];
  llvm::ArrayRef<LibmDescriptionType> m_Descriptions;
  mutable std::once_flag m_IndexOnce;
  mutable llvm::StringMap<std::pair<unsigned, unsigned>> m_Index[NumCatalogueTables];
  mutable llvm::StringMap<unsigned> m_EntryColumns;
};

} // namespace libuvk_attr

#endif // ZEMYX_SCALAR_MATHLIB_MATHLIBRARYCATALOGUE_H
