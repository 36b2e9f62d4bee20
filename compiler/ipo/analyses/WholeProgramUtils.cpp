//===- WholeProgramUtils.cpp - What the link knows of the program ---------===//

#include "WholeProgramUtils.h"

#include "llvm/ADT/STLExtras.h"

using namespace llvm;

bool WholeProgramUtils::isMainEntryPoint(StringRef Name) const {
  return is_contained(MainNames, Name);
}

bool WholeProgramUtils::isLinkerAddedSymbol(StringRef Name) {
  return Name == "__ehdr_start" || Name == "__executable_start" || Name == "__dso_handle";
}
