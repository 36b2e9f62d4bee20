//===- DTransMetadataNames.h - Names of the DTrans type metadata -*- C++ -*-===//

#ifndef ZEMYX_DTRANS_DTRANSMETADATANAMES_H
#define ZEMYX_DTRANS_DTRANSMETADATANAMES_H

namespace llvm {

class Module;

namespace dtransOP {

/// Named metadata of the module: one structure descriptor per struct.
inline constexpr const char DTransTypesMDName[] = "zemyx.dtrans.types";
/// Metadata kind on globals and instructions: one type reference.
inline constexpr const char DTransTypeMDKind[] = "zemyx_dtrans_type";
/// Metadata kind on functions: the references of the pointer-bearing
/// positions of the signature.
inline constexpr const char DTransFuncTypeMDKind[] = "zemyx.dtrans.func.type";
/// String attribute of a return value or parameter: a 1-based index into
/// the function's reference tuple.
inline constexpr const char DTransFuncIndexAttr[] = "zemyx_dtrans_func_index";
/// Metadata kind on instructions that some transforms create.
inline constexpr const char DTransTypeAnnotationMDKind[] = "dtrans-type";

/// Removes every DTrans name from M: the named node, the metadata kinds on
/// globals, functions and instructions, and the index attributes of
/// functions and calls. For modules from outside, whose metadata is never
/// trusted. True when anything was removed.
bool stripDTransTypeMetadata(Module &M);

} // namespace dtransOP
} // namespace llvm

#endif // ZEMYX_DTRANS_DTRANSMETADATANAMES_H
