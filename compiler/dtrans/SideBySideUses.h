//===- SideBySideUses.h - Use lists of a few values walked together -*- C++ -*-===//
//
// The use list of a function or a global is a chain of uses spread over the
// whole module (its calls, loads and stores), and following one chain is a
// cache miss per use. Walking a few chains side by side, one use of each in
// turn, lets their misses overlap.
//
//===----------------------------------------------------------------------===//

#ifndef ZEMYX_DTRANS_SIDEBYSIDEUSES_H
#define ZEMYX_DTRANS_SIDEBYSIDEUSES_H

#include "llvm/ADT/ArrayRef.h"
#include "llvm/ADT/SmallVector.h"
#include "llvm/IR/Value.h"

#include <cassert>
#include <cstddef>

namespace llvm {
namespace dtransOP {

/// The most values collectUsersSideBySide takes at once.
constexpr size_t MaxSideBySideValues = 16;

/// For each value Values[N], the users U of its uses for which Keep(U)
/// holds, appended to Kept[N] in use order; the use lists are walked side
/// by side. Values has at most MaxSideBySideValues entries and Kept (an
/// array of vectors of users) at least as many entries as Values.
template <class T, class UserVector, class KeepFn>
void collectUsersSideBySide(ArrayRef<T *> Values, UserVector *Kept, KeepFn Keep) {
  assert(Values.size() <= MaxSideBySideValues && "the walks fit their arrays");
  Value::use_iterator Next[MaxSideBySideValues];
  unsigned Walking[MaxSideBySideValues];
  unsigned NumWalking = 0;
  for (unsigned N = 0; N != Values.size(); ++N) {
    Next[N] = Values[N]->use_begin();
    if (Next[N] != Values[N]->use_end())
      Walking[NumWalking++] = N;
  }
  while (NumWalking)
    for (unsigned W = 0; W != NumWalking;) {
      const unsigned N = Walking[W];
      User *U = Next[N]->getUser();
      if (Keep(U))
        Kept[N].push_back(U);
      if (++Next[N] == Value::use_iterator())
        Walking[W] = Walking[--NumWalking];
      else
        ++W;
    }
}

} // namespace dtransOP
} // namespace llvm

#endif // ZEMYX_DTRANS_SIDEBYSIDEUSES_H
