//===- CanonExprUtils.h - Factory and algebra of CanonExprs -----*- C++ -*-===//
//
// The factory that owns every CanonExpr of one function's HIR, and the home
// of the operations between two expressions: addition and subtraction with
// their legality rules, substitution of an IV or a blob, equality, the sort
// order and constant distances. Destroying the factory frees every
// expression it still owns.
//
// "Relaxed" operations accept operands whose types the operation unifies:
// two plain expressions (no blob, denominator 1, no IV blob factor) of any
// types, or a constant that fits both sides.
//
//===----------------------------------------------------------------------===//

#ifndef ZEMYX_LOOPOPT_CANONEXPRUTILS_H
#define ZEMYX_LOOPOPT_CANONEXPRUTILS_H

#include "BlobUtils.h"
#include "CanonExpr.h"

#include "llvm/ADT/APInt.h"
#include "llvm/ADT/DenseSet.h"

#include <cstdint>

namespace llvm {

class DataLayout;
class LLVMContext;
class Type;
class Value;

namespace loopopt {

class HIRFramework;

class CanonExprUtils {
public:
  explicit CanonExprUtils(HIRFramework &HIRF);
  CanonExprUtils(const CanonExprUtils &) = delete;
  CanonExprUtils &operator=(const CanonExprUtils &) = delete;
  ~CanonExprUtils();

  BlobUtils &getBlobUtils() { return BU; }
  const DataLayout &getDataLayout() const;
  LLVMContext &getContext() const;
  uint64_t getTypeSizeInBits(Type *Ty) const;
  uint64_t getTypeSizeInBytes(Type *Ty) const;
  uint64_t getTypeStoreSizeInBytes(Type *Ty) const;

  // Creation and destruction.
  CanonExpr *createCanonExpr(Type *Ty, unsigned DefinedAtLevel = 0, int64_t Const = 0,
                             int64_t Denominator = 1, bool IsSignedDiv = false);
  CanonExpr *createExtCanonExpr(Type *Src, Type *Dest, bool IsSExt,
                                unsigned DefinedAtLevel = 0, int64_t Const = 0,
                                int64_t Denominator = 1, bool IsSignedDiv = false);
  /// A constant: the value sign-extended to 64 bits (its low 64 bits when
  /// wider).
  CanonExpr *createCanonExpr(Type *Ty, const APInt &Value);
  CanonExpr *createStandAloneBlobCanonExpr(unsigned BlobIndex, unsigned DefinedAtLevel);
  /// The blob of `V` under `Symbase`, non-linear.
  CanonExpr *createSelfBlobCanonExpr(Value *V, unsigned Symbase);
  /// The blob of the constant `V` under symbase 1, at level 0.
  CanonExpr *createConstStandAloneBlobCanonExpr(Value *V);
  CanonExpr *clone(const CanonExpr *CE) { return CE->clone(); }
  void destroy(CanonExpr *CE);
  /// Number of live expressions.
  size_t getNumCanonExprs() const { return Live.size(); }

  // Arithmetic between two expressions.
  static bool canAdd(const CanonExpr *A, const CanonExpr *B, bool Relaxed = false);
  static bool add(CanonExpr *A, const CanonExpr *B, bool Relaxed = false);
  static void addImpl(CanonExpr *A, const CanonExpr *B, bool Relaxed);
  static CanonExpr *cloneAndAdd(const CanonExpr *A, const CanonExpr *B, bool Relaxed = false);
  static bool canSubtract(const CanonExpr *A, const CanonExpr *B, bool Relaxed = false);
  static bool subtract(CanonExpr *A, const CanonExpr *B, bool Relaxed = false);
  static CanonExpr *cloneAndSubtract(const CanonExpr *A, const CanonExpr *B,
                                     bool Relaxed = false);
  /// Null when the negation cannot be expressed exactly.
  static CanonExpr *cloneAndNegate(const CanonExpr *A);
  static bool isTypeEqual(const CanonExpr *A, const CanonExpr *B, bool Relaxed);
  static bool canMergeConstants(const CanonExpr *A, const CanonExpr *B, bool Relaxed);
  static bool mergeable(const CanonExpr *A, const CanonExpr *B, bool Relaxed);
  static void updateSrcType(CanonExpr *A, const CanonExpr *B, bool Relaxed);

  static bool canReplaceIVByCanonExpr(const CanonExpr *A, unsigned Level, const CanonExpr *R,
                                      bool Relaxed = false);
  static bool replaceIVByCanonExpr(CanonExpr *A, unsigned Level, const CanonExpr *R,
                                   bool IsSExt = false, bool Relaxed = false);
  static bool canReplaceStandAloneBlobByCanonExpr(const CanonExpr *A, unsigned BlobIndex,
                                                  const CanonExpr *R);
  static bool replaceStandAloneBlobByCanonExpr(CanonExpr *A, unsigned BlobIndex,
                                               const CanonExpr *R);

  static int64_t gcd(int64_t A, int64_t B);
  /// 0 when the product overflows.
  static int64_t lcm(int64_t A, int64_t B);

  // Comparison.
  static bool areEqual(const CanonExpr *A, const CanonExpr *B, bool Relaxed = false,
                       bool IgnoreDefinedAtLevel = false);
  /// Strict less-than for sorting.
  static bool compare(const CanonExpr *A, const CanonExpr *B);
  /// Three-way order of types.
  static int compare(Type *T1, Type *T2);
  static bool getConstDistance(const CanonExpr *A, const CanonExpr *B, int64_t *Distance,
                               bool Relaxed = false);
  static bool getConstIterationDistance(const CanonExpr *A, const CanonExpr *B, unsigned Level,
                                        int64_t Step, int64_t *Distance, bool Relaxed = false);

private:
  friend class CanonExpr;
  void registerCanonExpr(CanonExpr *CE) { Live.insert(CE); }

  DenseSet<CanonExpr *> Live;
  BlobUtils BU;
  HIRFramework &HIRF;
};

} // namespace loopopt
} // namespace llvm

#endif
