//===- WholeProgramAnalysis.h - Is the module the whole program? -*- C++ -*-===//
//
// Several interprocedural transformations are legal only when everything
// that can run is in the module, reached from a known program entry. The
// module analysis "wholeprogram" decides that once per module and answers a
// few questions about the target that hold for every function of it.
//
//===----------------------------------------------------------------------===//

#ifndef ZEMYX_IPO_ANALYSES_WHOLEPROGRAMANALYSIS_H
#define ZEMYX_IPO_ANALYSES_WHOLEPROGRAMANALYSIS_H

#include "TargetSettings.h"
#include "WholeProgramUtils.h"

#include "llvm/ADT/SetVector.h"
#include "llvm/ADT/SmallPtrSet.h"
#include "llvm/IR/PassManager.h"

#include <functional>
#include <memory>

namespace llvm {

class Function;
class GlobalAlias;
class GlobalVariable;
class TargetLibraryInfo;
class Value;

namespace llvm_zemyx_wp_analysis {
/// The value of "whole-program-assume".
extern bool AssumeWholeProgram;
} // namespace llvm_zemyx_wp_analysis

class WholeProgramInfo {
public:
  using TLIGetter = std::function<const TargetLibraryInfo &(Function &)>;
  using SettingsGetter = std::function<const TargetSettings &(Function &)>;

  WholeProgramInfo(Module &M, TLIGetter GetTLI, SettingsGetter GetSettings,
                   WholeProgramUtils WPUtils);
  WholeProgramInfo(WholeProgramInfo &&Other);
  WholeProgramInfo &operator=(WholeProgramInfo &&) = delete;
  ~WholeProgramInfo();

  /// Runs the whole-program decision, then the advanced-optimisation and
  /// library-support scans. Called once.
  void analyzeModule();

  /// The main answer, or true with "whole-program-assume".
  bool isWholeProgramSafe() const;
  /// The link read the whole program, or "whole-program-assume-read".
  bool isWholeProgramRead() const;
  bool isLibVHQAllowedEverywhere() const { return LibVHQAllowedEverywhere; }
  /// Every function definition enables advanced-optimisation level `Level`.
  bool isAdvancedOptEnabled(unsigned Level) const {
    return Level < TargetSettings::NumAdvancedOptLevels && AdvancedOptEnabled[Level];
  }
  bool isAllResolved() const { return AllResolved; }
  bool isMainEntryFound() const { return MainEntryFound; }
  /// The first entry-point name, in the utilities' order, that names a
  /// function of the module; null when none does.
  Function *getMainFunction() const;

  /// The resolved functions that are still in the module.
  const SetVector<Function *> &resolvedFunctions() const { return ResolvedFunctions; }

  /// Passes below the module read the result through the outer proxy, whose
  /// contract is that they cannot invalidate it. It follows the module
  /// instead: a function, alias or global it names that is deleted leaves its
  /// sets, which a deletion never makes unsafe. The result goes when the
  /// pipeline abandons it by name, or when a pass replaced all uses of
  /// something it names (the callers it resolved now reach a value it never
  /// checked) and does not preserve it.
  bool invalidate(Module &M, const PreservedAnalyses &PA,
                  ModuleAnalysisManager::Invalidator &Inv);

private:
  class NamedValues;

  bool wholeProgramAllExternsAreIntrins();
  bool analyzeAndResolveFunctions();
  bool analyzeAndResolveAliases();
  bool resolveFrom(Function *F);
  bool isValidFunction(Function *F);
  bool isValidAlias(GlobalAlias *A, GlobalAlias *Root);
  bool hasMeaningfulUse(const Value *V, SmallPtrSetImpl<const Value *> &Seen) const;
  void computeIsAdvancedOptEnabled();
  void computeIsLibVHQAllowedEverywhere();

  bool WholeProgramSafe = false;
  bool AllResolved = false;
  bool NoVisibleDefinition = true;
  bool MainEntryFound = false;
  bool AdvancedOptEnabled[TargetSettings::NumAdvancedOptLevels] = {true, true, true, true, true};
  bool LibVHQAllowedEverywhere = true;
  SetVector<Function *> ResolvedFunctions;
  SetVector<GlobalAlias *> ValidAliases;
  SetVector<GlobalVariable *> SpecialGlobals;

  /// Handles on the members of the three sets, made once the scans are done.
  std::unique_ptr<NamedValues> Named;
  Module *M;
  TLIGetter GetTLI;
  SettingsGetter GetSettings;
  WholeProgramUtils WPUtils;
};

/// "wholeprogram": builds a WholeProgramInfo with the utilities it was
/// registered with (by default, those of a kernel build).
class WholeProgramAnalysis : public AnalysisInfoMixin<WholeProgramAnalysis> {
public:
  using Result = WholeProgramInfo;

  explicit WholeProgramAnalysis(WholeProgramUtils WPUtils = WholeProgramUtils())
      : WPUtils(std::move(WPUtils)) {}

  Result run(Module &M, ModuleAnalysisManager &MAM);

private:
  friend AnalysisInfoMixin<WholeProgramAnalysis>;
  static AnalysisKey Key;
  WholeProgramUtils WPUtils;
};

} // namespace llvm

#endif // ZEMYX_IPO_ANALYSES_WHOLEPROGRAMANALYSIS_H
