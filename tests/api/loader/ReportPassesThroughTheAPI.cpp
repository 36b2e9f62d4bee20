//===- ReportPassesThroughTheAPI.cpp - Optimisation reports of real kernels ===//
//
// Through the ICD loader alone, with the library's real back end, the report
// options given in CL_CONFIG_LLVM_OPTIONS and the report written to a file
// (at the process's end):
//
//   api_report_passes run
//     builds the twenty kernels of the pipeline corpus and two float4
//     accumulator kernels (one with fma(), one with a*b+acc) in one program,
//     runs them over fixed inputs and prints one checksum per kernel.
//   api_report_passes concurrent
//     builds the corpus as two programs from two threads at once.
//   api_report_passes check <folder>
//     runs "run" without reports and with the tree-form report at high
//     verbosity and the tight-loop remarks, each in a process of its own
//     that dumps its assembly into <folder>: the checksums and the assembly
//     must be the same, and the report must hold one block per corpus
//     kernel and a loop report for each accumulator, without tight cycle:
//     fma() is a built-in call and a*b+acc llvm.fmuladd where the emitter
//     runs. Relaxed, the cycle through the fma() call is reported. With the
//     loop-ID form of the report, again the same checksums and assembly,
//     and the vectorised clones' reports. Then runs "concurrent" with the
//     report on: no block may be cut by another.
//
// Exit status 0 when every check holds.
//
//===----------------------------------------------------------------------===//

#include "LoaderDevice.h"
#include "PipelineCorpus.h"

#include <CL/cl.h>

#include <algorithm>
#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <dirent.h>
#include <fstream>
#include <map>
#include <sstream>
#include <string>
#include <sys/stat.h>
#include <sys/wait.h>
#include <thread>
#include <unistd.h>
#include <vector>

