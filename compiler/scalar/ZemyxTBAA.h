//===- ZemyxTBAA.h - Access tags compared and composed ----------*- C++ -*-===//
//
// Struct-path TBAA as the front ends write it: an access tag is a node
// (base type, access type, offset); a scalar type node is (name, parent,
// offset 0) or a root (name); a structure type node is (name, field type,
// field offset, ...). "zemyx-tbaa" annotations on address computations are
// access tags of the field the computation selects.
//
//===----------------------------------------------------------------------===//

#ifndef ZEMYX_SCALAR_ZEMYXTBAA_H
#define ZEMYX_SCALAR_ZEMYXTBAA_H

namespace llvm {

class MDNode;

/// Of two access tags, the one that says more: `B` when `A` is null; null
/// when `B` is; `A` when the access `A` describes may be an access to a
/// sub-object of the one `B` describes, with respect to their least common
/// access type; otherwise `B`. Tags of other shapes give `B`.
MDNode *getMostSpecificTBAA(MDNode *A, MDNode *B);

/// The tag of two nested address computations' annotations: `Inner` when
/// `Outer` is null; null when `Inner` is, or when `Outer`'s access type is
/// not `Inner`'s base type; `Inner` itself when `Inner` is a scalar access
/// (base and access type one node) and `Outer`'s base type is not a scalar
/// type node; otherwise (Outer's base, Inner's access, the offsets' sum).
MDNode *mergeZemyxTBAA(MDNode *Outer, MDNode *Inner);

/// `N` is a well-formed scalar type node: a name, a parent that is a root
/// or again a scalar type node (no cycle), and no offset other than 0.
bool isValidScalarTBAANode(const MDNode *N);

/// `Tag` has the access-tag form: at least three operands, base and access
/// type nodes and a constant offset.
bool isTBAAAccessTag(const MDNode *Tag);

} // namespace llvm

#endif // ZEMYX_SCALAR_ZEMYXTBAA_H
