//===- WholeProgramUtils.h - What the link knows of the program -*- C++ -*-===//
//
// Whether an executable is being linked, whether all of the program's code
// was read, and which function names are the program's entry points. A kernel
// build links no executable, reads no whole program and has no entry point:
// the default object says so.
//
//===----------------------------------------------------------------------===//

#ifndef ZEMYX_IPO_ANALYSES_WHOLEPROGRAMUTILS_H
#define ZEMYX_IPO_ANALYSES_WHOLEPROGRAMUTILS_H

#include "llvm/ADT/ArrayRef.h"
#include "llvm/ADT/SmallVector.h"
#include "llvm/ADT/StringRef.h"

namespace llvm {

class WholeProgramUtils {
public:
  /// The state of a kernel build: nothing linked, nothing read, no entry.
  WholeProgramUtils() = default;
  /// `MainNames` must outlive the object.
  WholeProgramUtils(bool LinkingExecutable, bool WholeProgramRead, ArrayRef<StringRef> MainNames)
      : LinkingExecutable(LinkingExecutable), WholeProgramRead(WholeProgramRead),
        MainNames(MainNames.begin(), MainNames.end()) {}

  bool getLinkingExecutable() const { return LinkingExecutable; }
  bool getWholeProgramRead() const { return WholeProgramRead; }
  /// The entry-point names, in order.
  SmallVector<StringRef, 6> getMainNames() const { return MainNames; }
  /// `Name` equals one of the entry-point names exactly.
  bool isMainEntryPoint(StringRef Name) const;
  /// The symbols the linker defines: "__ehdr_start", "__executable_start"
  /// and "__dso_handle".
  static bool isLinkerAddedSymbol(StringRef Name);

private:
  bool LinkingExecutable = false;
  bool WholeProgramRead = false;
  SmallVector<StringRef, 6> MainNames;
};

} // namespace llvm

#endif // ZEMYX_IPO_ANALYSES_WHOLEPROGRAMUTILS_H
