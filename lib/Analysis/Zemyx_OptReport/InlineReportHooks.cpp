//===- InlineReportHooks.cpp - The inline report seen from below ----------===//

#include "InlineReportHooks.h"

#include <atomic>

using namespace llvm;

namespace {

// Forwards calls from lower layers to whichever table of function pointers was registered last.
// The release store publishes the table, so a thread that sees the pointer through the acquire
// load also sees the entries written before it. Every entry point loads the pointer once and uses
// that copy, so a registration made meanwhile cannot switch tables between the null test and the
// call. The table is kept by pointer, not copied, and its entries are called without a null test.
std::atomic<const InlineReportHooks::Table *> Registered{nullptr};

const InlineReportHooks::Table *table() { return Registered.load(std::memory_order_acquire); }

} // namespace

void InlineReportHooks::registerTable(const Table *T) {
  Registered.store(T, std::memory_order_release);
}

unsigned InlineReportHooks::getInlineReportLevel() {
  const Table *T = table();
  return T ? T->GetInlineReportLevel() : 0;
}

unsigned InlineReportHooks::getMDInlineReportLevel() {
  const Table *T = table();
  return T ? T->GetMDInlineReportLevel() : 0;
}

void InlineReportHooks::printFunction(Function &F, raw_ostream &OS, unsigned Level) {
  if (const Table *T = table())
    T->PrintFunction(F, OS, Level);
}

void InlineReportHooks::printFunctionInlineReportFromMetadata(Module &M, MDNode *Report,
                                                              raw_ostream &OS) {
  if (const Table *T = table())
    T->PrintFunctionInlineReportFromMetadata(M, Report, OS);
}

void InlineReportHooks::replaceCallBaseWithCallBase(CallBase *Old, CallBase *New) {
  if (const Table *T = table())
    T->ReplaceCallBaseWithCallBase(Old, New);
}

void InlineReportHooks::addCallSite(CallBase *Call) {
  if (const Table *T = table())
    T->AddCallSite(Call);
}

void InlineReportHooks::doOutlining(Function &F, Function &Outlined, CallBase &Call) {
  if (const Table *T = table())
    T->DoOutlining(F, Outlined, Call);
}
