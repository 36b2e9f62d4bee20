//===- WorkGroupGeometry.h - ND-ranges and their work-items, host side -*- C++ -*-===//
//
// The ND-ranges the JIT tests run kernels with, and the ids every work-item
// of a range has, computed on the host for the reference results.
//
//===----------------------------------------------------------------------===//

#ifndef ZEMYX_TESTS_KERNEL_TRANSFORMS_WORKGROUPGEOMETRY_H
#define ZEMYX_TESTS_KERNEL_TRANSFORMS_WORKGROUPGEOMETRY_H

#include <algorithm>
#include <array>
#include <cstdint>
#include <functional>
#include <string>
#include <vector>

namespace geometry {

using Dims = std::array<uint64_t, 3>;

/// One ND-range: work dimensions, global and local sizes, global offset.
/// Unused dimensions have size 1 and offset 0.
struct NDRange {
  unsigned WorkDim;
  Dims Global;
  Dims Local;
  Dims Offset;

  /// Every dimension divides into whole groups.
  bool uniform() const {
    for (unsigned d = 0; d < 3; ++d)
      if (Global[d] % Local[d])
        return false;
    return true;
  }
};

/// The geometry table every kernel runs with. Uneven divisions give partial
/// last groups.
inline const NDRange Ranges[] = {
    {1, {64, 1, 1}, {16, 1, 1}, {0, 0, 0}},
    {1, {67, 1, 1}, {16, 1, 1}, {5, 0, 0}},
    {2, {10, 7, 1}, {4, 3, 1}, {2, 1, 0}},
    {3, {5, 4, 3}, {2, 2, 2}, {1, 0, 7}},
    {3, {4, 4, 4}, {1, 1, 1}, {0, 0, 0}},
    {1, {1, 1, 1}, {1, 1, 1}, {0, 0, 0}},
};

inline uint64_t numGroups(const NDRange &R, unsigned d) {
  return (R.Global[d] + R.Local[d] - 1) / R.Local[d];
}
/// The local size of group `g` of dimension `d`: smaller in a partial last
/// group.
inline uint64_t groupLocalSize(const NDRange &R, unsigned d, uint64_t g) {
  return std::min(R.Local[d], R.Global[d] - g * R.Local[d]);
}

/// Ids of one work-item, as the reference computes them.
struct WorkItem {
  Dims Local;
  Dims LocalSize;
  Dims Group;
  const NDRange *Range;

  uint64_t globalId(unsigned d) const {
    return Group[d] * Range->Local[d] + Local[d] + Range->Offset[d];
  }
  uint64_t localLinear() const {
    return (Local[2] * LocalSize[1] + Local[1]) * LocalSize[0] + Local[0];
  }
  uint64_t globalLinear() const {
    uint64_t g[3];
    for (unsigned d = 0; d < 3; ++d)
      g[d] = globalId(d) - Range->Offset[d];
    return (g[2] * Range->Global[1] + g[1]) * Range->Global[0] + g[0];
  }
  uint64_t groupSize() const { return LocalSize[0] * LocalSize[1] * LocalSize[2]; }
};

/// Calls `Body` once per group with the group's work-items in linear order.
inline void forEachGroup(const NDRange &R,
                         const std::function<void(const std::vector<WorkItem> &)> &Body) {
  for (uint64_t gz = 0; gz < numGroups(R, 2); ++gz)
    for (uint64_t gy = 0; gy < numGroups(R, 1); ++gy)
      for (uint64_t gx = 0; gx < numGroups(R, 0); ++gx) {
        Dims g{gx, gy, gz};
        Dims size{groupLocalSize(R, 0, gx), groupLocalSize(R, 1, gy),
                  groupLocalSize(R, 2, gz)};
        std::vector<WorkItem> items;
        for (uint64_t z = 0; z < size[2]; ++z)
          for (uint64_t y = 0; y < size[1]; ++y)
            for (uint64_t x = 0; x < size[0]; ++x)
              items.push_back({{x, y, z}, size, g, &R});
        Body(items);
      }
}

/// Elements every buffer of a launch has: enough for linear ids and for
/// global ids with their offset.
inline size_t bufferSize(const NDRange &R) {
  size_t n = 1;
  for (unsigned d = 0; d < 3; ++d)
    n *= R.Global[d] + R.Offset[d];
  return n;
}

inline std::vector<int32_t> inputFor(const NDRange &R) {
  std::vector<int32_t> a(bufferSize(R));
  for (size_t i = 0; i < a.size(); ++i)
    a[i] = static_cast<int32_t>((i * 7919 + 13) % 1000) - 500;
  return a;
}

inline std::string rangeName(const NDRange &R) {
  std::string name = std::to_string(R.WorkDim) + "-D global";
  for (unsigned d = 0; d < R.WorkDim; ++d)
    name.append(" ").append(std::to_string(R.Global[d]));
  name += " local";
  for (unsigned d = 0; d < R.WorkDim; ++d)
    name.append(" ").append(std::to_string(R.Local[d]));
  name += " offset";
  for (unsigned d = 0; d < R.WorkDim; ++d)
    name.append(" ").append(std::to_string(R.Offset[d]));
  return name;
}

} // namespace geometry

#endif // ZEMYX_TESTS_KERNEL_TRANSFORMS_WORKGROUPGEOMETRY_H