namespace
{

using namespace LoaderTest;

/// The accumulator kernels: `acc` carried through an inner loop of `n`
/// steps, with fma() or with the contracted a*b+acc.
std::string AccumulatorKernels()
{
    std::string source;
    for (const char* form : {"fma_acc", "muladd_acc"})
    {
        const bool fma = std::string(form) == "fma_acc";
        source += std::string("__kernel void ") + form +
                  "(__global const float4* a, __global const float4* b, __global float4* out, "
                  "int n) {\n"
                  "  size_t g = get_global_id(0);\n"
                  "  float4 acc = (float4)(0.0f);\n"
                  "  for (int i = 0; i < n; ++i)\n" +
                  (fma ? "    acc = fma(a[g * n + i], b[g * n + i], acc);\n"
                       : "    acc = a[g * n + i] * b[g * n + i] + acc;\n") +
                  "  out[g] = acc;\n}\n";
    }
    return source;
}

std::string CorpusSource(int first, int end)
{
    std::string source;
    for (int index = first; index < end; ++index)
        source += BenchSupport::PipelineCorpusKernel(index);
    return source;
}

int RunHere()
{
    Device device;
    if (!device.Open())
    {
        std::fprintf(stderr, "no OpenCL CPU device\n");
        return 1;
    }
    cl_program program =
        device.Build(CorpusSource(0, BenchSupport::kPipelineCorpusKernels) + AccumulatorKernels());
    if (!program)
        return 1;

    constexpr size_t kItems = 1024;
    std::vector<float> in(kItems);
    std::vector<cl_uint> words(kItems);
    uint32_t state = 20241228u;
    auto next = [&state] { return state = state * 1664525u + 1013904223u; };
    for (size_t i = 0; i < kItems; ++i)
    {
        in[i] = static_cast<float>(next() % 2048) / 512.0f - 2.0f;
        words[i] = next();
    }
    RunCorpusKernels(device, program, in, words, 64);
    constexpr cl_int kSteps = 16;
    std::vector<float> a(kItems * kSteps * 4), b(a.size());
    for (size_t i = 0; i < a.size(); ++i)
    {
        a[i] = static_cast<float>(next() % 512) / 128.0f - 2.0f;
        b[i] = static_cast<float>(next() % 512) / 128.0f - 2.0f;
    }
    for (const char* name : {"fma_acc", "muladd_acc"})
    {
        std::vector<float> out(kItems * 4);
        cl_mem ba = device.Buffer(a.size() * 4, a.data()), bb = device.Buffer(b.size() * 4, b.data()),
               bout = device.Buffer(out.size() * 4, out.data());
        device.Run(program, name, {ba, bb, bout}, {kSteps}, kItems, 64);
        device.Read(bout, out.size() * 4, out.data());
        std::printf("%s %016llx\n", name, static_cast<unsigned long long>(Fnv(out.data(), out.size() * 4)));
        for (cl_mem m : {ba, bb, bout})
            clReleaseMemObject(m);
    }
    clReleaseProgram(program);
    return failures == 0 ? 0 : 1;
}

int RunConcurrent()
{
    Device device;
    if (!device.Open())
    {
        std::fprintf(stderr, "no OpenCL CPU device\n");
        return 1;
    }
    const int half = BenchSupport::kPipelineCorpusKernels / 2;
    cl_program programs[2] = {};
    std::thread first([&] { programs[0] = device.Build(CorpusSource(0, half)); });
    std::thread second(
        [&] { programs[1] = device.Build(CorpusSource(half, BenchSupport::kPipelineCorpusKernels)); });
    first.join();
    second.join();
    for (cl_program program : programs)
        if (program)
            clReleaseProgram(program);
    return failures == 0 ? 0 : 1;
}

std::string ReadFile(const std::string& path)
{
    std::ifstream file(path, std::ios::binary);
    std::ostringstream text;
    text << file.rdbuf();
    return text.str();
}

/// Removes the files of `folder`.
void Empty(const std::string& folder)
{
    if (DIR* dir = opendir(folder.c_str()))
    {
        while (dirent* entry = readdir(dir))
            if (entry->d_type == DT_REG)
                unlink((folder + "/" + entry->d_name).c_str());
        closedir(dir);
    }
}

/// The contents of the ".s" files of `folder`, sorted.
std::vector<std::string> Listings(const std::string& folder)
{
    std::vector<std::string> listings;
    if (DIR* dir = opendir(folder.c_str()))
    {
        while (dirent* entry = readdir(dir))
        {
            const std::string name = entry->d_name;
            if (name.size() > 2 && name.compare(name.size() - 2, 2, ".s") == 0)
                listings.push_back(ReadFile(folder + "/" + name));
        }
        closedir(dir);
    }
    std::sort(listings.begin(), listings.end());
    return listings;
}

/// The report's blocks by function name: the lines from "Begin optimization
/// report for: NAME" to the separator. A block cut by another block's header
/// is a failure.
std::multimap<std::string, std::string> Blocks(const std::string& report)
{
    static const std::string header = "Begin optimization report for: ";
    static const std::string separator(65, '=');
    std::multimap<std::string, std::string> blocks;
    std::istringstream lines(report);
    std::string line, name, body;
    bool open = false;
    while (std::getline(lines, line))
    {
        if (line.rfind(header, 0) == 0)
        {
            Check(!open, std::string("the block of ").append(name).append(" is cut by ").append(line));
            name = line.substr(header.size());
            body.clear();
            open = true;
        }
        else if (line == separator)
        {
            Check(open, "a separator outside a block");
            blocks.emplace(name, body);
            open = false;
        }
        else if (open)
        {
            body += line + "\n";
        }
    }
    Check(!open, std::string("the report ends inside the block of ").append(name));
    return blocks;
}

int CheckAll(const std::string& folder)
{
    const std::string off = folder + "/off", on = folder + "/on";
    mkdir(folder.c_str(), 0700);
    mkdir(off.c_str(), 0700);
    mkdir(on.c_str(), 0700);
    Empty(off);
    Empty(on);
    const std::string report = folder + "/report.txt";
    const std::string concurrentReport = folder + "/concurrent.txt";
    const std::string relaxedReport = folder + "/relaxed.txt";
    unlink(report.c_str());
    unlink(relaxedReport.c_str());
    unlink(concurrentReport.c_str());
    const std::string options =
        "-zemyx-opt-report=high -zemyx-opt-report-meta-tree -zemyx-opt-report-emitter=ir "
        "-tight-loop-emitter-run=remark -zemyx-opt-report-file=";

    int status = 0;
    const std::string plain = RunChild(
        "run", {{"CL_CONFIG_LLVM_OPTIONS", ""}, {"CL_CONFIG_DUMP_ASM", "1"},
                {"CL_CONFIG_DUMP_FILE_NAME_PREFIX", off + "/"}},
        status);
    Check(WIFEXITED(status) && WEXITSTATUS(status) == 0 && !plain.empty(), "the plain run");
    const std::string reported = RunChild(
        "run", {{"CL_CONFIG_LLVM_OPTIONS", options + report}, {"CL_CONFIG_DUMP_ASM", "1"},
                {"CL_CONFIG_DUMP_FILE_NAME_PREFIX", on + "/"}},
        status);
    Check(WIFEXITED(status) && WEXITSTATUS(status) == 0 && !reported.empty(), "the reported run");
    std::fprintf(stderr, "without reports:\n%swith reports:\n%s", plain.c_str(), reported.c_str());
    Check(plain == reported, "the reports changed the results");
    const std::vector<std::string> plainListings = Listings(off), reportedListings = Listings(on);
    Check(!plainListings.empty(), "no assembly listing was dumped");
    Check(plainListings == reportedListings, "the reports changed the code");

    const std::string text = ReadFile(report);
    const auto blocks = Blocks(text);
    for (int index = 0; index < BenchSupport::kPipelineCorpusKernels; ++index)
    {
        std::string name = "k";
        name += std::to_string(index);
        std::string what = "one report block for ";
        what += name;
        Check(blocks.count(name) == 1, what);
    }
    const std::string cycle = "remark #25599: Tight cycle found for Loop ";
    auto mentions = [](const std::multimap<std::string, std::string>& in, const std::string& name,
                       const std::string& what) {
        bool found = false;
        for (auto [it, end] = in.equal_range(name); it != end; ++it)
            found |= it->second.find(what) != std::string::npos;
        return found;
    };
    // At the tight-loop emitter's place in the pipeline fma() is still the
    // built-in call (the built-in library is imported later) and a*b+acc is
    // llvm.fmuladd: neither is a multiply-add to the emitter's rule.
    Check(blocks.count("fma_acc") != 0 && mentions(blocks, "fma_acc", "LOOP BEGIN") &&
              !mentions(blocks, "fma_acc", cycle),
          "the loop of fma_acc without a tight cycle");
    Check(blocks.count("muladd_acc") != 0 && !mentions(blocks, "muladd_acc", cycle),
          "no tight cycle for muladd_acc");
    if (failures)
        std::fprintf(stderr, "report:\n%s", text.c_str());

    // Relaxed, the accumulator's cycle through the built-in call is found.
    RunChild("run", {{"CL_CONFIG_LLVM_OPTIONS", options + relaxedReport + " -tight-loop-emitter-relax"},
                     {"CL_CONFIG_DUMP_ASM", ""}},
             status);
    Check(WIFEXITED(status) && WEXITSTATUS(status) == 0, "the relaxed run");
    const std::string relaxedText = ReadFile(relaxedReport);
    const auto relaxed = Blocks(relaxedText);
    Check(mentions(relaxed, "fma_acc", cycle) &&
              mentions(relaxed, "fma_acc", "remark #25600:   %") &&
              mentions(relaxed, "fma_acc", "@_Z3fmaDv4_fS_S_("),
          "the relaxed tight cycle of fma_acc through its fma() call");
    if (failures)
        std::fprintf(stderr, "relaxed report:\n%s", relaxedText.c_str());
    if (failures)
        std::fprintf(stderr, "report:\n%s", text.c_str());

    // The loop-ID form of the report, which prints the vectoriser's reports
    // of the kernels' vector clones: the same results and code as without
    // reports, and the vectorised clones reported with their length and
    // summaries.
    const std::string loopForm = folder + "/loops";
    mkdir(loopForm.c_str(), 0700);
    Empty(loopForm);
    const std::string loopReport = folder + "/loop-report.txt";
    unlink(loopReport.c_str());
    const std::string loopReported = RunChild(
        "run",
        {{"CL_CONFIG_LLVM_OPTIONS",
          "-zemyx-opt-report=high -zemyx-opt-report-emitter=ir -zemyx-opt-report-file=" + loopReport},
         {"CL_CONFIG_DUMP_ASM", "1"},
         {"CL_CONFIG_DUMP_FILE_NAME_PREFIX", loopForm + "/"}},
        status);
    Check(WIFEXITED(status) && WEXITSTATUS(status) == 0 && plain == loopReported,
          "the loop-form report changed the results");
    Check(Listings(loopForm) == plainListings, "the loop-form report changed the code");
    const std::string loopText = ReadFile(loopReport);
    for (const char* line : {"remark #15347: FUNCTION WAS VECTORIZED",
                             "remark #15305: vectorization support: vector length ",
                             "remark #15603: --- begin vector function memory reference summary ---",
                             "remark #15604: --- end vector function memory reference summary ---"})
        Check(loopText.find(line) != std::string::npos,
              std::string("the loop-form report lacks \"") + line + "\"");
    if (failures)
        std::fprintf(stderr, "loop-form report:\n%s", loopText.c_str());

    RunChild("concurrent", {{"CL_CONFIG_LLVM_OPTIONS", options + concurrentReport}, {"CL_CONFIG_DUMP_ASM", ""}},
             status);
    Check(WIFEXITED(status) && WEXITSTATUS(status) == 0, "the concurrent builds");
    const auto concurrentBlocks = Blocks(ReadFile(concurrentReport));
    for (int index = 0; index < BenchSupport::kPipelineCorpusKernels; ++index)
    {
        std::string name = "k";
        name += std::to_string(index);
        std::string what = "one block for ";
        what += name;
        what += " of the concurrent builds";
        Check(concurrentBlocks.count(name) == 1, what);
    }
    return failures == 0 ? 0 : 1;
}

} // namespace

int main(int argc, char** argv)
{
    const std::string mode = argc > 1 ? argv[1] : "";
    if (mode == "run")
        return RunHere();
    if (mode == "concurrent")
        return RunConcurrent();
    if (mode == "check" && argc == 3)
        return CheckAll(argv[2]);
    std::fprintf(stderr, "usage: %s run | concurrent | check <folder>\n", argv[0]);
    return 2;
}
