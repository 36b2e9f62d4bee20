//===- ScalarPassesDifferential.cpp - The scalar passes on and off --------===//
//
// Through the ICD loader alone, with the library's real back end: the twenty
// kernels of the pipeline corpus (bench/support/PipelineCorpus.h) and a
// kernel that divides behind an unpredictable branch, over generated inputs
// (the divisors a quarter zeros), plain divisions whose divisors hold
// zeros and (INT_MIN, -1) pairs, and a private array made anew in each trip
// of a loop.
//
//   api_scalar_passes run
//     builds and runs them in this process and prints one checksum per
//     kernel; the division kernel must not trap and must give a / b where
//     b != 0 and a elsewhere.
//   api_scalar_passes compare <options> <options> ...
//     runs "run" once per option string, each in a process of its own with
//     CL_CONFIG_LLVM_OPTIONS set to it (an empty string: unset); every run
//     must print the first one's checksums, bit for bit.
//
// Exit status 0 when every check holds.
//
//===----------------------------------------------------------------------===//

#include "LoaderDevice.h"
#include "PipelineCorpus.h"

#include <CL/cl.h>

#include <cmath>
#include <cstdint>
#include <cstdio>
#include <cstring>
#include <random>
#include <string>
#include <sys/wait.h>
#include <vector>

