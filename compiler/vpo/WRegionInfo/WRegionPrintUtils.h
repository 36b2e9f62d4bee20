//===- WRegionPrintUtils.h - Value printers of region dumps -----*- C++ -*-===//
//
// One line per value, "Title: value", indented by `Indent` spaces. At
// verbosity 0 a printer leaves out an absent value (null, false, empty,
// below the minimum, the name "UNSPECIFIED"); from 1 on it prints the
// absent value as "UNSPECIFIED" (or "false").
//
//===----------------------------------------------------------------------===//

#ifndef ZEMYX_VPO_WREGIONINFO_WREGIONPRINTUTILS_H
#define ZEMYX_VPO_WREGIONINFO_WREGIONPRINTUTILS_H

#include "llvm/ADT/ArrayRef.h"
#include "llvm/ADT/StringRef.h"

namespace llvm {

class BasicBlock;
class Value;
class formatted_raw_ostream;

namespace vpo {

class WRegionNode;

void printBool(StringRef Title, bool Val, formatted_raw_ostream &OS, int Indent,
               unsigned Verbosity);
/// The block's name at verbosity 0 and 1, the whole block from 2 on.
void printBB(StringRef Title, const BasicBlock *BB, formatted_raw_ostream &OS, int Indent,
             unsigned Verbosity);
void printVal(StringRef Title, const Value *Val, formatted_raw_ostream &OS, int Indent,
              unsigned Verbosity);
/// Nothing for an empty list, whatever the verbosity.
void printValList(StringRef Title, ArrayRef<Value *> Vals, formatted_raw_ostream &OS,
                  int Indent, unsigned Verbosity);
void printInt(StringRef Title, int Val, formatted_raw_ostream &OS, int Indent,
              unsigned Verbosity, int Min = 0);
void printArrayOfUint(StringRef Title, ArrayRef<unsigned> Vals, formatted_raw_ostream &OS,
                      int Indent, unsigned Verbosity);
void printStr(StringRef Title, StringRef Str, formatted_raw_ostream &OS, int Indent,
              unsigned Verbosity);
/// "AFFARRAY( size , array )" of a task; true when it wrote anything.
bool printAffArray(const WRegionNode *W, formatted_raw_ostream &OS, int Depth,
                   unsigned Verbosity);
/// "DEPARRAY( count , array )" of a region with depend clauses; true when
/// it wrote anything.
bool printDepArray(const WRegionNode *W, formatted_raw_ostream &OS, int Depth,
                   unsigned Verbosity);

} // namespace vpo
} // namespace llvm

#endif // ZEMYX_VPO_WREGIONINFO_WREGIONPRINTUTILS_H
