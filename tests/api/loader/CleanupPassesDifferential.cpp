//===- CleanupPassesDifferential.cpp - Loop-optimiser clean-ups on and off ===//
//
// Through the ICD loader alone, with the library's real back end: the twenty
// kernels of the pipeline corpus and the window-sum and stencil kernels
// (bench/support/PipelineCorpus.h), over generated inputs.
//
//   api_cleanup_passes run strict|relaxed
//     builds and runs them in this process, "relaxed" with
//     -cl-fast-relaxed-math (the window-sum and stencil kernels only), and
//     prints one line per kernel: a checksum of its outputs for the integer
//     kernels and strict builds, sampled float outputs for relaxed builds.
//   api_cleanup_passes compare strict|relaxed <options> <options> ...
//     runs "run" once per option string, each in a process of its own with
//     CL_CONFIG_LLVM_OPTIONS set to it (an empty string: unset). Checksums
//     must equal the first run's bit for bit; sampled values must lie within
//     a relative 1e-5 of them.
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
#include <random>
#include <sstream>
#include <string>
#include <sys/wait.h>
#include <vector>

namespace
{

using namespace LoaderTest;

/// One 32-bit output buffer: a checksum line, or every 61st value of a
/// float buffer when `sampled`.
void Print(const std::string& name, const std::vector<uint32_t>& words, bool sampled)
{
    if (!sampled)
    {
        std::printf("%s %016llx\n", name.c_str(),
                    static_cast<unsigned long long>(Fnv(words.data(), words.size() * 4)));
        return;
    }
    std::printf("~%s", name.c_str());
    for (size_t i = 0; i < words.size(); i += 61)
    {
        float value;
        static_assert(sizeof(value) == 4);
        __builtin_memcpy(&value, &words[i], 4);
        std::printf(" %.9g", value);
    }
    std::printf("\n");
}

/// The window-sum and the three stencil kernels of `type` over `random` inputs.
void RunCleanupKernels(Device& device, cl_program program, const std::string& type, bool relaxed,
                       std::mt19937& random)
{
    const bool isFloat = type == "float";
    auto word = [&] {
        if (!isFloat)
            return static_cast<uint32_t>(random());
        const float value = static_cast<float>(random() % 4096) / 1024.0f - 2.0f;
        uint32_t bits;
        __builtin_memcpy(&bits, &value, 4);
        return bits;
    };
    {
        constexpr size_t kItems = 4096;
        constexpr int kWindow = 64;
        std::vector<uint32_t> in(kItems + kWindow + 2), out(2 * kItems);
        for (uint32_t& v : in)
            v = word();
        cl_mem bin = device.Buffer(in.size() * 4, in.data()),
               bout = device.Buffer(out.size() * 4, out.data());
        device.Run(program, "window_sum_" + type, {bin, bout}, {kWindow}, kItems, 64);
        device.Read(bout, out.size() * 4, out.data());
        Print("window_sum_" + type, out, relaxed && isFloat);
        for (cl_mem m : {bin, bout})
            clReleaseMemObject(m);
    }
    {
        constexpr int kWidth = 130;
        constexpr size_t kRows = 256;
        std::vector<uint32_t> in(kWidth * (kRows + 2)), out(kWidth * (kRows + 2), 0);
        for (uint32_t& v : in)
            v = word();
        cl_mem bin = device.Buffer(in.size() * 4, in.data()),
               bout = device.Buffer(out.size() * 4, out.data());
        device.Run(program, "stencil_" + type, {bin, bout}, {kWidth}, kRows, 64);
        device.Read(bout, out.size() * 4, out.data());
        Print("stencil_" + type, out, relaxed && isFloat);
        std::vector<uint32_t> rows(out.size(), 0);
        cl_mem brows = device.Buffer(rows.size() * 4, rows.data());
        device.Run(program, "row_stencil_" + type, {bin, brows}, {kWidth}, kRows, 64);
        device.Read(brows, rows.size() * 4, rows.data());
        Print("row_stencil_" + type, rows, relaxed && isFloat);
        std::vector<uint32_t> box(out.size(), 0);
        cl_mem bbox = device.Buffer(box.size() * 4, box.data());
        device.Run(program, "box_stencil_" + type, {bin, bbox}, {kWidth}, kRows, 64);
        device.Read(bbox, box.size() * 4, box.data());
        Print("box_stencil_" + type, box, relaxed && isFloat);
        for (cl_mem m : {bin, bout, brows, bbox})
            clReleaseMemObject(m);
    }
}

int RunHere(bool relaxed)
{
    Device device;
    if (!device.Open())
    {
        std::fprintf(stderr, "no OpenCL CPU device\n");
        return 1;
    }
    std::string source =
        BenchSupport::CleanupPassKernels("int") + BenchSupport::CleanupPassKernels("float");
    if (!relaxed)
        for (int index = 0; index < BenchSupport::kPipelineCorpusKernels; ++index)
            source += BenchSupport::PipelineCorpusKernel(index);
    cl_program program =
        device.Build(source, relaxed ? "-cl-std=CL3.0 -cl-fast-relaxed-math" : "-cl-std=CL3.0");
    if (!program)
        return 1;
    std::mt19937 random(20261228u);
    RunCleanupKernels(device, program, "int", relaxed, random);
    RunCleanupKernels(device, program, "float", relaxed, random);
    if (!relaxed)
    {
        std::vector<float> in;
        std::vector<cl_uint> words;
        CorpusInputs(random, size_t(1) << 14, in, words);
        RunCorpusKernels(device, program, in, words, 256);
    }
    clReleaseProgram(program);
    return failures == 0 ? 0 : 1;
}

/// Whether two outputs of "run" agree: equal lines, except that the values
/// of sampled lines may differ by a relative 1e-5.
bool Agree(const std::string& first, const std::string& other, std::string& why)
{
    std::istringstream a(first), b(other);
    std::string lineA, lineB;
    while (true)
    {
        const bool moreA = static_cast<bool>(std::getline(a, lineA));
        const bool moreB = static_cast<bool>(std::getline(b, lineB));
        if (moreA != moreB)
        {
            why = "a different number of kernels";
            return false;
        }
        if (!moreA)
            return true;
        if (lineA.empty() || lineA[0] != '~')
        {
            if (lineA != lineB)
            {
                why = lineB + " instead of " + lineA;
                return false;
            }
            continue;
        }
        std::istringstream valuesA(lineA), valuesB(lineB);
        std::string nameA, nameB;
        valuesA >> nameA;
        valuesB >> nameB;
        if (nameA != nameB)
        {
            why = nameB + " instead of " + nameA;
            return false;
        }
        double x = 0, y = 0;
        while (valuesA >> x)
        {
            if (!(valuesB >> y) || !(std::fabs(x - y) <= 1e-5 * (1.0 + std::fabs(x))))
            {
                why = nameA + ": " + std::to_string(y) + " instead of " + std::to_string(x);
                return false;
            }
        }
    }
}

} // namespace

