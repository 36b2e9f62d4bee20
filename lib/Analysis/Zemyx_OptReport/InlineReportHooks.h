//===- InlineReportHooks.h - The inline report seen from below --*- C++ -*-===//
//
// The module report emitter prints a function's inline report when the inline
// report's level has bit 0x40000 set, and the directive utilities tell both
// inline reports (the object form and the metadata form) of the calls they
// create and replace. The inline report lives in a layer above this one: it
// registers its functions here when its library is loaded. Without it every
// level is 0, nothing is printed and every notification does nothing.
//
//===----------------------------------------------------------------------===//

#ifndef ZEMYX_OPTREPORT_INLINEREPORTHOOKS_H
#define ZEMYX_OPTREPORT_INLINEREPORTHOOKS_H

namespace llvm {

class CallBase;
class Function;
class MDNode;
class Module;
class raw_ostream;

struct InlineReportHooks {
  /// The functions a registering layer provides; none may be null.
  struct Table {
    unsigned (*GetInlineReportLevel)();
    unsigned (*GetMDInlineReportLevel)();
    void (*PrintFunction)(Function &F, raw_ostream &OS, unsigned Level);
    void (*PrintFunctionInlineReportFromMetadata)(Module &M, MDNode *Report, raw_ostream &OS);
    void (*ReplaceCallBaseWithCallBase)(CallBase *Old, CallBase *New);
    void (*AddCallSite)(CallBase *Call);
    void (*DoOutlining)(Function &F, Function &Outlined, CallBase &Call);
  };
  /// `T` must outlive every later call; registering again replaces it.
  static void registerTable(const Table *T);

  /// The level of the calling thread's inline report.
  static unsigned getInlineReportLevel();
  /// The level of the calling thread's metadata-form inline report.
  static unsigned getMDInlineReportLevel();
  static void printFunction(Function &F, raw_ostream &OS, unsigned Level);
  static void printFunctionInlineReportFromMetadata(Module &M, MDNode *Report, raw_ostream &OS);
  /// `New` takes the place of `Old` in both reports; the recorded inlining
  /// reason is kept.
  static void replaceCallBaseWithCallBase(CallBase *Old, CallBase *New);
  /// `Call` is a call site both reports should track.
  static void addCallSite(CallBase *Call);
  /// Code of `F` moved into the new function `Outlined`, which `Call` in F
  /// now calls.
  static void doOutlining(Function &F, Function &Outlined, CallBase &Call);
};

} // namespace llvm

#endif // ZEMYX_OPTREPORT_INLINEREPORTHOOKS_H
