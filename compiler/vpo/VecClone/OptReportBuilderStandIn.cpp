//===- OptReportBuilderStandIn.cpp - Remarks until reports exist ----------===//

#include "VecClone/OptReportBuilderStandIn.h"

#include "llvm/ADT/Twine.h"
#include "llvm/IR/DiagnosticInfo.h"
#include "llvm/IR/DiagnosticHandler.h"
#include "llvm/IR/Function.h"
#include "llvm/IR/LLVMContext.h"

#include <string>

using namespace llvm;
using namespace llvm::vpo;

namespace {

// Turns a remark number and an optional argument into a missed-optimisation remark on a function.
// The pass name here serves both for the enabled test and for the remark itself, so the two cannot
// disagree.
constexpr const char *PassName = "vec-clone";

StringRef messageOf(unsigned RemarkId) {
  switch (RemarkId) {
  case 15580:
    return "'omp declare' vector variants were skipped due to presence of unsupported "
           "variable-length array allocations.";
  case 15581:
    return "'omp declare' vector variants were skipped due to limited support for vector "
           "length and/or argument and/or return type: %s.";
  case 15582:
    return "'omp declare' vector variants were skipped due to limited support for uval "
           "parameters at -O0.";
  default:
    return StringRef();
  }
}

} // namespace

void OptReportBuilderStandIn::addRemark(Function &F, unsigned RemarkId,
                                        StringRef Argument) const {
  LLVMContext &Context = F.getContext();
  if (!Context.getDiagHandlerPtr()->isMissedOptRemarkEnabled(PassName))
    return;
  const StringRef Message = messageOf(RemarkId);
  // With "return type" as argument, remark 15581 is cut into the text before "%s" and the final
  // full stop, and the argument goes between them. A message without "%s" lands whole in `Before`,
  // and the argument is dropped.
  const auto [Before, After] = Message.split("%s");
  const std::string Id = Twine(RemarkId).str();
  OptimizationRemarkMissed Remark(PassName, Id, &F);
  Remark << "remark #" << Id << ": " << Before;
  if (Message.contains("%s"))
    Remark << Argument << After;
  Context.diagnose(Remark);
}
