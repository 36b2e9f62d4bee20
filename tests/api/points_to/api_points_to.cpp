// Kernels that keep pointers in memory, through the loader: a private table
// of pointers into private arrays, a structure of global pointers, a pointer
// that selects one of two local arrays, and pointers that make a round trip
// through uintptr_t, and helpers kept out of line (noinline) that write
// private and global memory through the pointers they are given; a
// generator makes COUNT of them from SEED, with random
// inputs, beside the twenty kernels of the pipeline corpus. Each kernel's
// output buffers are printed as one hash per line, so that two runs, one
// with the points-to analysis and one without (CL_CONFIG_LLVM_OPTIONS), can
// be compared (PointsToDifferential.cmake); the same comparison runs with
// parts of the analysis switched off.
//
//   api_points_to <count> <seed>
//   api_points_to expect-not-whole-program
//
// The second form runs with CL_CONFIG_LLVM_OPTIONS=-whole-program-assert: a
// kernel module is never a whole program, so every optimised build fails
// with the analysis's message in its log, and the application goes on to
// build the same source again (and fail again).

#include "PipelineCorpus.h"

#define CL_TARGET_OPENCL_VERSION 300
#include <CL/cl.h>

#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <string>
#include <vector>

namespace {

constexpr size_t kItems = 64;
constexpr size_t kGroup = 16;
constexpr int kBatch = 40;

/// A small deterministic generator: the same seed gives the same kernels
/// and inputs on every machine. Two draws in one expression would come in
/// the order the compiler gives its operands: each is made in a statement
/// of its own, so that a seed gives one kernel whichever compiler built the
/// test.
struct Random {
  uint64_t state;
  uint32_t next() {
    state = state * 6364136223846793005ull + 1442695040888963407ull;
    return static_cast<uint32_t>(state >> 33);
  }
  uint32_t below(uint32_t n) { return next() % n; }
  std::string index(uint32_t n) { return std::to_string(below(n)); }
  std::string value() { return std::to_string(below(97)) + ".5f"; }
};

/// A private table of pointers into two private arrays.
std::string privateTable(Random& r) {
  const std::string bOffset = r.index(4);
  const std::string aOffset = r.index(4);
  std::string body =
      "  float a[8], b[8];\n"
      "  for (int i = 0; i < 8; ++i) { a[i] = in[(g + i) % 64]; b[i] = (float)(i + w % 5); }\n"
      "  float* p[4] = { a, b, a + " + aOffset + ", b + " + bOffset + " };\n";
  const int statements = 3 + static_cast<int>(r.below(6));
  for (int s = 0; s < statements; ++s) {
    switch (r.below(4)) {
    case 0: {
      const std::string value = r.value();
      const std::string element = r.index(4);
      const std::string pointer = r.index(4);
      body += "  p[" + pointer + "][" + element + "] = " + value + ";\n";
      break;
    }
    case 1: {
      const std::string from = r.index(8);
      const std::string element = r.index(4);
      const std::string shift = r.index(8);
      body += "  p[(w >> " + shift + ") % 4][" + element + "] += a[" + from + "];\n";
      break;
    }
    case 2: {
      const std::string otherwise = r.index(4);
      const std::string chosen = r.index(4);
      const std::string shift = r.index(8);
      const std::string pointer = r.index(4);
      body += "  p[" + pointer + "] = (w >> " + shift + ") & 1 ? p[" + chosen + "] : p[" +
              otherwise + "];\n";
      break;
    }
    default: {
      const std::string added = r.index(8);
      const std::string factor = r.value();
      const std::string read = r.index(4);
      const std::string written = r.index(4);
      body += "  *p[" + written + "] = *p[" + read + "] * " + factor + " + b[" + added + "];\n";
      break;
    }
    }
  }
  body += "  float sum = 0.0f;\n"
          "  for (int i = 0; i < 8; ++i) sum += a[i] * (float)(i + 1) - b[i];\n"
          "  out[g] = sum;\n";
  return body;
}

/// A structure of global pointers, chosen between by the input word. Each
/// work-item owns two elements of `out` and one of `words`.
std::string globalStructure(Random& r) {
  std::string body =
      "  struct views { __global float* x; __global float* y; __global uint* z; };\n"
      "  struct views v = { out + 2 * g, out + 2 * g + 1, words + g };\n"
      "  struct views u = v;\n"
      "  if (w & 1) { u.x = v.y; u.y = v.x; }\n";
  const int statements = 3 + static_cast<int>(r.below(6));
  for (int s = 0; s < statements; ++s) {
    switch (r.below(4)) {
    case 0:
      body += "  *u.x = in[g] + " + r.value() + ";\n";
      break;
    case 1:
      body += "  *v.y += *u.x * " + r.value() + ";\n";
      break;
    case 2:
      body += "  *u.z ^= as_uint(*v.x) + " + r.index(1000) + "u;\n";
      break;
    default:
      body += "  u.x = (w >> " + r.index(8) + ") & 1 ? v.x : u.y;\n";
      break;
    }
  }
  return body;
}

/// One of two local arrays, selected per work-item.
std::string localSelect(Random& r) {
  std::string body =
      "  __local float la[16], lb[16];\n"
      "  size_t l = get_local_id(0);\n"
      "  la[l] = in[g]; lb[l] = (float)w;\n"
      "  barrier(CLK_LOCAL_MEM_FENCE);\n"
      "  __local float* q = (w & " + std::to_string(1u << r.below(3)) + ") ? la : lb;\n"
      "  __local float* o = q == la ? lb : la;\n";
  const int statements = 2 + static_cast<int>(r.below(5));
  for (int s = 0; s < statements; ++s) {
    switch (r.below(3)) {
    case 0: {
      const std::string factor = r.value();
      const std::string offset = r.index(16);
      body += "  float t" + std::to_string(s) + " = q[(l + " + offset + ") % 16] + o[l];\n"
              "  barrier(CLK_LOCAL_MEM_FENCE);\n"
              "  q[l] = t" + std::to_string(s) + " * " + factor + ";\n"
              "  barrier(CLK_LOCAL_MEM_FENCE);\n";
      break;
    }
    case 1:
      body += "  float u" + std::to_string(s) + " = la[(l + " + r.index(16) + ") % 16];\n"
              "  barrier(CLK_LOCAL_MEM_FENCE);\n"
              "  o[l] += u" + std::to_string(s) + ";\n"
              "  barrier(CLK_LOCAL_MEM_FENCE);\n";
      break;
    default:
      body += "  q = (w >> " + r.index(8) + ") & 1 ? o : q;\n";
      break;
    }
  }
  body += "  out[g] = la[l] - 2.0f * lb[(l + 1) % 16];\n";
  return body;
}

/// Pointers made integers and back; `base` stays within a[0..3], so that
/// base + 3 elements is in the array.
std::string roundTrip(Random& r) {
  std::string body =
      "  float a[8];\n"
      "  for (int i = 0; i < 8; ++i) a[i] = in[(g * 3 + i) % 64];\n"
      "  uintptr_t base = (uintptr_t)(a + " + r.index(2) + ");\n";
  const int statements = 3 + static_cast<int>(r.below(5));
  int advances = 0;
  for (int s = 0; s < statements; ++s) {
    const uint32_t kind = r.below(3);
    if (kind == 2 && advances == 2)
      continue;
    switch (kind) {
    case 0: {
      const std::string value = r.value();
      const std::string element = r.index(4);
      body += "  *(float*)(base + sizeof(float) * " + element + ") = " + value + ";\n";
      break;
    }
    case 1:
      body += "  a[" + r.index(8) + "] += *(float*)(base + sizeof(float) * (w % 4));\n";
      break;
    default:
      body += "  base = (uintptr_t)((float*)base + (w >> " + r.index(8) + ") % 2);\n";
      ++advances;
      break;
    }
  }
  body += "  out[g] = a[0] + a[1] * 2.0f + a[2] * 3.0f + a[3] * 4.0f + a[4] + a[5] + a[6] - a[7];\n";
  return body;
}

/// Helpers that are never inlined: one writes a private and a global
/// location and counts in a third, one reads a private array, one returns
/// one of the pointers it is given. `prefix` names them for one kernel.
std::string outOfLineHelpers(const std::string& prefix) {
  return "__attribute__((noinline)) void " + prefix + "put(float* dst, __global float* gdst, "
         "float v, __global uint* count) {\n"
         "  *dst = v; *gdst += v * 0.5f; *count += 1u;\n}\n"
         "__attribute__((noinline)) float " + prefix + "get(const float* src, int k) {\n"
         "  return src[k & 7];\n}\n"
         "__attribute__((noinline)) float* " + prefix + "pick(float* x, float* y, uint w) {\n"
         "  return (w & 1u) ? x : y;\n}\n";
}

/// Private arrays and global memory written through the helpers.
std::string outOfLine(const std::string& prefix, Random& r) {
  std::string body =
      "  float a[8], b[8];\n"
      "  for (int i = 0; i < 8; ++i) { a[i] = in[(g + i) % 64]; b[i] = (float)(i * 3 + w % 7); }\n"
      "  float* q = " + prefix + "pick(a, b, w >> " + r.index(8) + ");\n";
  const int statements = 3 + static_cast<int>(r.below(6));
  for (int s = 0; s < statements; ++s) {
    switch (r.below(4)) {
    case 0: {
      const std::string value = r.value();
      const std::string slot = r.index(2);
      const std::string element = r.index(8);
      body += "  " + prefix + "put(q + " + element + ", out + 2 * g + " + slot + ", " + value +
              ", words + g);\n";
      break;
    }
    case 1: {
      const std::string added = r.index(8);
      const std::string shift = r.index(8);
      const std::string element = r.index(8);
      body += "  a[" + element + "] += " + prefix + "get(q, (int)(w >> " + shift + ")) + b[" +
              added + "];\n";
      break;
    }
    case 2:
      body += "  q = " + prefix + "pick(q, (w & 2u) ? a : b, w >> " + r.index(8) + ");\n";
      break;
    default: {
      const std::string read = r.index(8);
      const std::string written = r.index(8);
      body += "  " + prefix + "put(a + " + written + ", out + 2 * g, " + prefix + "get(b, " +
              read + "), words + g);\n";
      break;
    }
    }
  }
  body += "  out[2 * g + 1] += a[0] + a[3] * 2.0f - a[5] + b[1] + b[6] * 3.0f + q[2];\n";
  return body;
}

std::string generated(int index, Random& r) {
  std::string body;
  std::string helpers;
  switch (r.below(5)) {
  case 4: {
    const std::string prefix = "h" + std::to_string(index) + "_";
    helpers = outOfLineHelpers(prefix);
    body = outOfLine(prefix, r);
    break;
  }
  case 0:
    body = privateTable(r);
    break;
  case 1:
    body = globalStructure(r);
    break;
  case 2:
    body = localSelect(r);
    break;
  default:
    body = roundTrip(r);
    break;
  }
  return helpers + "__kernel void p" + std::to_string(index) +
         "(__global const float* in, __global float* out, __global uint* words) {\n"
         "  size_t g = get_global_id(0);\n  uint w = words[g];\n" +
         body + "}\n";
}

uint64_t hashBytes(const void* data, size_t size) {
  uint64_t h = 1469598103934665603ull;
  for (size_t i = 0; i < size; ++i) {
    h ^= static_cast<const unsigned char*>(data)[i];
    h *= 1099511628211ull;
  }
  return h;
}

#define CHECK(call)                                                                       \
  do {                                                                                    \
    cl_int status_ = (call);                                                              \
    if (status_ != CL_SUCCESS) {                                                          \
      std::fprintf(stderr, "%s failed: %d\n", #call, status_);                            \
      std::exit(1);                                                                       \
    }                                                                                     \
  } while (0)

/// Builds one kernel twice; each build must fail, with the message.
int expectNotWholeProgram(cl_context context, cl_device_id device) {
  const char* text = "__kernel void k(__global int* out) { out[get_global_id(0)] = 1; }\n";
  for (int attempt = 0; attempt < 2; ++attempt) {
    cl_int status;
    cl_program program = clCreateProgramWithSource(context, 1, &text, nullptr, &status);
    CHECK(status);
    const cl_int built = clBuildProgram(program, 1, &device, "", nullptr, nullptr);
    cl_build_status buildStatus = CL_BUILD_NONE;
    CHECK(clGetProgramBuildInfo(program, device, CL_PROGRAM_BUILD_STATUS, sizeof(buildStatus),
                                &buildStatus, nullptr));
    size_t size = 0;
    CHECK(clGetProgramBuildInfo(program, device, CL_PROGRAM_BUILD_LOG, 0, nullptr, &size));
    std::string log(size, '\0');
    CHECK(clGetProgramBuildInfo(program, device, CL_PROGRAM_BUILD_LOG, size, log.data(), nullptr));
    clReleaseProgram(program);
    if (built != CL_BUILD_PROGRAM_FAILURE || buildStatus != CL_BUILD_ERROR ||
        log.find("Whole-Program-Analysis: Did not detect whole program") == std::string::npos) {
      std::fprintf(stderr, "attempt %d: clBuildProgram %d, status %d, log:\n%s\n", attempt, built,
                   buildStatus, log.c_str());
      return 1;
    }
  }
  std::printf("not a whole program, twice\n");
  return 0;
}

} // namespace

int main(int argc, char** argv) {
  const bool notWhole = argc == 2 && std::string(argv[1]) == "expect-not-whole-program";
  if (argc != 3 && !notWhole) {
    std::fprintf(stderr, "usage: api_points_to <count> <seed> | expect-not-whole-program\n");
    return 2;
  }
  const int count = notWhole ? 0 : std::atoi(argv[1]);
  Random random{notWhole ? 1 : std::strtoull(argv[2], nullptr, 10) * 2654435761ull + 1};

  cl_platform_id platform;
  cl_device_id device;
  CHECK(clGetPlatformIDs(1, &platform, nullptr));
  CHECK(clGetDeviceIDs(platform, CL_DEVICE_TYPE_CPU, 1, &device, nullptr));
  cl_int status;
  cl_context context = clCreateContext(nullptr, 1, &device, nullptr, nullptr, &status);
  CHECK(status);
  if (notWhole)
    return expectNotWholeProgram(context, device);
  cl_command_queue queue = clCreateCommandQueueWithProperties(context, device, nullptr, &status);
  CHECK(status);

  std::vector<std::pair<std::string, std::string>> kernels;
  for (int i = 0; i < BenchSupport::kPipelineCorpusKernels; ++i)
    kernels.emplace_back(std::string("k").append(std::to_string(i)),
                         BenchSupport::PipelineCorpusKernel(i));
  for (int i = 0; i < count; ++i)
    kernels.emplace_back(std::string("p").append(std::to_string(i)), generated(i, random));

  for (size_t first = 0; first < kernels.size(); first += kBatch) {
    std::string source;
    const size_t last = std::min(kernels.size(), first + kBatch);
    for (size_t k = first; k < last; ++k)
      source += kernels[k].second;
    const char* text = source.c_str();
    cl_program program = clCreateProgramWithSource(context, 1, &text, nullptr, &status);
    CHECK(status);
    if (clBuildProgram(program, 1, &device, "", nullptr, nullptr) != CL_SUCCESS) {
      size_t size = 0;
      clGetProgramBuildInfo(program, device, CL_PROGRAM_BUILD_LOG, 0, nullptr, &size);
      std::string log(size, '\0');
      clGetProgramBuildInfo(program, device, CL_PROGRAM_BUILD_LOG, size, log.data(), nullptr);
      std::fprintf(stderr, "build failed:\n%s\n%s\n", log.c_str(), text);
      return 1;
    }
    for (size_t k = first; k < last; ++k) {
      std::vector<float> in(kItems), out(2 * kItems);
      std::vector<cl_uint> words(kItems);
      for (size_t i = 0; i < kItems; ++i) {
        in[i] = static_cast<float>(random.below(2000)) / 16.0f - 60.0f;
        words[i] = random.next();
      }
      for (size_t i = 0; i < out.size(); ++i)
        out[i] = static_cast<float>(i);
      cl_mem inBuffer = clCreateBuffer(context, CL_MEM_READ_ONLY | CL_MEM_COPY_HOST_PTR,
                                       sizeof(float) * kItems, in.data(), &status);
      CHECK(status);
      cl_mem outBuffer = clCreateBuffer(context, CL_MEM_READ_WRITE | CL_MEM_COPY_HOST_PTR,
                                        sizeof(float) * out.size(), out.data(), &status);
      CHECK(status);
      cl_mem wordBuffer = clCreateBuffer(context, CL_MEM_READ_WRITE | CL_MEM_COPY_HOST_PTR,
                                         sizeof(cl_uint) * kItems, words.data(), &status);
      CHECK(status);
      cl_kernel kernel = clCreateKernel(program, kernels[k].first.c_str(), &status);
      CHECK(status);
      CHECK(clSetKernelArg(kernel, 0, sizeof(cl_mem), &inBuffer));
      CHECK(clSetKernelArg(kernel, 1, sizeof(cl_mem), &outBuffer));
      CHECK(clSetKernelArg(kernel, 2, sizeof(cl_mem), &wordBuffer));
      // The corpus kernels take groups up to 512 items; the generated ones
      // keep per-group local arrays of 16.
      const size_t global = kItems;
      const size_t local = kernels[k].first[0] == 'k' ? kItems : kGroup;
      CHECK(clEnqueueNDRangeKernel(queue, kernel, 1, nullptr, &global, &local, 0, nullptr,
                                   nullptr));
      CHECK(clEnqueueReadBuffer(queue, outBuffer, CL_TRUE, 0, sizeof(float) * out.size(), out.data(),
                                0, nullptr, nullptr));
      CHECK(clEnqueueReadBuffer(queue, wordBuffer, CL_TRUE, 0, sizeof(cl_uint) * kItems,
                                words.data(), 0, nullptr, nullptr));
      std::printf("%s %016llx %016llx\n", kernels[k].first.c_str(),
                  static_cast<unsigned long long>(hashBytes(out.data(), sizeof(float) * out.size())),
                  static_cast<unsigned long long>(
                      hashBytes(words.data(), sizeof(cl_uint) * kItems)));
      clReleaseKernel(kernel);
      clReleaseMemObject(inBuffer);
      clReleaseMemObject(outBuffer);
      clReleaseMemObject(wordBuffer);
    }
    clReleaseProgram(program);
  }
  clReleaseCommandQueue(queue);
  clReleaseContext(context);
  return 0;
}
