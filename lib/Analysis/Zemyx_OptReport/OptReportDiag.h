//===- OptReportDiag.h - Remark IDs and their messages ----------*- C++ -*-===//
//
// A remark in a report carries a number and its arguments; the text a reader
// sees comes from the tables of OptReportDiag.def, fixed at build time.
//
//===----------------------------------------------------------------------===//

#ifndef ZEMYX_OPTREPORT_OPTREPORTDIAG_H
#define ZEMYX_OPTREPORT_OPTREPORTDIAG_H

#include "llvm/ADT/StringRef.h"

#include <string>

namespace llvm {

class OptRemark;

/// The remark IDs of the message table: `RemarkN` is remark N. Reports store
/// the number, so a remark of an ID the table lacks can still be read.
enum class OptRemarkID : unsigned {
#define OPT_REPORT_DIAG(ID, FORMAT) Remark##ID = ID,
#include "OptReportDiag.def"
};

/// The IDs of the auxiliary texts (reasons and fragments passed as remark
/// arguments): `AuxN` is text N.
enum class AuxRemarkID : unsigned {
#define OPT_REPORT_AUX_DIAG(ID, TEXT) Aux##ID = ID,
#include "OptReportDiag.def"
};

/// The key of the message table: a 32-bit remark ID.
struct DiagTableKey {
  unsigned ID;
  DiagTableKey(unsigned ID) : ID(ID) {}
  DiagTableKey(OptRemarkID ID) : ID(static_cast<unsigned>(ID)) {}
};

class OptReportDiag {
public:
  /// The message format of `ID`, or null when the table has no such ID.
  static const char *getMsg(DiagTableKey ID);
};

class OptReportAuxDiag {
public:
  /// The auxiliary text of `ID`, or null when the table has no such ID.
  static const char *getMsg(AuxRemarkID ID);
};

/// The message of `R`: its format with the arguments put in, %d taking an
/// integer and any other conversion a text. An unknown ID, a missing argument
/// or one of the wrong kind gives the empty string; extra arguments are
/// ignored.
std::string formatRemarkMessage(OptRemark R);
/// The message of `R` with the format `Format` in place of its ID's.
std::string formatRemarkMessage(StringRef Format, OptRemark R);

} // namespace llvm

#endif // ZEMYX_OPTREPORT_OPTREPORTDIAG_H
