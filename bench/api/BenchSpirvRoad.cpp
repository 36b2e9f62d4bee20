// The build time of the same kernels by the two roads, through the exported
// functions with the library's real back end: the OpenCL C source of the
// SPIR-V twins test (branches and loops around barriers, collectives, local
// memory, structures) built from source, and the SPIR-V 1.4 module clang-22
// wrote for it built through clCreateProgramWithIL. The SPIR-V road (the
// translator's child and the module rewrites before it) is held to 1.5x the
// OpenCL C road.

#include "ApiBenchSession.h"

#include <benchmark/benchmark.h>

#include <CL/cl.h>

#include <fstream>
#include <iterator>
#include <string>

namespace
{

std::string ReadAll(const char* path)
{
    std::ifstream file(path, std::ios::binary);
    return std::string(std::istreambuf_iterator<char>(file), std::istreambuf_iterator<char>());
}

void Build(benchmark::State& state, bool fromIL)
{
    ApiBenchSession session;
    const std::string text = ReadAll(fromIL ? ZEMYX_TWIN_MODULE : ZEMYX_TWIN_SOURCE);
    if (text.empty())
    {
        state.SkipWithError("cannot read the kernels");
        return;
    }
    for (auto _ : state)
    {
        cl_int error = CL_SUCCESS;
        const char* source = text.c_str();
        cl_program program = fromIL ? clCreateProgramWithIL(session.context, text.data(), text.size(), &error)
                                    : clCreateProgramWithSource(session.context, 1, &source, nullptr, &error);
        if (program == nullptr ||
            clBuildProgram(program, 1, &session.device, "-cl-std=CL3.0", nullptr, nullptr) != CL_SUCCESS)
        {
            state.SkipWithError("the build failed");
            if (program != nullptr)
                clReleaseProgram(program);
            return;
        }
        clReleaseProgram(program);
    }
}

void BM_BuildFromSource(benchmark::State& state) { Build(state, false); }
void BM_BuildFromSpirv(benchmark::State& state) { Build(state, true); }

BENCHMARK(BM_BuildFromSource)->Unit(benchmark::kMillisecond)->MinTime(2.0);
BENCHMARK(BM_BuildFromSpirv)->Unit(benchmark::kMillisecond)->MinTime(2.0);

} // namespace

BENCHMARK_MAIN();
