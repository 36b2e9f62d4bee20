// The device, context and queue an API bench runs on, through the loader,
// and building its OpenCL C.
#pragma once

#include <CL/cl.h>

#include <cstdio>
#include <cstdlib>
#include <string>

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
};