int main(int argc, char** argv)
{
    const std::string kind = argc > 2 ? argv[2] : "";
    const std::string mode = argc > 1 && (kind == "strict" || kind == "relaxed") ? argv[1] : "";
    if (mode == "run")
        return RunHere(kind == "relaxed");
    if (mode != "compare" || argc < 5)
    {
        std::fprintf(stderr, "usage: %s run strict|relaxed | compare strict|relaxed <options> ...\n",
                     argv[0]);
        return 2;
    }
    std::string first;
    for (int i = 3; i < argc; ++i)
    {
        int status = 0;
        const std::string output =
            RunChild("run " + kind, {{"CL_CONFIG_LLVM_OPTIONS", argv[i]}}, status);
        std::fprintf(stderr, "[%s]\n%s", argv[i], output.c_str());
        Check(WIFEXITED(status) && WEXITSTATUS(status) == 0,
              std::string("run with \"") + argv[i] + "\" ended with status " + std::to_string(status));
        Check(!output.empty(), std::string("run with \"") + argv[i] + "\" printed nothing");
        std::string why;
        if (i == 3)
            first = output;
        else
            Check(Agree(first, output, why),
                  std::string("\"") + argv[i] + "\" computes other results than \"" + argv[3] +
                      "\": " + why);
    }
    return failures == 0 ? 0 : 1;
}
