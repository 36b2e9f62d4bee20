//===- KernelPassStandIns.cpp - Kernel passes not built yet ---------------===//

#include "KernelPassStandIns.h"

using namespace llvm;

#define MODULE_ANALYSIS_STAND_IN(CLASS, NAME) AnalysisKey CLASS##StandIn::Key;
#include "KernelPassStandIns.def"
