#pragma once

// What the programs of this folder share: a failure count that decides the
// exit status, a checksum of outputs, the CPU device with a context and a
// queue through the ICD loader, the runs of the pipeline corpus's kernels,
// and a run of this same program in a child process whose standard output
// is kept.

#include "PipelineCorpus.h"

#include <CL/cl.h>

#include <atomic>
#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <map>
#include <random>
#include <string>
#include <unistd.h>
#include <vector>

namespace LoaderTest
{

/// The checks that failed so far; builds on several threads may fail at once.
inline std::atomic<int> failures{0};

inline void Check(bool condition, const std::string& what)
{
    if (!condition)
    {
        std::fprintf(stderr, "FAILED: %s\n", what.c_str());
        ++failures;
    }
}

/// 64-bit FNV-1a of `size` bytes, continuing from `hash`.
inline uint64_t Fnv(const void* bytes, size_t size, uint64_t hash = 14695981039346656037ull)
{
    const auto* p = static_cast<const unsigned char*>(bytes);
    for (size_t i = 0; i < size; ++i)
        hash = (hash ^ p[i]) * 1099511628211ull;
    return hash;
}

struct Device
{
    cl_platform_id platform = nullptr;
    cl_device_id device = nullptr;
    cl_context context = nullptr;
    cl_command_queue queue = nullptr;

    bool Open()
    {
        cl_uint count = 0;
        if (clGetPlatformIDs(1, &platform, &count) != CL_SUCCESS || count == 0 ||
            clGetDeviceIDs(platform, CL_DEVICE_TYPE_CPU, 1, &device, nullptr) != CL_SUCCESS)
            return false;
        cl_int error = CL_SUCCESS;
        context = clCreateContext(nullptr, 1, &device, nullptr, nullptr, &error);
        if (error != CL_SUCCESS)
            return false;
        queue = clCreateCommandQueueWithProperties(context, device, nullptr, &error);
        return error == CL_SUCCESS;
    }

    /// Open, or a failed check saying there is no device.
    bool OpenOrFail()
    {
        if (Open())
            return true;
        Check(false, "no OpenCL CPU device");
        return false;
    }

    ~Device()
    {
        if (queue)
            clReleaseCommandQueue(queue);
        if (context)
            clReleaseContext(context);
    }

    /// The program of `source` built with `options`, or null (the build log
    /// printed, a failure counted). Callable from several threads at once.
    cl_program Build(const std::string& source, const char* options = "-cl-std=CL3.0")
    {
        const char* text = source.c_str();
        cl_int error = CL_SUCCESS;
        cl_program program = clCreateProgramWithSource(context, 1, &text, nullptr, &error);
        if (clBuildProgram(program, 1, &device, options, nullptr, nullptr) == CL_SUCCESS)
            return program;
        static thread_local char log[1 << 16];
        clGetProgramBuildInfo(program, device, CL_PROGRAM_BUILD_LOG, sizeof(log) - 1, log,
                              nullptr);
        Check(false, std::string("build failed:\n") + log);
        clReleaseProgram(program);
        return nullptr;
    }

    cl_mem Buffer(size_t bytes, const void* data)
    {
        cl_int error = CL_SUCCESS;
        cl_mem buffer = clCreateBuffer(context, CL_MEM_READ_WRITE | CL_MEM_COPY_HOST_PTR, bytes,
                                       const_cast<void*>(data), &error);
        Check(error == CL_SUCCESS, "clCreateBuffer");
        return buffer;
    }

