//===- OptReportBuilder.h - Writing remarks to compiler objects -*- C++ -*-===//
//
// Passes write reports through an `OptReportThunk`, which binds one compiler
// object to the pass's `OptReportBuilder`:
//
//   OptReportBuilder ORBuilder(F.getContext(), OptReportPhase::Vec);
//   ORBuilder(L, LI).addRemark(OptReportVerbosity::Low,
//                              OptRemarkID::Remark15300);
//
// The thunk asks verbosity and phase before it builds anything, and creates
// the object's report on first use. What differs between kinds of object is
// the business of `OptReportTraits<T>`, one specialisation per owner type;
// this file holds those of Module, Function and Loop. A specialisation
// provides:
//
//   using ObjectHandleTy = ...;   // what the thunk binds (a reference or a
//                                 // pair of references), brace-initialised
//                                 // from the arguments of the builder's
//                                 // operator()
//   static OptReport getOptReport(const ObjectHandleTy &);
//   static void setOptReport(const ObjectHandleTy &, OptReport);
//   static void eraseOptReport(const ObjectHandleTy &);
//   static DILocation *getDebugLoc(const ObjectHandleTy &);       // or null
//   static std::optional<StringRef> getOptReportTitle(const ObjectHandleTy &);
//   static std::optional<StringRef> getOptReportName(const ObjectHandleTy &);
//   static OptReport getOrCreateParentOptReport(const ObjectHandleTy &,
//                                               const OptReportBuilder &);
//   static OptReport getOrCreatePrevOptReport(const ObjectHandleTy &,
//                                             const OptReportBuilder &);
//   static void traverseChildNodesBackward(
//       const ObjectHandleTy &, function_ref<void(const ObjectHandleTy &)>);
//
//===----------------------------------------------------------------------===//

#ifndef ZEMYX_OPTREPORT_OPTREPORTBUILDER_H
#define ZEMYX_OPTREPORT_OPTREPORTBUILDER_H

#include "OptReport.h"
#include "OptReportOptions.h"

#include "llvm/ADT/STLFunctionalExtras.h"

#include <cassert>
#include <optional>
#include <type_traits>
#include <utility>

namespace llvm {

class Function;
class Loop;
class LoopInfo;
class Module;

template <typename T> struct OptReportTraits;
template <typename T> class OptReportThunk;

/// The context a pass writes reports in and the phase it reports for.
class OptReportBuilder {
public:
  OptReportBuilder() = default;
  OptReportBuilder(LLVMContext &Context, OptReportPhase Phase)
      : Context(&Context), Phase(Phase) {}

  LLVMContext &getContext() const {
    assert(Context && "the builder was never set up");
    return *Context;
  }
  OptReportPhase getPhase() const { return Phase; }
  /// True when remarks at `Level` are kept: the verbosity reaches it and the
  /// builder's phase was asked for.
  bool isOptReportOn(OptReportVerbosity::Level Level = OptReportVerbosity::Low) const {
    return OptReportOptions::getVerbosity() >= Level && OptReportOptions::isOptReportOn(Phase);
  }

