#pragma once

// Writes DTrans type metadata for a module compiled with debug information,
// from its debug types: structure descriptors for the structs whose IR
// elements follow their members, function nodes for the functions whose IR
// parameters follow their subroutine types, type nodes for globals. For
// tests only: our front end writes no such metadata.

namespace llvm {
class Module;
}

namespace DTransTest {

struct AnnotationCounts {
  unsigned Structs = 0;
  unsigned SkippedStructs = 0;
  unsigned Functions = 0;
  unsigned Globals = 0;
};

/// Annotates `module`; what the debug types cannot describe is left
/// without metadata.
AnnotationCounts AnnotateFromDebugTypes(llvm::Module& module);

} // namespace DTransTest
