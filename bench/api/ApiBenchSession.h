// The device, context and queue an API bench runs on, through the loader,
// and building its OpenCL C.
#pragma once

#include <CL/cl.h>

#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <initializer_list>
#include <string>
#include <vector>

struct ApiBenchSession
{
    cl_device_id device = nullptr;
    cl_context context = nullptr;
    cl_command_queue queue = nullptr;

    ApiBenchSession()
    {
        cl_platform_id platform = nullptr;
        if (clGetPlatformIDs(1, &platform, nullptr) != CL_SUCCESS ||
            clGetDeviceIDs(platform, CL_DEVICE_TYPE_CPU, 1, &device, nullptr) != CL_SUCCESS)
        {
            std::fprintf(stderr, "no CPU device through the loader\n");
            std::exit(1);
        }
        context = clCreateContext(nullptr, 1, &device, nullptr, nullptr, nullptr);
        queue = clCreateCommandQueueWithProperties(context, device, nullptr, nullptr);
    }

    /// A session on `onDevice`, for a bench whose loader lists other platforms too.
    explicit ApiBenchSession(cl_device_id onDevice) : device(onDevice)
    {
        context = clCreateContext(nullptr, 1, &device, nullptr, nullptr, nullptr);
        queue = clCreateCommandQueueWithProperties(context, device, nullptr, nullptr);
    }

    /// Builds `source` with `options`; a failed build ends the bench with its log.
    cl_program Build(const char* source, const char* options)
    {
        cl_program program = clCreateProgramWithSource(context, 1, &source, nullptr, nullptr);
        if (clBuildProgram(program, 1, &device, options, nullptr, nullptr) != CL_SUCCESS)
        {
            std::string log(1 << 16, '\0');
            clGetProgramBuildInfo(program, device, CL_PROGRAM_BUILD_LOG, log.size() - 1, log.data(), nullptr);
            std::fprintf(stderr, "build \"%s\" failed:\n%s\n", options, log.c_str());
            std::exit(1);
        }
        return program;
    }

    /// A read-only copy of `data`, or a read-write buffer without it.
    cl_mem Buffer(size_t bytes, const void* data = nullptr)
    {
        return clCreateBuffer(context, data ? CL_MEM_READ_ONLY | CL_MEM_COPY_HOST_PTR : CL_MEM_READ_WRITE, bytes,
                              const_cast<void*>(data), nullptr);
    }

    /// One launch of `kernel` over `items` work-items in groups of `local`,
    /// waited for; false when it failed.
    bool Launch(cl_kernel kernel, size_t items, size_t local)
    {
        return clEnqueueNDRangeKernel(queue, kernel, 1, nullptr, &items, &local, 0, nullptr, nullptr) ==
                   CL_SUCCESS &&
               clFinish(queue) == CL_SUCCESS;
    }

    /// FNV-1a over the first `words` 32-bit words of each of `buffers` in
    /// turn, as 16 hexadecimal digits: the label that shows whether two
    /// processes' code computes the same.
    std::string Checksum(std::initializer_list<cl_mem> buffers, size_t words)
    {
        std::vector<uint32_t> values(words);
        uint64_t hash = 14695981039346656037ull;
        for (cl_mem buffer : buffers)
        {
            clEnqueueReadBuffer(queue, buffer, CL_TRUE, 0, words * 4, values.data(), 0, nullptr, nullptr);
            for (uint32_t word : values)
                hash = (hash ^ word) * 1099511628211ull;
        }
        char text[32];
        std::snprintf(text, sizeof(text), "%016llx", static_cast<unsigned long long>(hash));
        return text;
    }
};
