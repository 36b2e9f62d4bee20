//===- FPValueRange.h - Ranges of floating-point values ---------*- C++ -*-===//
//
// A small abstract domain of floating-point values (empty, undefined, a
// constant or a closed interval, unknown; each with may-be-NaN and
// may-be-infinite flags) and a demand-driven fixed point over it. Phis widen
// towards infinity once their bounds keep moving.
//
//===----------------------------------------------------------------------===//

#ifndef ZEMYX_IPO_ANALYSES_FPVALUERANGE_H
#define ZEMYX_IPO_ANALYSES_FPVALUERANGE_H

#include "llvm/ADT/APFloat.h"
#include "llvm/ADT/ArrayRef.h"
#include "llvm/ADT/DenseMap.h"
#include "llvm/ADT/MapVector.h"
#include "llvm/IR/FMF.h"
#include "llvm/IR/PassManager.h"

#include <cstdint>
#include <optional>

namespace llvm {

class LazyValueInfo;
class raw_ostream;
class Value;

class FPValueRange {
public:
  enum RangeKind : uint32_t { Empty = 0, Undefined = 1, ConstantOrRange = 2, Unknown = 3 };

  static FPValueRange createEmpty(const fltSemantics &Sem);
  static FPValueRange createUndef(bool NaN, bool Inf, const fltSemantics &Sem);
  static FPValueRange createUnknown(bool NaN, bool Inf, const fltSemantics &Sem);
  static FPValueRange createConstant(const APFloat &V, bool NaN, bool Inf);
  /// Unknown; a floating-point operation may be NaN or infinite unless its
  /// fast-math flags say otherwise, any other value neither.
  static FPValueRange createUnknown(const Value *V);
  static FPValueRange createConstantOrConstantRange(const APFloat &Lo, const APFloat &Hi,
                                                    bool NaN, bool Inf);
  static FPValueRange createEmptyOrSpecialConstant(bool NaN, bool Inf, const fltSemantics &Sem);

  RangeKind getKind() const { return Kind; }
  bool isEmpty() const { return Kind == Empty; }
  bool isUndef() const { return Kind == Undefined; }
  bool isUnknown() const { return Kind == Unknown; }
  bool isConstantValue() const;
  bool isConstantRange() const;
  const APFloat &getLower() const { return Lower; }
  const APFloat &getUpper() const { return Upper; }
  bool getMaybeNaN() const { return MaybeNaN; }
  bool getMaybeInfinity() const { return MaybeInfinity; }
  const fltSemantics &getSemantics() const { return Lower.getSemantics(); }

  bool isZero() const;
  bool getMaybeZero() const;
  /// The flag, or an infinite bound, or unknown.
  bool mayBeInfinite() const;
  bool contains(const FPValueRange &Other) const;
  /// Whether every value of the range converts to a signed Bits-bit integer;
  /// no answer for unknown. The flags are not consulted.
  std::optional<bool> isInBitRange(unsigned Bits) const;

  FPValueRange setMaybeNaN(bool Flag) const;
  FPValueRange setMaybeInfinity(bool Flag) const;
  FPValueRange applyFastMathFlags(FastMathFlags FMF) const;

  static FPValueRange merge(const FPValueRange &A, const FPValueRange &B);
  static FPValueRange multiply(const FPValueRange &A, const FPValueRange &B);
  static FPValueRange mod(const FPValueRange &A, const FPValueRange &B);

  /// Same semantics, and both undefined with equal flags or neither
  /// undefined and each containing the other.
  bool isSameAs(const FPValueRange &Other) const;

  void print(raw_ostream &OS) const;

private:
  FPValueRange(RangeKind Kind, const APFloat &Lower, const APFloat &Upper, bool NaN, bool Inf)
      : Kind(Kind), Lower(Lower), Upper(Upper), MaybeNaN(NaN), MaybeInfinity(Inf) {}

  RangeKind Kind;
  APFloat Lower;
  APFloat Upper;
  bool MaybeNaN;
  bool MaybeInfinity;
};

/// The fold of minNum (maxNum) over a non-empty sequence.
APFloat minnumRange(ArrayRef<APFloat> Values);
APFloat maxnumRange(ArrayRef<APFloat> Values);

class FPValueRangeAnalysis {
public:
  /// `LVI` may be null: integer conversions then take the full range of
  /// their operand's width. `UseFastMathFlags` false computes the ranges the
  /// values really have, without what their flags promise.
  FPValueRangeAnalysis(LazyValueInfo *LVI, unsigned MaxIterations,
                       bool UseFastMathFlags = true)
      : LVI(LVI), MaxIterations(MaxIterations), UseFastMathFlags(UseFastMathFlags) {}

  /// The fixed point for V; the unknown range of V when it is not reached
  /// within the iteration bound.
  FPValueRange computeRange(Value *V);

private:
  FPValueRange getOrInsertRange(Value *V);
  FPValueRange processEntry(Value *V);
  FPValueRange widenRanges(Value *V, const FPValueRange &Old, const FPValueRange &New);
  FPValueRange withFlags(const FPValueRange &R, FastMathFlags FMF) const;

  LazyValueInfo *LVI;
  unsigned MaxIterations;
  bool UseFastMathFlags;
  MapVector<Value *, FPValueRange> Ranges;
  DenseMap<Value *, unsigned> WideningCount;
  /// Bounds the recursion of first visits; deeper values enter as unknown
  /// and are refined by the iterations.
  unsigned Depth = 0;
};

/// Whether V always holds an integral value (or NaN or an infinity, which
/// the ranges tell apart): integer conversions, integral constants, and
/// phis, selects, products and remainders of such values.
bool isFPValueIntegral(const Value *V);

/// "print<fp-value-range>": the range of every floating-point instruction
/// and argument of each function, with lazy value information and 12
/// iterations.
class FPValueRangePrinterPass : public PassInfoMixin<FPValueRangePrinterPass> {
public:
  explicit FPValueRangePrinterPass(raw_ostream &OS) : OS(OS) {}
  PreservedAnalyses run(Function &F, FunctionAnalysisManager &FAM);
  static bool isRequired() { return true; }

private:
  raw_ostream &OS;
};

} // namespace llvm

#endif // ZEMYX_IPO_ANALYSES_FPVALUERANGE_H
