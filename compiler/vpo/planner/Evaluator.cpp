//===- Evaluator.cpp - Peel and remainder evaluation ----------------------===//

#include "planner/Evaluator.h"

#include "llvm/Support/CommandLine.h"

namespace llvm {
namespace vpo {

bool EnableNonMaskedVectorizedRemainder = true;

} // namespace vpo
} // namespace llvm

using namespace llvm;

static cl::opt<bool, true> EnableNonMaskedVectorizedRemainderOpt(
    "vplan-enable-non-masked-vectorized-remainder",
    cl::location(vpo::EnableNonMaskedVectorizedRemainder), cl::Hidden,
    cl::desc("Allow the non-masked vector remainder"));
