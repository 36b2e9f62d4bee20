//===- GeneratedMathCatalogue.cpp - The program's math-library catalogue --===//

#include "MathLibraryCatalogue.h"

using namespace libuvk_attr;

namespace {
#include "MathLibraryCatalogue.inc"
} // namespace

const MathLibraryCatalogue &MathLibraryCatalogue::generated() {
  // Built once, on the first call, with thread-safe initialisation; later calls share the object,
  // so the returned reference stays usable until program exit.
  static const MathLibraryCatalogue Catalogue(GeneratedKvlm64, GeneratedKvlm32, GeneratedLibm64,
                                              GeneratedLibm32, GeneratedDescriptions);
  return Catalogue;
}
