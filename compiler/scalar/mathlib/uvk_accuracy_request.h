//===- uvk_accuracy_request.h - Building the request record -------*- C++ -*-===//
//
// Shared by the attribute parser and the catalogue search.
//
//===----------------------------------------------------------------------===//

#ifndef ZEMYX_SCALAR_MATHLIB_UVK_ACCURACY_REQUEST_H
#define ZEMYX_SCALAR_MATHLIB_UVK_ACCURACY_REQUEST_H

#include "uvk_accuracy_interface.h"

namespace libuvk_attr {

/// A request of precision kind `precision` that no attribute changed yet.
FunctionDescriptionType initialRequest(int precision);
/// Applies every attribute of the list, in order.
void applyAttributes(FunctionDescriptionType &request, const ZorAttr *attributes);
/// The rules of 32-bit x86 and Windows: no fusa, reference becomes high.
void applyPlatformRules(FunctionDescriptionType &request, llvm::Triple::ArchType arch,
                        llvm::Triple::OSType os);

} // namespace libuvk_attr

#endif // ZEMYX_SCALAR_MATHLIB_UVK_ACCURACY_REQUEST_H