  /// The thunk of `Object`; `Rest` completes the handle (the `LoopInfo` of a
  /// loop).
  template <typename T, typename... RestTs>
  OptReportThunk<T> operator()(T &Object, RestTs &...Rest) const;

private:
  LLVMContext *Context = nullptr;
  OptReportPhase Phase = OptReportPhase::All;
};

template <typename T> class OptReportThunk {
  using Traits = OptReportTraits<T>;

public:
  using ObjectHandleTy = typename Traits::ObjectHandleTy;

  OptReportThunk(ObjectHandleTy Handle, const OptReportBuilder &Builder)
      : Handle(Handle), Builder(Builder) {}

  /// The object's report, created (with the trait's location, title and, in
  /// the tree form, name) when it has none.
  OptReport getOrCreateOptReport() const {
    if (OptReport R = Traits::getOptReport(Handle))
      return R;
    OptReport R = OptReport::createEmptyOptReport(Builder.getContext());
    if (DILocation *Location = Traits::getDebugLoc(Handle))
      R.setDebugLoc(Location);
    if (std::optional<StringRef> Title = Traits::getOptReportTitle(Handle))
      R.setTitle(*Title);
    if (OptReportOptions::shouldUseMetadataTree())
      R.setName(Traits::getOptReportName(Handle));
    Traits::setOptReport(Handle, R);
    return R;
  }

  OptReportThunk &addRemark(OptReportVerbosity::Level Level, OptRemark R) {
    if (Builder.isOptReportOn(Level))
      getOrCreateOptReport().addRemark(R);
    return *this;
  }

  /// Builds the remark only when it is kept.
  template <typename... ArgTs>
  OptReportThunk &addRemark(OptReportVerbosity::Level Level, OptRemarkID ID,
                            const ArgTs &...Args) {
    if (Builder.isOptReportOn(Level))
      getOrCreateOptReport().addRemark(OptRemark::get(Builder.getContext(), ID, Args...));
    return *this;
  }

  /// Origins are kept whenever the report is on, whatever the phase.
  template <typename... ArgTs> OptReportThunk &addOrigin(OptRemarkID ID, const ArgTs &...Args) {
    if (isReportOn())
      getOrCreateOptReport().addOrigin(OptRemark::get(Builder.getContext(), ID, Args...));
    return *this;
  }

  OptReportThunk &addChild(OptReport C) {
    if (isReportOn())
      getOrCreateOptReport().addChild(C);
    return *this;
  }

  OptReportThunk &addSibling(OptReport S) {
    if (isReportOn())
      getOrCreateOptReport().addSibling(S);
    return *this;
  }

  /// Hands the siblings linked after this object's report to `Other`'s
  /// report.
  OptReportThunk &moveSiblingsTo(ObjectHandleTy Other) {
    if (!isReportOn())
      return *this;
    OptReport R = Traits::getOptReport(Handle);
    if (!R)
      return *this;
    if (OptReport S = R.nextSibling()) {
      OptReportThunk(Other, Builder).addSibling(S);
      R.eraseSiblings();
    }
    return *this;
  }

  /// `Other` takes this object's report (created when needed); this object
  /// is left without one.
  template <typename U>
  OptReportThunk &moveOptReportTo(typename OptReportTraits<U>::ObjectHandleTy Other) {
    if (!isReportOn())
      return *this;
    OptReport R = getOrCreateOptReport();
    Traits::eraseOptReport(Handle);
    OptReportTraits<U>::setOptReport(Other, R);
    return *this;
  }

  /// Adds a copy of each of this object's (linked) children to `Other`.
  OptReportThunk &copyChildrenTo(ObjectHandleTy Other) {
    if (!isReportOn())
      return *this;
    OptReport R = Traits::getOptReport(Handle);
    if (!R)
      return *this;
    OptReportThunk Target(Other, Builder);
    for (OptReport C = R.firstChild(); C; C = C.nextSibling())
      Target.addChild(C.copy());
    return *this;
  }

  /// For an object about to disappear: its report (and first those of its
  /// children) is linked after the report of the object before it, or under
  /// the report of the object enclosing it, and detached from the object.
  void preserveLostOptReport() {
    if (!isReportOn())
      return;
    Traits::traverseChildNodesBackward(Handle, [this](const ObjectHandleTy &Child) {
      OptReportThunk(Child, Builder).preserveLostOptReport();
    });
    OptReport R = getOrCreateOptReport();
    if (OptReport Prev = Traits::getOrCreatePrevOptReport(Handle, Builder))
      Prev.addSibling(R);
    else if (OptReport Parent = Traits::getOrCreateParentOptReport(Handle, Builder))
      Parent.addChild(R);
    Traits::eraseOptReport(Handle);
  }

private:
  static bool isReportOn() {
    return OptReportOptions::getVerbosity() != OptReportVerbosity::None;
  }

  ObjectHandleTy Handle;
  const OptReportBuilder &Builder;
};

template <typename T, typename... RestTs>
OptReportThunk<T> OptReportBuilder::operator()(T &Object, RestTs &...Rest) const {
  using HandleTy = typename OptReportTraits<T>::ObjectHandleTy;
  if constexpr (std::is_reference_v<HandleTy>)
    return OptReportThunk<T>(Object, Rest..., *this);
  else
    return OptReportThunk<T>(HandleTy{Object, Rest...}, *this);
}

/// The module report: operand 0 of the named metadata
/// "zemyx.module.optreport", titled "MODULE REPORT".
template <> struct OptReportTraits<Module> {
  using ObjectHandleTy = Module &;
  static OptReport getOptReport(const Module &M);
  static void setOptReport(Module &M, OptReport R);
  static void eraseOptReport(Module &M);
  static DILocation *getDebugLoc(const Module &) { return nullptr; }
  static std::optional<StringRef> getOptReportTitle(const Module &) { return "MODULE REPORT"; }
  static std::optional<StringRef> getOptReportName(const Module &M);
  static OptReport getOrCreateParentOptReport(const Module &, const OptReportBuilder &) {
    return nullptr;
  }
  static OptReport getOrCreatePrevOptReport(const Module &, const OptReportBuilder &) {
    return nullptr;
  }
  static void traverseChildNodesBackward(Module &, function_ref<void(Module &)>) {}
};

/// A function's report: its "zemyx.optreport" attachment, titled
/// "FUNCTION REPORT".
template <> struct OptReportTraits<Function> {
  using ObjectHandleTy = Function &;
  static OptReport getOptReport(const Function &F);
  static void setOptReport(Function &F, OptReport R);
  static void eraseOptReport(Function &F);
  static DILocation *getDebugLoc(const Function &) { return nullptr; }
  static std::optional<StringRef> getOptReportTitle(const Function &) {
    return "FUNCTION REPORT";
  }
  static std::optional<StringRef> getOptReportName(const Function &F);
  static OptReport getOrCreateParentOptReport(const Function &, const OptReportBuilder &) {
    return nullptr;
  }
  static OptReport getOrCreatePrevOptReport(const Function &, const OptReportBuilder &) {
    return nullptr;
  }
  static void traverseChildNodesBackward(Function &, function_ref<void(Function &)>) {}
};

/// A loop's report: an operand of its loop ID, at the start of the loop's
/// location range. Its parent is the enclosing loop's report, else the
/// function's; the report before it is that of the loop before it among its
/// parent's sub-loops or among the top-level loops.
template <> struct OptReportTraits<Loop> {
  using ObjectHandleTy = std::pair<Loop &, LoopInfo &>;
  static OptReport getOptReport(const ObjectHandleTy &Handle);
  static void setOptReport(const ObjectHandleTy &Handle, OptReport R);
  /// Removes the loop ID when nothing but the report was in it.
  static void eraseOptReport(const ObjectHandleTy &Handle);
  static DILocation *getDebugLoc(const ObjectHandleTy &Handle);
  static std::optional<StringRef> getOptReportTitle(const ObjectHandleTy &) {
    return std::nullopt;
  }
  static std::optional<StringRef> getOptReportName(const ObjectHandleTy &) {
    return std::nullopt;
  }
  static OptReport getOrCreateParentOptReport(const ObjectHandleTy &Handle,
                                              const OptReportBuilder &Builder);
  static OptReport getOrCreatePrevOptReport(const ObjectHandleTy &Handle,
                                            const OptReportBuilder &Builder);
  static void traverseChildNodesBackward(const ObjectHandleTy &Handle,
                                         function_ref<void(const ObjectHandleTy &)> Visit);
};

} // namespace llvm

#endif // ZEMYX_OPTREPORT_OPTREPORTBUILDER_H
