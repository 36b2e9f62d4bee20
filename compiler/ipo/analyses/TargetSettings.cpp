//===- TargetSettings.cpp - Per-build target settings ---------------------===//

#include "TargetSettings.h"

using namespace llvm;

AnalysisKey TargetSettingsAnalysis::Key;
