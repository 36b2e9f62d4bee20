//===- ScalarPassesDifferential.cpp - The scalar passes on and off --------===//
//
// Through the ICD loader alone, with the library's real back end: the twenty
// kernels of the pipeline corpus (bench/support/PipelineCorpus.h) and a
// kernel that divides behind an unpredictable branch, over generated inputs
// (the divisors a quarter zeros).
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

#include "PipelineCorpus.h"

#include <CL/cl.h>

#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <random>
#include <string>
#include <sys/wait.h>
#include <unistd.h>
#include <vector>

namespace
{

int failures = 0;

void Check(bool condition, const std::string& what)
{
    if (!condition)
    {
        std::fprintf(stderr, "FAILED: %s\n", what.c_str());
        ++failures;
    }
}


uint64_t Fnv(const void* bytes, size_t size, uint64_t hash = 14695981039346656037ull)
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

    ~Device()
    {
        if (queue)
            clReleaseCommandQueue(queue);
        if (context)
            clReleaseContext(context);
    }

    cl_mem Buffer(size_t bytes, const void* data)
    {
        cl_int error = CL_SUCCESS;
        cl_mem buffer = clCreateBuffer(context, CL_MEM_READ_WRITE | CL_MEM_COPY_HOST_PTR, bytes,
                                       const_cast<void*>(data), &error);
        Check(error == CL_SUCCESS, "clCreateBuffer");
        return buffer;
    }

    /// Runs `name` of `program` over `global` items in groups of `local`
    /// with the buffers as its arguments.
    void Run(cl_program program, const char* name, const std::vector<cl_mem>& buffers,
             size_t global, size_t local)
    {
        cl_int error = CL_SUCCESS;
        cl_kernel kernel = clCreateKernel(program, name, &error);
        Check(error == CL_SUCCESS, std::string("clCreateKernel ") + name);
        if (!kernel)
            return;
        for (cl_uint i = 0; i < buffers.size(); ++i)
            clSetKernelArg(kernel, i, sizeof(cl_mem), &buffers[i]);
        Check(clEnqueueNDRangeKernel(queue, kernel, 1, nullptr, &global, &local, 0, nullptr,
                                     nullptr) == CL_SUCCESS &&
                  clFinish(queue) == CL_SUCCESS,
              std::string("run ") + name);
        clReleaseKernel(kernel);
    }

    void Read(cl_mem buffer, size_t bytes, void* to)
    {
        Check(clEnqueueReadBuffer(queue, buffer, CL_TRUE, 0, bytes, to, 0, nullptr, nullptr) ==
                  CL_SUCCESS,
              "clEnqueueReadBuffer");
    }
};

int RunHere()
{
    Device device;
    if (!device.Open())
    {
        std::fprintf(stderr, "no OpenCL CPU device\n");
        return 1;
    }
    std::string source = BenchSupport::UnpredictableDivisionKernel();
    for (int index = 0; index < BenchSupport::kPipelineCorpusKernels; ++index)
        source += BenchSupport::PipelineCorpusKernel(index);
    const char* text = source.c_str();
    cl_int error = CL_SUCCESS;
    cl_program program = clCreateProgramWithSource(device.context, 1, &text, nullptr, &error);
    if (clBuildProgram(program, 1, &device.device, "-cl-std=CL3.0", nullptr, nullptr) !=
        CL_SUCCESS)
    {
        static char log[1 << 16];
        clGetProgramBuildInfo(program, device.device, CL_PROGRAM_BUILD_LOG, sizeof(log) - 1, log,
                              nullptr);
        std::fprintf(stderr, "build failed:\n%s\n", log);
        return 1;
    }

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
        device.Run(program, "divide", {ba, bb, bx}, kItems, 256);
        device.Read(bx, kItems * 4, x.data());
        size_t wrong = 0;
        for (size_t i = 0; i < kItems; ++i)
            wrong += x[i] != (b[i] != 0 ? a[i] / b[i] : a[i]);
        Check(wrong == 0, std::to_string(wrong) + " wrong quotients");
        std::printf("divide %016llx\n", static_cast<unsigned long long>(Fnv(x.data(), kItems * 4)));
        for (cl_mem m : {ba, bb, bx})
            clReleaseMemObject(m);
    }

    constexpr size_t kItems = size_t(1) << 14;
    std::vector<float> in(kItems);
    std::vector<cl_uint> words(kItems);
    for (size_t i = 0; i < kItems; ++i)
    {
        in[i] = static_cast<float>(random() % 2048) / 512.0f - 2.0f;
        words[i] = static_cast<cl_uint>(random());
    }
    for (int index = 0; index < BenchSupport::kPipelineCorpusKernels; ++index)
    {
        std::vector<float> out(kItems);
        std::vector<cl_uint> updated(words);
        cl_mem bin = device.Buffer(kItems * 4, in.data()), bout = device.Buffer(kItems * 4, out.data()),
               bwords = device.Buffer(kItems * 4, updated.data());
        std::string name = "k";
        name += std::to_string(index);
        device.Run(program, name.c_str(), {bin, bout, bwords}, kItems, 256);
        device.Read(bout, kItems * 4, out.data());
        device.Read(bwords, kItems * 4, updated.data());
        const uint64_t hash = Fnv(updated.data(), kItems * 4, Fnv(out.data(), kItems * 4));
        std::printf("%s %016llx\n", name.c_str(), static_cast<unsigned long long>(hash));
        for (cl_mem m : {bin, bout, bwords})
            clReleaseMemObject(m);
    }
    clReleaseProgram(program);
    return failures == 0 ? 0 : 1;
}

/// The output of "run" in a process with CL_CONFIG_LLVM_OPTIONS=`options`.
std::string RunElsewhere(const std::string& options, int& status)
{
    if (options.empty())
        unsetenv("CL_CONFIG_LLVM_OPTIONS");
    else
        setenv("CL_CONFIG_LLVM_OPTIONS", options.c_str(), 1);
    std::string output;
    char self[4096] = {};
    const ssize_t length = readlink("/proc/self/exe", self, sizeof(self) - 1);
    if (length <= 0 || std::string(self).find('\'') != std::string::npos)
    {
        status = -1;
        return output;
    }
    std::string command = "'";
    command.append(self).append("' run");
    FILE* child = popen(command.c_str(), "r");
    if (!child)
    {
        status = -1;
        return output;
    }
    char buffer[4096];
    size_t n = 0;
    while ((n = std::fread(buffer, 1, sizeof(buffer), child)) > 0)
        output.append(buffer, n);
    status = pclose(child);
    return output;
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
        const std::string output = RunElsewhere(argv[i], status);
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
