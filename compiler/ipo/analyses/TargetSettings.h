//===- TargetSettings.h - Per-build target settings -------------*- C++ -*-===//
//
// The target questions that LLVM's TargetTransformInfo cannot answer: whether
// calls into the compiler's support library may be introduced, which
// advanced-optimisation levels the target enables, and whether the system's
// math library may be used. They are fixed per build; passes read them
// through TargetSettingsAnalysis, which the build registers with its values.
//
//===----------------------------------------------------------------------===//

#ifndef ZEMYX_IPO_ANALYSES_TARGETSETTINGS_H
#define ZEMYX_IPO_ANALYSES_TARGETSETTINGS_H

#include "llvm/IR/PassManager.h"

namespace llvm {

/// One build's answers; everything is off by default.
struct TargetSettings {
  /// Number of advanced-optimisation levels (0 to 4).
  static constexpr unsigned NumAdvancedOptLevels = 5;

  bool LibVHQAllowed = false;
  /// Bit L set: advanced-optimisation level L is enabled.
  unsigned AdvancedOptLevels = 0;
  bool ZemyxLibMAllowed = false;
  bool AdvancedOptim = false;

  bool isLibVHQAllowed() const { return LibVHQAllowed; }
  /// False for a level past the last one.
  bool isAdvancedOptEnabled(unsigned Level) const {
    return Level < NumAdvancedOptLevels && (AdvancedOptLevels >> Level & 1u) != 0;
  }
  bool isZemyxAdvancedOptimEnabled() const { return AdvancedOptim; }
  bool isZemyxLibMAllowed() const { return ZemyxLibMAllowed; }

  /// The settings never change during a build.
  bool invalidate(Module &, const PreservedAnalyses &, ModuleAnalysisManager::Invalidator &) {
    return false;
  }
};

/// Hands out the settings it was registered with.
class TargetSettingsAnalysis : public AnalysisInfoMixin<TargetSettingsAnalysis> {
public:
  using Result = TargetSettings;

  explicit TargetSettingsAnalysis(TargetSettings Settings = TargetSettings())
      : Settings(Settings) {}

  Result run(Module &, ModuleAnalysisManager &) { return Settings; }

private:
  friend AnalysisInfoMixin<TargetSettingsAnalysis>;
  static AnalysisKey Key;
  TargetSettings Settings;
};

} // namespace llvm

#endif // ZEMYX_IPO_ANALYSES_TARGETSETTINGS_H
