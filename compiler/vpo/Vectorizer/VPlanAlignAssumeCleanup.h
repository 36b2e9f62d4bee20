//===- VPlanAlignAssumeCleanup.h - Drop vector-variant alignment assumptions -*- C++ -*-===//
//
// The SIMD-variant cloner states the alignment of a variant's pointer
// arguments as tagged llvm.assume calls. Once the plan to generate is
// chosen they have done their work on the analyses and are removed from it;
// assumptions the user wrote stay.
//
//===----------------------------------------------------------------------===//

#ifndef ZEMYX_VPO_VECTORIZER_VPLANALIGNASSUMECLEANUP_H
#define ZEMYX_VPO_VECTORIZER_VPLANALIGNASSUMECLEANUP_H

namespace llvm {
namespace vpo {

class VPlanVector;

class VPlanAlignAssumeCleanup {
public:
  explicit VPlanAlignAssumeCleanup(VPlanVector &Plan) : Plan(Plan) {}
  /// Erases every llvm.assume call tagged "zemyx.vecclone.align.assume".
  void transform();

private:
  VPlanVector &Plan;
};

} // namespace vpo
} // namespace llvm

#endif // ZEMYX_VPO_VECTORIZER_VPLANALIGNASSUMECLEANUP_H
