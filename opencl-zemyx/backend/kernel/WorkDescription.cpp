#include "kernel/WorkDescription.h"

#include "UniformKernelArgs.h"
#include "kernel/KernelProperties.h"

#include <algorithm>
#include <cmath>
#include <cstdint>
#include <numeric>

namespace Zemyx::OpenCL::DeviceBackend {

namespace {

// floor(sqrt(value)), the root taken in single precision.
size_t floorSqrtSingle(size_t value) {
  return static_cast<size_t>(std::floor(std::sqrt(static_cast<float>(value))));
}

void setLocal(UniformKernelArgs* args, size_t dim, size_t size) {
  args->LocalSize_[0][dim] = size;
  args->LocalSize_[1][dim] = size;
}

// Several user work-groups run as one: grow the given local size in the
// vectorised dimension to the multiple that does most work-items per loop
// iteration, without exceeding the vector width, the per-thread share of the
// range or the largest work-group.
void uniteWorkGroups(const KernelProperties& props, UniformKernelArgs* args, size_t threads,
                     size_t cap) {
  const size_t v = std::min<size_t>(props.GetVectorizedDimention(), 2);
  const size_t g = args->GlobalSize_[v];
  const size_t l = args->LocalSize_[0][v];
  if (l == 0 || g % l != 0)
    return;
  const size_t f = std::max<size_t>(props.GetMinGroupSizeFactorial(), 1);
  size_t lf = 0;
  if (__builtin_mul_overflow(l, f, &lf))
    lf = SIZE_MAX;
  const size_t limit = std::min(lf, std::min(g / threads, cap));

  size_t result = l;
  if (l < limit) {
    size_t bestScore = 0;
    bool first = true;
    for (size_t x = l; x < limit; x += l) {
      if (g % x != 0)
        continue;
      const size_t cost = x / f + x % f; // vector plus scalar-remainder iterations
      const size_t score = x / cost;
      if (first || score > bestScore) {
        bestScore = score;
        result = x;
        first = false;
      }
    }
  }
  setLocal(args, v, result);
}

// Groups of the required number of sub-groups along the vectorised
// dimension, of the size the kernel answers for that count: false when the
// kernel requires none, or when such a group does not fit its largest group
// or the range (nothing is written then).
bool requiredSubGroups(const KernelProperties& props, UniformKernelArgs* args, size_t dims,
                       size_t v) {
  size_t items = 0;
  props.GetLocalSizeForSubGroupCount(props.GetRequiredNumSubGroups(), props.GetDeviceMaxWGSize(),
                                     props.GetMaxPrivateMemorySize(), &items, 1);
  if (items == 0)
    return false;
  const size_t global = args->GlobalSize_[v];
  if (global < items || (global % items != 0 && !props.IsNonUniformWGSizeSupported()))
    return false;
  for (size_t i = 0; i < dims; ++i)
    setLocal(args, i, i == v ? items : 1);
  // A range the groups do not divide ends in a smaller group.
  if (global % items != 0)
    args->LocalSize_[1][v] = global % items;
  return true;
}

// The whole range as one group of the kernel that still runs its vector
// code (see CreateWorkDescription's `inTurn`).
bool wholeRangeFitsOneGroup(const KernelProperties& props, const UniformKernelArgs& args,
                            size_t dims, size_t cap) {
  if (props.HasGlobalSyncOperation() || props.HasRootGroupBarrier() ||
      props.GetRequiredWorkGroupSize() || props.GetHintWGSize()[0] != 0)
    return false;
  const size_t width = std::max<size_t>(props.GetMinGroupSizeFactorial(), 1);
  size_t items = 1;
  for (size_t d = 0; d < dims; ++d) {
    const size_t global = args.GlobalSize_[d];
    if (global == 0 || global > cap / items || (global != 1 && global % width != 0))
      return false;
    items *= global;
  }
  return true;
}

} // namespace

void CreateWorkDescription(const KernelProperties& props, UniformKernelArgs* args,
                           size_t threads, bool inTurn) {
  const size_t dims = std::min<size_t>(args->WorkDim, 3);
  // The API layer rejects zero threads and a zero concurrency before a run;
  // they count as one here so that nothing divides by zero.
  threads = std::max<size_t>(threads, 1);
  // At least one work-item, whatever the properties say.
  const size_t cap = std::max<size_t>(
      props.GetMaxWorkGroupSize(props.GetDeviceMaxWGSize(), props.GetMaxPrivateMemorySize()), 1);

  bool localGiven = false;
  for (size_t i = 0; i < dims; ++i)
    localGiven |= args->LocalSize_[0][i] != 0;
  if (localGiven) {
    if (props.CanUniteWG())
      uniteWorkGroups(props, args, threads, cap);
    return;
  }

  const size_t v = std::min<size_t>(props.GetVectorizedDimention(), 2);
  if (v < dims && requiredSubGroups(props, args, dims, v))
    return;
  if (inTurn && wholeRangeFitsOneGroup(props, *args, dims, cap)) {
    for (size_t i = 0; i < dims; ++i)
      setLocal(args, i, args->GlobalSize_[i]);
    return;
  }

  const size_t f = props.GetMinGroupSizeFactorial();
  const size_t concurrency =
      std::max<size_t>(static_cast<uint32_t>(args->DeviceConcurrency), 1);

  size_t otherItems = 1; // I: work-items outside the vectorised dimension
  for (size_t i = 0; i < dims; ++i)
    if (i != v)
      otherItems *= args->GlobalSize_[i];
  const size_t vectorItems = args->GlobalSize_[v]; // J
  const size_t items = otherItems * vectorItems;   // x
  const size_t maxVector = std::min(cap, vectorItems); // K

  // Work in units of the vector width when the vectorised dimension allows it.
  const unsigned shift = f ? static_cast<unsigned>(__builtin_ctzll(f)) : 0; // s
  unsigned unitShift = 0;                                                  // q0
  size_t units = vectorItems;                                              // J'
  size_t maxUnits = maxVector;                                             // K'
  if (f != 0 && static_cast<uint32_t>(vectorItems) % f == 0 && maxVector >= f) {
    units = vectorItems >> shift;
    maxUnits = maxVector >> shift;
    unitShift = shift;
  }
  const size_t lanes = concurrency << shift; // U: workers times vector width

  size_t target; // V
  if (lanes < items) {
    const size_t perLane = items / lanes;
    if (props.HasGlobalSyncOperation())
      target = std::min(perLane, maxUnits);
    else
      target = std::min(floorSqrtSingle(perLane) << (shift - unitShift), maxUnits);
  } else {
    const size_t others = std::max<size_t>(otherItems, 1);
    target = std::max<size_t>(maxUnits / ((concurrency + others - 1) / others), 1);
  }

  const size_t* hint = props.GetHintWGSize();
  if (hint[0] != 0) {
    for (size_t i = 0; i < dims; ++i)
      setLocal(args, i, std::gcd(args->GlobalSize_[i], hint[i]));
    return;
  }

  if (threads == 1 && items <= target) {
    for (size_t i = 0; i < dims; ++i)
      setLocal(args, i, args->GlobalSize_[i]);
    return;
  }

  for (size_t i = 0; i < dims; ++i)
    if (i != v)
      setLocal(args, i, 1);

  // The largest divisor of the units not above the target.
  size_t chosen = target;
  if (target >= 2) {
    chosen = 1;
    for (uint32_t i = static_cast<uint32_t>(target); i > 1; --i) {
      if (units % i == 0) {
        chosen = i;
        break;
      }
    }
  }
  chosen <<= unitShift;

  // A larger divisor up to sqrt(x) may balance groups against workers better.
  if (lanes < items && chosen != 0) {
    const int32_t imbalance = static_cast<int32_t>(
        static_cast<uint32_t>((items / chosen) << shift) -
        static_cast<uint32_t>(2 * concurrency * chosen));
    if (imbalance > 0) {
      const size_t bound = std::min(floorSqrtSingle(items), maxUnits);
      for (size_t i = target + 1; i <= bound; ++i) {
        if (units % i != 0)
          continue;
        const size_t candidate = i << unitShift;
        const uint32_t a = static_cast<uint32_t>((items / candidate) << shift);
        const uint32_t b = static_cast<uint32_t>(concurrency * candidate);
        const int32_t e = static_cast<int32_t>(b < a ? a - 2 * b : b - 2 * a);
        if (imbalance > e)
          chosen = candidate;
        break;
      }
    }
  }
  setLocal(args, v, chosen);
}

} // namespace Zemyx::OpenCL::DeviceBackend
