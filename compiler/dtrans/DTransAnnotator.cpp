//===- DTransAnnotator.cpp - The "dtrans-type" instruction annotation -----===//

#include "DTransAnnotator.h"

#include "DTransMetadataNames.h"

#include "llvm/IR/Constants.h"
#include "llvm/IR/Instruction.h"
#include "llvm/IR/Metadata.h"

using namespace llvm;

std::optional<std::pair<Type *, unsigned>>
dtrans::DTransAnnotator::lookupDTransTypeAnnotation(Instruction &I) {
  MDNode *Annotation = I.getMetadata(dtransOP::DTransTypeAnnotationMDKind);
  if (!Annotation || Annotation->getNumOperands() < 2)
    return std::nullopt;
  auto *Annotated = dyn_cast_or_null<ConstantAsMetadata>(Annotation->getOperand(0).get());
  auto *Level = mdconst::dyn_extract_or_null<ConstantInt>(Annotation->getOperand(1));
  if (!Annotated || !Level)
    return std::nullopt;
  // The reader of the annotation wraps the type in that many pointers: as
  // for type references, more than 64 levels are no type.
  const uint64_t Levels = Level->getValue().zextOrTrunc(32).getZExtValue();
  if (Levels > 64)
    return std::nullopt;
  return std::make_pair(Annotated->getType(), static_cast<unsigned>(Levels));
}
