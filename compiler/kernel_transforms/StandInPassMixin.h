//===- StandInPassMixin.h - How a stand-in pass shows itself ---*- C++ -*-===//
//
// A stand-in pass runs under the name of the pass it stands for, so that
// pipelines keep the order they will have. Printed, it carries the parameter
// "<stand-in>" after that name, so a printed pipeline shows what does nothing
// yet; the pipeline parser takes the name with or without it.
//
//===----------------------------------------------------------------------===//

#ifndef ZEMYX_KERNEL_TRANSFORMS_STANDINPASSMIXIN_H
#define ZEMYX_KERNEL_TRANSFORMS_STANDINPASSMIXIN_H

#include "llvm/ADT/STLFunctionalExtras.h"
#include "llvm/ADT/StringRef.h"
#include "llvm/IR/PassManager.h"
#include "llvm/Support/raw_ostream.h"

namespace llvm {

template <typename DerivedT>
struct StandInPassMixin : public PassInfoMixin<DerivedT> {
  void printPipeline(raw_ostream &OS,
                     function_ref<StringRef(StringRef)> MapClassName2PassName) {
    OS << MapClassName2PassName(DerivedT::name()) << "<stand-in>";
  }
};

/// Whether the pipeline text `Text` names the stand-in registered as `Name`.
inline bool isStandInPipelineName(StringRef Text, StringRef Name) {
  return Text == Name || (Text.consume_front(Name) && Text == "<stand-in>");
}

} // namespace llvm

#endif // ZEMYX_KERNEL_TRANSFORMS_STANDINPASSMIXIN_H