    /// Runs `name` of `program` over `global` items in groups of `local`:
    /// the buffers first, then the integer arguments.
    void Run(cl_program program, const std::string& name, const std::vector<cl_mem>& buffers,
             const std::vector<cl_int>& ints, size_t global, size_t local)
    {
        cl_int error = CL_SUCCESS;
        cl_kernel kernel = clCreateKernel(program, name.c_str(), &error);
        Check(error == CL_SUCCESS, std::string("clCreateKernel ").append(name));
        if (!kernel)
            return;
        cl_uint index = 0;
        for (cl_mem buffer : buffers)
            clSetKernelArg(kernel, index++, sizeof(cl_mem), &buffer);
        for (cl_int value : ints)
            clSetKernelArg(kernel, index++, sizeof(cl_int), &value);
        Check(clEnqueueNDRangeKernel(queue, kernel, 1, nullptr, &global, &local, 0, nullptr,
                                     nullptr) == CL_SUCCESS &&
                  clFinish(queue) == CL_SUCCESS,
              std::string("run ").append(name));
        clReleaseKernel(kernel);
    }

    void Read(cl_mem buffer, size_t bytes, void* to)
    {
        Check(clEnqueueReadBuffer(queue, buffer, CL_TRUE, 0, bytes, to, 0, nullptr, nullptr) ==
                  CL_SUCCESS,
              "clEnqueueReadBuffer");
    }
};

/// `items` inputs of the pipeline corpus's kernels drawn from `random`:
/// floats in [-2, 2) in steps of 1/512, and arbitrary words.
inline void CorpusInputs(std::mt19937& random, size_t items, std::vector<float>& in,
                         std::vector<cl_uint>& words)
{
    in.resize(items);
    words.resize(items);
    for (size_t i = 0; i < items; ++i)
    {
        in[i] = static_cast<float>(random() % 2048) / 512.0f - 2.0f;
        words[i] = static_cast<cl_uint>(random());
    }
}

/// Runs each kernel "kN" of the pipeline corpus in `program` over `in` and
/// a fresh copy of `words`, in groups of `local`, and prints a line per
/// kernel: its name and the checksum of its two outputs.
inline void RunCorpusKernels(Device& device, cl_program program, const std::vector<float>& in,
                             const std::vector<cl_uint>& words, size_t local)
{
    const size_t items = in.size();
    for (int index = 0; index < BenchSupport::kPipelineCorpusKernels; ++index)
    {
        std::vector<float> out(items);
        std::vector<cl_uint> updated(words);
        cl_mem bin = device.Buffer(items * 4, in.data()), bout = device.Buffer(items * 4, out.data()),
               bwords = device.Buffer(items * 4, updated.data());
        std::string name = "k";
        name += std::to_string(index);
        device.Run(program, name, {bin, bout, bwords}, {}, items, local);
        device.Read(bout, items * 4, out.data());
        device.Read(bwords, items * 4, updated.data());
        const uint64_t hash = Fnv(updated.data(), items * 4, Fnv(out.data(), items * 4));
        std::printf("%s %016llx\n", name.c_str(), static_cast<unsigned long long>(hash));
        for (cl_mem m : {bin, bout, bwords})
            clReleaseMemObject(m);
    }
}

/// The standard output of this program run with `arguments` in a child
/// process, with `environment` set first (an empty value unsets the
/// variable). `status` is pclose()'s, or -1 when no child was started.
inline std::string RunChild(const std::string& arguments,
                            const std::map<std::string, std::string>& environment, int& status)
{
    for (const auto& [name, value] : environment)
    {
        if (value.empty())
            unsetenv(name.c_str());
        else
            setenv(name.c_str(), value.c_str(), 1);
    }
    std::string output;
    char self[4096] = {};
    const ssize_t length = readlink("/proc/self/exe", self, sizeof(self) - 1);
    status = -1;
    // The path goes into a shell command between single quotes.
    if (length <= 0 || std::string(self).find('\'') != std::string::npos)
        return output;
    std::string command = "'";
    command.append(self).append("' ").append(arguments);
    FILE* child = popen(command.c_str(), "r");
    if (!child)
        return output;
    char buffer[4096];
    size_t n = 0;
    while ((n = std::fread(buffer, 1, sizeof(buffer), child)) > 0)
        output.append(buffer, n);
    status = pclose(child);
    return output;
}

} // namespace LoaderTest
