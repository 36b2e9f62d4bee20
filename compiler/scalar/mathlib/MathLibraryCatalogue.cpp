//===- MathLibraryCatalogue.cpp - Tables of the math libraries ------------===//

#include "MathLibraryCatalogue.h"

#include <algorithm>
#include <cstring>

using namespace libuvk_attr;
using namespace llvm;

MathLibraryCatalogue::MathLibraryCatalogue(ArrayRef<FunctionDescriptionType> Kvlm64,
                                           ArrayRef<FunctionDescriptionType> Kvlm32,
                                           ArrayRef<FunctionDescriptionType> Libm64,
                                           ArrayRef<FunctionDescriptionType> Libm32,
                                           ArrayRef<LibmDescriptionType> Descriptions)
    : m_Tables{Kvlm64, Kvlm32, Libm64, Libm32}, m_Descriptions(Descriptions) {}

void MathLibraryCatalogue::buildIndex() const {
  for (int T = 0; T < NumCatalogueTables; ++T) {
    ArrayRef<FunctionDescriptionType> Rows = m_Tables[T];
    for (unsigned I = 0; I < Rows.size();) {
      StringRef Name = Rows[I].base_name;
      unsigned End = I + 1;
      while (End < Rows.size() && Name == Rows[End].base_name)
        ++End;
      // The first run of a name is the one a scan from the top finds.
      m_Index[T].try_emplace(Name, I, End - I);
      I = End;
    }
  }
  for (const FunctionDescriptionType &Row : table(CatalogueTable::Kvlm64))
    for (int C = 0; C < NumIsaSets; ++C)
      if (Row.variants[C] && *Row.variants[C])
        m_EntryColumns[Row.variants[C]] |= 1u << C;
}

unsigned MathLibraryCatalogue::entryColumns(StringRef Name) const {
  std::call_once(m_IndexOnce, [this] { buildIndex(); });
  auto Found = m_EntryColumns.find(Name);
  return Found == m_EntryColumns.end() ? 0 : Found->second;
}

ArrayRef<FunctionDescriptionType> MathLibraryCatalogue::rowsOf(CatalogueTable T,
                                                               StringRef Name) const {
  std::call_once(m_IndexOnce, [this] { buildIndex(); });
  const StringMap<std::pair<unsigned, unsigned>> &Index = m_Index[static_cast<int>(T)];
  auto Found = Index.find(Name);
  if (Found == Index.end())
    return {};
  return table(T).slice(Found->second.first, Found->second.second);
}

int MathLibraryCatalogue::descriptionIndex(StringRef Name) const {
  if (Name.empty())
    return -1;
  auto Found = std::lower_bound(
      m_Descriptions.begin(), m_Descriptions.end(), Name,
      [](const LibmDescriptionType &Row, StringRef Key) { return StringRef(Row.name) < Key; });
  if (Found == m_Descriptions.end() || StringRef(Found->name) != Name)
    return -3;
  return static_cast<int>(Found - m_Descriptions.begin());
}
