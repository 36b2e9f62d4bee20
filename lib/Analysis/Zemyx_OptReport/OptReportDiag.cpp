//===- OptReportDiag.cpp - Remark messages and their formatting -----------===//

#include "OptReportDiag.h"

#include "OptRemark.h"

#include "llvm/IR/Constants.h"
#include "llvm/IR/Metadata.h"

#include <algorithm>
#include <cstdint>
#include <iterator>

using namespace llvm;

namespace {

// One row of a message table. Both tables are constant arrays of these, so a lookup returns a
// pointer to static text that nobody frees.
struct Entry {
  unsigned ID;
  const char *Text;
};

constexpr Entry Diags[] = {
#define OPT_REPORT_DIAG(ID, FORMAT) {ID, FORMAT},
#include "OptReportDiag.def"
};

constexpr Entry AuxDiags[] = {
#define OPT_REPORT_AUX_DIAG(ID, TEXT) {ID, TEXT},
#include "OptReportDiag.def"
};

// Searches for a neighbouring pair whose first ID is not below the second. Equal IDs count as a
// match, so a duplicate stops the build just as a misplaced row does; the binary search in lookUp
// depends on this order.
constexpr bool isStrictlyAscending(const Entry *Begin, const Entry *End) {
  return std::adjacent_find(Begin, End, [](const Entry &A, const Entry &B) {
           return A.ID >= B.ID;
         }) == End;
}
static_assert(isStrictlyAscending(std::begin(Diags), std::end(Diags)),
              "remark IDs must be unique and in ascending order");
static_assert(isStrictlyAscending(std::begin(AuxDiags), std::end(AuxDiags)),
              "auxiliary IDs must be unique and in ascending order");

template <size_t N> const char *lookUp(const Entry (&Table)[N], unsigned ID) {
  const Entry *It = std::lower_bound(std::begin(Table), std::end(Table), ID,
                                     [](const Entry &E, unsigned Key) { return E.ID < Key; });
  // The search stops at the first ID not below the key, so equality must still be checked: with
  // IDs 10 and 20, key 15 lands on 20 and gives null.
  return It != std::end(Table) && It->ID == ID ? It->Text : nullptr;
}

/// An integer argument as %d prints it: sign-extended from its width, then
/// the low 32 bits.
int32_t asSigned32(const APInt &Value) {
  // Taking the low bits directly works for integers of any width: a 64-bit 4294967295 gives -1, as
  // does an 8-bit 255 through the sign extension below.
  if (Value.getBitWidth() >= 32)
    return static_cast<int32_t>(static_cast<uint32_t>(Value.extractBitsAsZExtValue(32, 0)));
  return static_cast<int32_t>(Value.getSExtValue());
}

} // namespace

const char *OptReportDiag::getMsg(DiagTableKey ID) { return lookUp(Diags, ID.ID); }

const char *OptReportAuxDiag::getMsg(AuxRemarkID ID) {
  return lookUp(AuxDiags, static_cast<unsigned>(ID));
}

std::string llvm::formatRemarkMessage(OptRemark R) {
  const char *Format = OptReportDiag::getMsg(R.getRemarkID());
  return Format ? formatRemarkMessage(Format, R) : "";
}

std::string llvm::formatRemarkMessage(StringRef Format, OptRemark R) {
  std::string Message;
  unsigned NextArgument = 1;
  for (size_t I = 0, E = Format.size(); I < E; ++I) {
    if (Format[I] != '%') {
      Message += Format[I];
      continue;
    }
    const char Conversion = I + 1 < E ? Format[I + 1] : '\0';
    // Handled before the argument check because %% consumes no argument.
    if (Conversion == '%') {
      Message += '%';
      ++I;
      continue;
    }
    // Returning here discards the text built so far, so a caller never gets a half-filled message.
    if (NextArgument >= R.getNumOperands())
      return "";
    const Metadata *Argument = R.getOperand(NextArgument++).get();
    if (Conversion == 'd') {
      const auto *Integer = mdconst::dyn_extract_or_null<ConstantInt>(Argument);
      if (!Integer)
        return "";
      Message += std::to_string(asSigned32(Integer->getValue()));
    } else {
      const auto *Text = dyn_cast_or_null<MDString>(Argument);
      if (!Text)
        return "";
      Message += Text->getString();
    }
    // Steps onto the conversion character; the loop's own increment then moves past it.
    ++I;
  }
  return Message;
}