namespace
{

using namespace LoaderTest;

const char* const kStreamingStoresKernel =
    "kernel void nontemporal_streams(global int* strided, global uchar* bytes, uint chunk,\n"
    "                                uint seed) {\n"
    "  size_t first = get_global_id(0) * chunk;\n"
    "  for (uint k = 0; k < chunk; ++k) {\n"
    "    size_t i = first + k;\n"
    "    uint v = (uint)i * 2654435761u + seed;\n"
    "    __builtin_nontemporal_store((int)v, &strided[3 * i + 1]);\n"
    "    __builtin_nontemporal_store((uchar)(v >> 13), &bytes[i + 1]);\n"
    "  }\n"
    "}\n";

// Remainders of integral values: of converted integers whose divisor
// cannot be zero, of halved longs by -1 (INT64_MIN excluded), of longs
// reaching 2^63, and of loaded floats (-0.0, NaN, infinities, +-2^63).
const char* const kIntegralRemainderKernel =
    "kernel void integral_fmod(global const int* a, global const int* b, global const long* l,\n"
    "                          global const float* x, global float* r) {\n"
    "  size_t i = get_global_id(0);\n"
    "  float fa = (float)a[i], fb = (float)((b[i] & 1023) + 1);\n"
    "  r[5 * i] = __builtin_fmodf(fa, fb);\n"
    "  r[5 * i + 1] = __builtin_fmodf(fa, (float)b[i]);\n"
    "  r[5 * i + 2] = __builtin_fmodf((float)(l[i] >> 1), -1.0f);\n"
    "  r[5 * i + 3] = __builtin_fmodf((float)l[i], 3.0f);\n"
    "  r[5 * i + 4] = __builtin_fmodf(x[i], fb);\n"
    "}\n";

// A private array that lives for one trip of a loop: its lifetime markers
// sit inside the loop, and the index read from it is unknown, so the array
// stays in memory.
const char* const kLoopPrivateArrayKernel =
    "kernel void loop_private_array(global const int* a, global int* out, int n) {\n"
    "  size_t i = get_global_id(0);\n"
    "  int acc = 0;\n"
    "  for (int j = 0; j < n; ++j) {\n"
    "    int t[8];\n"
    "    for (int k = 0; k < 8; ++k) t[k] = a[i] * (k + j + 1);\n"
    "    acc += t[(a[i] + j) & 7];\n"
    "  }\n"
    "  out[i] = acc;\n"
    "}\n";

/// Runs "loop_private_array", checks every lane against the host's sums and
/// prints a checksum.
void RunLoopPrivateArray(Device& device, cl_program program, std::mt19937& random)
{
    constexpr size_t kItems = size_t(1) << 12;
    constexpr cl_int kTrips = 13;
    std::vector<cl_int> a(kItems), out(kItems);
    for (size_t i = 0; i < kItems; ++i)
        a[i] = static_cast<cl_int>(random() % 4001) - 2000;
    cl_mem ba = device.Buffer(kItems * 4, a.data()), bo = device.Buffer(kItems * 4, out.data());
    device.Run(program, "loop_private_array", {ba, bo}, {kTrips}, kItems, 64);
    device.Read(bo, kItems * 4, out.data());
    size_t wrong = 0;
    for (size_t i = 0; i < kItems; ++i)
    {
        int64_t acc = 0;
        for (int j = 0; j < kTrips; ++j)
            acc += int64_t(a[i]) * (((a[i] + j) & 7) + j + 1);
        wrong += out[i] != static_cast<cl_int>(acc);
    }
    Check(wrong == 0, std::to_string(wrong) + " wrong loop private array sums");
    std::printf("loop_private_array %016llx\n", static_cast<unsigned long long>(Fnv(out.data(), kItems * 4)));
    for (cl_mem m : {ba, bo})
        clReleaseMemObject(m);
}

/// Runs "integral_fmod" and checks every result bit for bit against the
/// host's fmodf; prints a checksum.
void RunIntegralRemainders(Device& device, cl_program program, std::mt19937& random)
{
    constexpr size_t kItems = size_t(1) << 14;
    const float specials[] = {-0.0f, 0.0f, NAN, INFINITY, -INFINITY, 0x1p63f, -0x1p63f, -4.0f};
    std::vector<cl_int> a(kItems), b(kItems);
    std::vector<cl_long> l(kItems);
    std::vector<float> x(kItems), r(5 * kItems);
    for (size_t i = 0; i < kItems; ++i)
    {
        a[i] = i % 4 == 0 ? -static_cast<cl_int>(random() % 64) * 4 : static_cast<cl_int>(random());
        b[i] = i % 4 == 0 ? 3 : i % 8 == 1 ? 0 : static_cast<cl_int>(random());
        if (i % 16 == 2 || i % 16 == 3)
            l[i] = i % 16 == 2 ? INT64_MIN : INT64_MAX;
        else
        {
            // The high half is drawn first, in a statement of its own: the
            // operands of `|` come in no order the language fixes.
            const uint64_t high = random();
            l[i] = static_cast<cl_long>((high << 32) | random());
        }
        x[i] = i % 2 == 0 ? specials[(i / 2) % 8] : static_cast<float>(static_cast<cl_int>(random()));
    }
    cl_mem ba = device.Buffer(kItems * 4, a.data()), bb = device.Buffer(kItems * 4, b.data()),
           bl = device.Buffer(kItems * 8, l.data()), bx = device.Buffer(kItems * 4, x.data()),
           br = device.Buffer(5 * kItems * 4, r.data());
    device.Run(program, "integral_fmod", {ba, bb, bl, bx, br}, {}, kItems, 64);
    device.Read(br, 5 * kItems * 4, r.data());
    size_t wrong = 0;
    auto same = [](float got, float want) {
        return std::memcmp(&got, &want, 4) == 0 || (std::isnan(got) && std::isnan(want));
    };
    for (size_t i = 0; i < kItems; ++i)
    {
        const float fa = static_cast<float>(a[i]), fb = static_cast<float>((b[i] & 1023) + 1);
        wrong += !same(r[5 * i], std::fmod(fa, fb));
        wrong += !same(r[5 * i + 1], std::fmod(fa, static_cast<float>(b[i])));
        wrong += !same(r[5 * i + 2], std::fmod(static_cast<float>(l[i] >> 1), -1.0f));
        wrong += !same(r[5 * i + 3], std::fmod(static_cast<float>(l[i]), 3.0f));
        wrong += !same(r[5 * i + 4], std::fmod(x[i], fb));
    }
    Check(wrong == 0, std::to_string(wrong) + " wrong integral remainders");
    std::printf("integral_fmod %016llx\n", static_cast<unsigned long long>(Fnv(r.data(), r.size() * 4)));
    for (cl_mem m : {ba, bb, bl, bx, br})
        clReleaseMemObject(m);
}

// Signed and unsigned division and remainder of two loaded values: the
// default road calls the library's non-trapping functions, the scalar road
// guards the instructions; both must give OpenCL's values where division
// would trap (x / 0 = x, x % 0 = 0, INT_MIN / -1 = INT_MIN, INT_MIN % -1 = 0).
const char* const kLibraryDivisionKernel =
    "kernel void library_divisions(global const int* a, global const int* b, global int* q,\n"
    "                              global int* r, global uint* uq, global uint* ur) {\n"
    "  size_t i = get_global_id(0);\n"
    "  int x = a[i], y = b[i];\n"
    "  q[i] = x / y;\n"
    "  r[i] = x % y;\n"
    "  uq[i] = (uint)x / (uint)y;\n"
    "  ur[i] = (uint)x % (uint)y;\n"
    "}\n";

/// Runs "library_divisions" over divisors a quarter zeros, with (INT_MIN, -1)
/// pairs and the extremes, checks every lane against OpenCL's values and
/// prints a checksum of the four results.
void RunLibraryDivisions(Device& device, cl_program program, std::mt19937& random)
{
    constexpr size_t kItems = size_t(1) << 15;
    std::vector<cl_int> a(kItems), b(kItems), q(kItems), r(kItems);
    std::vector<cl_uint> uq(kItems), ur(kItems);
    for (size_t i = 0; i < kItems; ++i)
    {
        a[i] = static_cast<cl_int>(random());
        switch (i % 8)
        {
        case 0:
        case 1:
            b[i] = 0;
            break;
        case 2:
            a[i] = INT32_MIN;
            b[i] = -1;
            break;
        case 3:
            b[i] = i % 16 == 3 ? INT32_MIN : INT32_MAX;
            break;
        case 4:
            b[i] = -1;
            break;
        default:
            b[i] = static_cast<cl_int>(random() % 2001) - 1000;
            break;
        }
    }
    cl_mem ba = device.Buffer(kItems * 4, a.data()), bb = device.Buffer(kItems * 4, b.data()),
           bq = device.Buffer(kItems * 4, q.data()), br = device.Buffer(kItems * 4, r.data()),
           buq = device.Buffer(kItems * 4, uq.data()), bur = device.Buffer(kItems * 4, ur.data());
    device.Run(program, "library_divisions", {ba, bb, bq, br, buq, bur}, {}, kItems, 64);
    device.Read(bq, kItems * 4, q.data());
    device.Read(br, kItems * 4, r.data());
    device.Read(buq, kItems * 4, uq.data());
    device.Read(bur, kItems * 4, ur.data());
    size_t wrong = 0;
    for (size_t i = 0; i < kItems; ++i)
    {
        const int64_t x = a[i], y = b[i];
        const bool guarded = y == 0 || (x == INT32_MIN && y == -1);
        const int64_t wantQ = guarded ? x : x / y, wantR = guarded ? 0 : x % y;
        const cl_uint ux = static_cast<cl_uint>(a[i]), uy = static_cast<cl_uint>(b[i]);
        const cl_uint wantUQ = uy == 0 ? ux : ux / uy, wantUR = uy == 0 ? 0 : ux % uy;
        wrong += q[i] != wantQ || r[i] != wantR || uq[i] != wantUQ || ur[i] != wantUR;
    }
    Check(wrong == 0, std::to_string(wrong) + " wrong library divisions");
    std::printf("library_divisions %016llx %016llx %016llx %016llx\n",
                static_cast<unsigned long long>(Fnv(q.data(), kItems * 4)),
                static_cast<unsigned long long>(Fnv(r.data(), kItems * 4)),
                static_cast<unsigned long long>(Fnv(uq.data(), kItems * 4)),
                static_cast<unsigned long long>(Fnv(ur.data(), kItems * 4)));
    for (cl_mem m : {ba, bb, bq, br, buq, bur})
        clReleaseMemObject(m);
}

int RunHere()
{
    Device device;
    if (!device.Open())
    {
        std::fprintf(stderr, "no OpenCL CPU device\n");
        return 1;
    }
    std::string source = BenchSupport::UnpredictableDivisionKernel();
    source += kStreamingStoresKernel;
    source += kLibraryDivisionKernel;
    source += kIntegralRemainderKernel;
    source += kLoopPrivateArrayKernel;
    for (int index = 0; index < BenchSupport::kPipelineCorpusKernels; ++index)
        source += BenchSupport::PipelineCorpusKernel(index);
    cl_program program = device.Build(source);
    if (!program)
        return 1;

    std::mt19937 random(20240611u);
    {
        constexpr size_t kItems = size_t(1) << 16;
        std::vector<cl_int> a(kItems), b(kItems), x(kItems);
        for (size_t i = 0; i < kItems; ++i)
        {
            a[i] = static_cast<cl_int>(random());
            b[i] = random() % 4 == 0 ? 0 : static_cast<cl_int>(random() % 2001) - 1000;
            if (b[i] == -1 && a[i] == INT32_MIN)
                b[i] = 1;
        }
        cl_mem ba = device.Buffer(kItems * 4, a.data()), bb = device.Buffer(kItems * 4, b.data()),
               bx = device.Buffer(kItems * 4, x.data());
        device.Run(program, "divide", {ba, bb, bx}, {}, kItems, 256);
        device.Read(bx, kItems * 4, x.data());
        size_t wrong = 0;
        for (size_t i = 0; i < kItems; ++i)
            wrong += x[i] != (b[i] != 0 ? a[i] / b[i] : a[i]);
        Check(wrong == 0, std::to_string(wrong) + " wrong quotients");
        std::printf("divide %016llx\n", static_cast<unsigned long long>(Fnv(x.data(), kItems * 4)));
        for (cl_mem m : {ba, bb, bx})
            clReleaseMemObject(m);
    }

    RunLibraryDivisions(device, program, random);
    RunIntegralRemainders(device, program, random);
    RunLoopPrivateArray(device, program, random);

    // Streaming stores to every third int and to a char view one byte off,
    // in loops whose trip counts leave a partial last buffer; a trip count
    // of 0 enters the exit from outside the loop.
    {
        constexpr size_t kGroups = 255, kChunk = 257, kElements = kGroups * kChunk;
        std::vector<cl_int> strided(3 * kElements + 3, 0x5a5a5a5a);
        std::vector<cl_uchar> bytes(kElements + 2, 0xa5);
        cl_mem bs = device.Buffer(strided.size() * 4, strided.data()),
               bc = device.Buffer(bytes.size(), bytes.data());
        for (cl_uint chunk : {cl_uint(kChunk), cl_uint(0)})
        {
            const cl_uint seed = static_cast<cl_uint>(random());
            device.Run(program, "nontemporal_streams", {bs, bc},
                       {static_cast<cl_int>(chunk), static_cast<cl_int>(seed)}, kGroups, 15);
        }
        device.Read(bs, strided.size() * 4, strided.data());
        device.Read(bc, bytes.size(), bytes.data());
        Check(strided[0] == 0x5a5a5a5a && strided[2] == 0x5a5a5a5a && bytes[0] == 0xa5,
              "a streaming store reached a byte it does not write");
        std::printf("nontemporal_streams %016llx %016llx\n",
                    static_cast<unsigned long long>(Fnv(strided.data(), strided.size() * 4)),
                    static_cast<unsigned long long>(Fnv(bytes.data(), bytes.size())));
        for (cl_mem m : {bs, bc})
            clReleaseMemObject(m);
    }

    std::vector<float> in;
    std::vector<cl_uint> words;
    CorpusInputs(random, size_t(1) << 14, in, words);
    RunCorpusKernels(device, program, in, words, 256);
    clReleaseProgram(program);
    return failures == 0 ? 0 : 1;
}

} // namespace

int main(int argc, char** argv)
{
    const std::string mode = argc > 1 ? argv[1] : "";
    if (mode == "run")
        return RunHere();
    if (mode != "compare" || argc < 4)
    {
        std::fprintf(stderr, "usage: %s run | compare <options> <options> ...\n", argv[0]);
        return 2;
    }
    std::string first;
    for (int i = 2; i < argc; ++i)
    {
        int status = 0;
        const std::string output = RunChild("run", {{"CL_CONFIG_LLVM_OPTIONS", argv[i]}}, status);
        std::fprintf(stderr, "[%s]\n%s", argv[i], output.c_str());
        Check(WIFEXITED(status) && WEXITSTATUS(status) == 0,
              std::string("run with \"") + argv[i] + "\" ended with status " + std::to_string(status));
        Check(!output.empty(), std::string("run with \"") + argv[i] + "\" printed nothing");
        if (i == 2)
            first = output;
        else
            Check(output == first, std::string("\"") + argv[i] + "\" computes other results than \"" +
                                       argv[2] + "\"");
    }
    return failures == 0 ? 0 : 1;
}
