//===- Zemyx_CloneUtils.h - Recursive-progression clone candidates -*- C++ -*-===//
//
// A recursive function whose integer argument runs through a short, fixed
// progression of values -- start, start + increment, ... up to a bound, or
// cyclically modulo a small period -- can be cloned once per value so that
// every clone sees a constant. This test recognises such functions.
//
//===----------------------------------------------------------------------===//

#ifndef ZEMYX_SCALAR_ZEMYX_CLONEUTILS_H
#define ZEMYX_SCALAR_ZEMYX_CLONEUTILS_H

namespace llvm {

class Argument;
class CallBase;
class Function;
class PassInstrumentationCallbacks;
class Type;
class Value;

/// True if some formal argument of F runs through a recursive progression.
/// The first such argument fills each result whose pointer is not null: its
/// position, the number of values (the period in the cyclic form, 0 there
/// when CheckPeriod is off), the start, the increment, whether it is passed
/// by reference, the integer type of its values, and whether the
/// progression is cyclic.
bool isRecProgressionCloneCandidate(Function &F, bool CheckPeriod, unsigned *ArgPos = nullptr,
                                    unsigned *Count = nullptr, int *Start = nullptr,
                                    int *Inc = nullptr, bool *ByRef = nullptr,
                                    Type **ValueType = nullptr, bool *Cyclic = nullptr);

/// The by-reference form first, then the cyclic form.
bool isRecProgressionCloneArgument(bool CheckPeriod, Argument &A, unsigned &Count, int &Start,
                                   int &Inc, bool &ByRef, Type *&ValueType, bool &Cyclic);

/// Some actual argument of Call is a loop index.
bool hasLoopIndexArg(CallBase &Call);

/// V, looking through one truncation, is a phi of integer constants and
/// additions of a constant to itself, at least one of them an addition.
bool isLoopIndexArg(Value *V);

/// With "no-tail-call-for-rec-pro-clone", tail-call elimination skips the
/// candidate functions, so that their recursion stays visible for cloning.
void registerRecProgressionTailCallSkip(PassInstrumentationCallbacks &PIC);

} // namespace llvm

#endif // ZEMYX_SCALAR_ZEMYX_CLONEUTILS_H
