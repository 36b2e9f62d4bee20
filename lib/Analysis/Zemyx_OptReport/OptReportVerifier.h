//===- OptReportVerifier.h - Verifying modules that hold reports -*- C++ -*-===//
//
// LLVM's verifier accepts debug locations only in metadata reached from !dbg
// and !llvm.loop attachments and from named metadata. A function's report (or
// a directive call's) is a "zemyx.optreport" attachment, and once it holds the
// report of a loop it holds that loop's location: the plain verifier calls
// such a module broken. Code that verifies modules which may carry reports
// verifies them through this function.
//
//===----------------------------------------------------------------------===//

#ifndef ZEMYX_OPTREPORT_OPTREPORTVERIFIER_H
#define ZEMYX_OPTREPORT_OPTREPORTVERIFIER_H

namespace llvm {

class Module;
class raw_ostream;

/// `verifyModule(M, OS)`, with report attachments checked as named metadata
/// is: debug locations allowed. Returns true when the module is broken. `M`
/// is the same afterwards.
bool verifyModuleWithOptReports(Module &M, raw_ostream *OS = nullptr);

} // namespace llvm

#endif // ZEMYX_OPTREPORT_OPTREPORTVERIFIER_H
