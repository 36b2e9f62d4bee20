/* What the platform answers and what it keeps when an application tries it
 * as a hostile one would, through the ICD loader alone, over the library's
 * real back end and workers. One mode per process, named by the first
 * argument:
 *   errors         bad arguments of maps, memory objects, contexts,
 *                  sub-devices, pipes, kernel arguments, launches, compiles,
 *                  extension look-ups, execution info and failed wait lists,
 *                  side by side with the codes OpenCL gives them;
 *   device_queues  the on-device queue answers, creation and default queue
 *                  agree with the device-side enqueue capability;
 *   sub_devices    sub-devices created and released thousands of times, bare
 *                  and with a context and a queue of their own, do not grow
 *                  the resident memory;
 *   held_objects   a memory object released while a read, write, fill,
 *                  map/unmap or copy of it runs goes (its destructor
 *                  callback runs) when the command completes, not when its
 *                  event goes; 64 MiB rounds of them do not grow the
 *                  resident memory.
 * Exit status 0 when every check holds. */

#include <CL/cl.h>

#include <stdint.h>
#include <stdio.h>
#include <stdlib.h>
#include <string.h>

#include "CBuild.h"
#include "CChecks.h"

#if defined(__SANITIZE_ADDRESS__)
#define UNDER_ASAN 1
#elif defined(__has_feature)
#if __has_feature(address_sanitizer)
#define UNDER_ASAN 1
#endif
#endif
#ifndef UNDER_ASAN
#define UNDER_ASAN 0
#endif

static cl_platform_id platform;
static cl_device_id device;
static cl_context context;
static cl_command_queue queue;

#define CHECK_CODE(expected, call)                                                                 \
    do                                                                                             \
    {                                                                                              \
        cl_int got_ = (call);                                                                      \
        CHECK(got_ == (expected), "%s: %d, expected %d (%s)", #call, got_, (int)(expected),        \
              #expected);                                                                          \
    } while (0)

/* Resident memory of this process in KiB, from /proc/self/status. */
static long ResidentKiB(void)
{
    FILE* file = fopen("/proc/self/status", "r");
    if (file == NULL)
        return -1;
    char line[256];
    long kib = -1;
    while (fgets(line, sizeof(line), file) != NULL)
        if (strncmp(line, "VmRSS:", 6) == 0)
        {
            kib = strtol(line + 6, NULL, 10);
            break;
        }
    fclose(file);
    return kib;
}

static cl_mem NewBuffer(cl_mem_flags flags, size_t size)
{
    cl_int error = CL_INVALID_VALUE;
    cl_mem buffer = clCreateBuffer(context, flags, size, NULL, &error);
    CHECK(buffer != NULL && error == CL_SUCCESS, "buffer (flags %#llx, %zu bytes): %d",
          (unsigned long long)flags, size, error);
    return buffer;
}

static cl_mem NewImage2D(cl_mem_flags flags, cl_channel_order order, cl_channel_type type)
{
    const cl_image_format format = {order, type};
    cl_image_desc desc;
    memset(&desc, 0, sizeof(desc));
    desc.image_type = CL_MEM_OBJECT_IMAGE2D;
    desc.image_width = 16;
    desc.image_height = 16;
    cl_int error = CL_INVALID_VALUE;
    cl_mem image = clCreateImage(context, flags, &format, &desc, NULL, &error);
    CHECK(image != NULL && error == CL_SUCCESS, "image (flags %#llx, order %#x): %d",
          (unsigned long long)flags, order, error);
    return image;
}

static cl_kernel NewKernel(cl_program program, const char* name)
{
    cl_int error = CL_INVALID_VALUE;
    cl_kernel kernel = clCreateKernel(program, name, &error);
    CHECK(kernel != NULL && error == CL_SUCCESS, "clCreateKernel(%s): %d", name, error);
    return kernel;
}

static cl_int EventStatus(cl_event event)
{
    cl_int status = 1;
    CHECK_CALL(clGetEventInfo(event, CL_EVENT_COMMAND_EXECUTION_STATUS, sizeof(status), &status,
                              NULL));
    return status;
}

/* Errors ------------------------------------------------------------------ */

static const char* const kErrorSource =
    "kernel void take_pointer(global int* p) { p[get_global_id(0)] = 7; }\n"
    "kernel void take_images(read_only image2d_t r, write_only image2d_t w,\n"
    "                        read_only image2d_depth_t d, global float* out)\n"
    "{\n"
    "  write_imagef(w, (int2)(0, 0), read_imagef(r, (int2)(0, 0)));\n"
    "  out[0] = read_imagef(d, (int2)(0, 0));\n"
    "}\n"
    "__attribute__((reqd_work_group_size(4, 1, 1)))\n"
    "kernel void fixed(global int* out) { out[get_global_id(0)] = (int)get_local_size(0); }\n"
    "kernel void plane(global int* out) { if (get_global_id(0) == 0) out[0] = 1; }\n";

/* Map flags against host access, sizes and unknown bits; buffers and images
   answer alike. */
static void MapErrors(void)
{
    struct
    {
        const char* name;
        cl_mem_flags hostAccess;
        cl_map_flags mapFlags;
        cl_int expected;
    } const rows[] = {
        {"read of host-write-only", CL_MEM_HOST_WRITE_ONLY, CL_MAP_READ, CL_INVALID_OPERATION},
        {"read of host-no-access", CL_MEM_HOST_NO_ACCESS, CL_MAP_READ, CL_INVALID_OPERATION},
        {"write of host-read-only", CL_MEM_HOST_READ_ONLY, CL_MAP_WRITE, CL_INVALID_OPERATION},
        {"invalidate of host-read-only", CL_MEM_HOST_READ_ONLY, CL_MAP_WRITE_INVALIDATE_REGION,
         CL_INVALID_OPERATION},
        {"write of host-no-access", CL_MEM_HOST_NO_ACCESS, CL_MAP_WRITE, CL_INVALID_OPERATION},
        {"unknown bit", 0, CL_MAP_READ | 0x40, CL_INVALID_VALUE},
        {"invalidate with read", 0, CL_MAP_WRITE_INVALIDATE_REGION | CL_MAP_READ,
         CL_INVALID_VALUE},
        {"invalidate with write", 0, CL_MAP_WRITE_INVALIDATE_REGION | CL_MAP_WRITE,
         CL_INVALID_VALUE},
        {"unknown bit on host-read-only", CL_MEM_HOST_READ_ONLY, CL_MAP_READ | 0x100,
         CL_INVALID_VALUE},
        {"read of host-read-only", CL_MEM_HOST_READ_ONLY, CL_MAP_READ, CL_SUCCESS},
        {"write of host-write-only", CL_MEM_HOST_WRITE_ONLY, CL_MAP_WRITE, CL_SUCCESS},
    };
    for (size_t i = 0; i < sizeof(rows) / sizeof(rows[0]); ++i)
    {
        cl_mem buffer = NewBuffer(CL_MEM_READ_WRITE | rows[i].hostAccess, 256);
        cl_mem image = NewImage2D(CL_MEM_READ_WRITE | rows[i].hostAccess, CL_RGBA, CL_UNORM_INT8);
        if (buffer == NULL || image == NULL)
            continue;
        cl_int error = 1;
        void* mapped = clEnqueueMapBuffer(queue, buffer, CL_TRUE, rows[i].mapFlags, 0, 256, 0,
                                          NULL, NULL, &error);
        CHECK(error == rows[i].expected && (mapped != NULL) == (error == CL_SUCCESS),
              "map buffer, %s: %d (%p), expected %d", rows[i].name, error, mapped,
              rows[i].expected);
        if (mapped != NULL)
            CHECK_CALL(clEnqueueUnmapMemObject(queue, buffer, mapped, 0, NULL, NULL));

        const size_t origin[3] = {0, 0, 0}, region[3] = {16, 16, 1};
        size_t rowPitch = 0;
        error = 1;
        mapped = clEnqueueMapImage(queue, image, CL_TRUE, rows[i].mapFlags, origin, region,
                                   &rowPitch, NULL, 0, NULL, NULL, &error);
        CHECK(error == rows[i].expected && (mapped != NULL) == (error == CL_SUCCESS),
              "map image, %s: %d (%p), expected %d", rows[i].name, error, mapped,
              rows[i].expected);
        if (mapped != NULL)
            CHECK_CALL(clEnqueueUnmapMemObject(queue, image, mapped, 0, NULL, NULL));
        CHECK_CALL(clFinish(queue));
        clReleaseMemObject(image);
        clReleaseMemObject(buffer);
    }

    /* A map of no bytes is refused and raises no map count. */
    cl_mem buffer = NewBuffer(CL_MEM_READ_WRITE, 256);
    cl_int error = 1;
    void* mapped =
        clEnqueueMapBuffer(queue, buffer, CL_TRUE, CL_MAP_READ, 16, 0, 0, NULL, NULL, &error);
    CHECK(mapped == NULL && error == CL_INVALID_VALUE, "map of 0 bytes: %d (%p)", error, mapped);
    cl_uint mapCount = 99;
    CHECK_CALL(clGetMemObjectInfo(buffer, CL_MEM_MAP_COUNT, sizeof(mapCount), &mapCount, NULL));
    CHECK(mapCount == 0, "map count after a refused map: %u", mapCount);
    clReleaseMemObject(buffer);

    void* svm = clSVMAlloc(context, CL_MEM_READ_WRITE, 256, 0);
    CHECK(svm != NULL, "clSVMAlloc");
    if (svm != NULL)
    {
        CHECK_CODE(CL_INVALID_VALUE, clEnqueueSVMMap(queue, CL_TRUE, CL_MAP_READ | 0x40, svm, 256,
                                                     0, NULL, NULL));
        CHECK_CODE(CL_INVALID_VALUE,
                   clEnqueueSVMMap(queue, CL_TRUE, CL_MAP_WRITE_INVALIDATE_REGION | CL_MAP_READ,
                                   svm, 256, 0, NULL, NULL));
        CHECK_CALL(clEnqueueSVMMap(queue, CL_TRUE, CL_MAP_WRITE_INVALIDATE_REGION, svm, 256, 0,
                                   NULL, NULL));
        CHECK_CALL(clEnqueueSVMUnmap(queue, svm, 0, NULL, NULL));
        CHECK_CALL(clFinish(queue));
        clSVMFree(context, svm);
    }
}

/* Property lists, sub-buffer flags and pipe flags. */
static void MemoryObjectErrors(void)
{
    const cl_mem_properties unknown[] = {0x7777, 1, 0};
    cl_int error = 1;
    cl_mem buffer =
        clCreateBufferWithProperties(context, unknown, CL_MEM_READ_WRITE, 64, NULL, &error);
    CHECK(buffer == NULL && error == CL_INVALID_PROPERTY,
          "buffer with an unknown property: %d (%p)", error, (void*)buffer);
    const cl_image_format format = {CL_RGBA, CL_UNORM_INT8};
    cl_image_desc desc;
    memset(&desc, 0, sizeof(desc));
    desc.image_type = CL_MEM_OBJECT_IMAGE2D;
    desc.image_width = 4;
    desc.image_height = 4;
    error = 1;
    cl_mem image = clCreateImageWithProperties(context, unknown, CL_MEM_READ_WRITE, &format, &desc,
                                               NULL, &error);
    CHECK(image == NULL && error == CL_INVALID_PROPERTY,
          "image with an unknown property: %d (%p)", error, (void*)image);
    const cl_mem_properties empty[] = {0};
    buffer = clCreateBufferWithProperties(context, empty, CL_MEM_READ_WRITE, 64, NULL, &error);
    CHECK(buffer != NULL && error == CL_SUCCESS, "buffer with an empty property list: %d", error);
    if (buffer != NULL)
        clReleaseMemObject(buffer);

    cl_mem parent = NewBuffer(CL_MEM_READ_WRITE, 4096);
    const cl_buffer_region region = {0, 1024};
    const cl_mem_flags hostPointerFlags[] = {CL_MEM_USE_HOST_PTR, CL_MEM_ALLOC_HOST_PTR,
                                             CL_MEM_COPY_HOST_PTR};
    for (size_t i = 0; i < 3; ++i)
    {
        error = 1;
        cl_mem sub = clCreateSubBuffer(parent, CL_MEM_READ_WRITE | hostPointerFlags[i],
                                       CL_BUFFER_CREATE_TYPE_REGION, &region, &error);
        CHECK(sub == NULL && error == CL_INVALID_VALUE, "sub-buffer with flags %#llx: %d",
              (unsigned long long)hostPointerFlags[i], error);
    }
    clReleaseMemObject(parent);

    const cl_mem_flags pipeFlags[] = {CL_MEM_READ_ONLY, CL_MEM_WRITE_ONLY,
                                      CL_MEM_HOST_READ_ONLY};
    for (size_t i = 0; i < 3; ++i)
    {
        error = 1;
        cl_mem pipe = clCreatePipe(context, pipeFlags[i], 4, 16, NULL, &error);
        CHECK(pipe == NULL && error == CL_INVALID_VALUE, "pipe with flags %#llx: %d",
              (unsigned long long)pipeFlags[i], error);
    }
    cl_mem pipe = clCreatePipe(context, CL_MEM_READ_WRITE | CL_MEM_HOST_NO_ACCESS, 4, 16, NULL,
                               &error);
    CHECK(pipe != NULL && error == CL_SUCCESS, "pipe read-write, no host access: %d", error);
    if (pipe != NULL)
        clReleaseMemObject(pipe);
}

static void ContextErrors(void)
{
    const cl_context_properties badSync[] = {CL_CONTEXT_INTEROP_USER_SYNC, 2, 0};
    cl_int error = 1;
    cl_context other = clCreateContext(badSync, 1, &device, NULL, NULL, &error);
    CHECK(other == NULL && error == CL_INVALID_PROPERTY, "user sync 2: %d", error);
    error = 1;
    const cl_context_properties badSyncWithPlatform[] = {
        CL_CONTEXT_PLATFORM, (cl_context_properties)platform, CL_CONTEXT_INTEROP_USER_SYNC, -1,
        0};
    other = clCreateContextFromType(badSyncWithPlatform, CL_DEVICE_TYPE_CPU, NULL, NULL, &error);
    CHECK(other == NULL && error == CL_INVALID_PROPERTY, "from type, user sync -1: %d", error);
    const cl_context_properties goodSync[] = {CL_CONTEXT_PLATFORM,
                                              (cl_context_properties)platform,
                                              CL_CONTEXT_INTEROP_USER_SYNC, CL_TRUE, 0};
    other = clCreateContext(goodSync, 1, &device, NULL, NULL, &error);
    CHECK(other != NULL && error == CL_SUCCESS, "user sync true: %d", error);
    if (other != NULL)
        clReleaseContext(other);
}

static void SubDeviceErrors(void)
{
    cl_uint units = 0, maxSubDevices = 0;
    CHECK_CALL(clGetDeviceInfo(device, CL_DEVICE_MAX_COMPUTE_UNITS, sizeof(units), &units, NULL));
    CHECK_CALL(clGetDeviceInfo(device, CL_DEVICE_PARTITION_MAX_SUB_DEVICES, sizeof(maxSubDevices),
                               &maxSubDevices, NULL));
    if (units < 2)
    {
        printf("one compute unit: sub-device rows skipped\n");
        return;
    }
    cl_device_id out[512];
    cl_uint count = 0;
    const cl_device_partition_property tooMany[] = {
        CL_DEVICE_PARTITION_BY_COUNTS, (cl_device_partition_property)units, 1,
        CL_DEVICE_PARTITION_BY_COUNTS_LIST_END, 0};
    CHECK_CODE(CL_INVALID_DEVICE_PARTITION_COUNT,
               clCreateSubDevices(device, tooMany, 512, out, &count));
    CHECK_CODE(CL_INVALID_DEVICE_PARTITION_COUNT,
               clCreateSubDevices(device, tooMany, 0, NULL, &count));

    /* One entry more than the device may be split into. */
    if (maxSubDevices < 500)
    {
        cl_device_partition_property longList[512];
        size_t n = 0;
        longList[n++] = CL_DEVICE_PARTITION_BY_COUNTS;
        for (cl_uint i = 0; i <= maxSubDevices; ++i)
            longList[n++] = 1;
        longList[n++] = CL_DEVICE_PARTITION_BY_COUNTS_LIST_END;
        longList[n++] = 0;
        CHECK_CODE(CL_INVALID_DEVICE_PARTITION_COUNT,
                   clCreateSubDevices(device, longList, 512, out, &count));
    }

    /* Affinity domains the device does not list. */
    cl_device_affinity_domain domains = 0;
    CHECK_CALL(clGetDeviceInfo(device, CL_DEVICE_PARTITION_AFFINITY_DOMAIN, sizeof(domains),
                               &domains, NULL));
    const cl_device_affinity_domain candidates[] = {
        CL_DEVICE_AFFINITY_DOMAIN_NUMA, CL_DEVICE_AFFINITY_DOMAIN_L4_CACHE,
        CL_DEVICE_AFFINITY_DOMAIN_L3_CACHE, CL_DEVICE_AFFINITY_DOMAIN_L2_CACHE,
        CL_DEVICE_AFFINITY_DOMAIN_L1_CACHE, CL_DEVICE_AFFINITY_DOMAIN_NEXT_PARTITIONABLE};
    for (size_t i = 0; i < sizeof(candidates) / sizeof(candidates[0]); ++i)
    {
        if ((domains & candidates[i]) != 0)
            continue;
        const cl_device_partition_property byDomain[] = {
            CL_DEVICE_PARTITION_BY_AFFINITY_DOMAIN, (cl_device_partition_property)candidates[i],
            0};
        CHECK_CODE(CL_INVALID_VALUE, clCreateSubDevices(device, byDomain, 512, out, &count));
    }

    /* A by-counts sub-device answers the list it was made from, whole. */
    const cl_device_partition_property byCounts[] = {CL_DEVICE_PARTITION_BY_COUNTS, 1, 1,
                                                     CL_DEVICE_PARTITION_BY_COUNTS_LIST_END, 0};
    count = 0;
    CHECK_CALL(clCreateSubDevices(device, byCounts, 2, out, &count));
    CHECK(count == 2, "by counts {1, 1}: %u sub-devices", count);
    if (count == 2)
    {
        cl_device_partition_property type[8];
        memset(type, 0x5A, sizeof(type));
        size_t size = 0;
        CHECK_CALL(clGetDeviceInfo(out[0], CL_DEVICE_PARTITION_TYPE, sizeof(type), type, &size));
        CHECK(size == sizeof(byCounts) && memcmp(type, byCounts, sizeof(byCounts)) == 0,
              "partition type of a by-counts sub-device: %zu bytes", size);
        clReleaseDevice(out[0]);
        clReleaseDevice(out[1]);
    }
}

/* Kernel arguments: a pipe for a pointer, image access and image kinds. */
static void KernelArgumentErrors(cl_program program)
{
    cl_kernel pointer = NewKernel(program, "take_pointer");
    cl_int error = 1;
    cl_mem pipe = clCreatePipe(context, 0, 4, 16, NULL, &error);
    CHECK(pipe != NULL, "pipe: %d", error);
    if (pointer != NULL && pipe != NULL)
        CHECK_CODE(CL_INVALID_ARG_VALUE, clSetKernelArg(pointer, 0, sizeof(pipe), &pipe));
    if (pipe != NULL)
        clReleaseMemObject(pipe);
    if (pointer != NULL)
        clReleaseKernel(pointer);

    cl_kernel images = NewKernel(program, "take_images");
    cl_mem readOnly = NewImage2D(CL_MEM_READ_ONLY, CL_RGBA, CL_UNORM_INT8);
    cl_mem writeOnly = NewImage2D(CL_MEM_WRITE_ONLY, CL_RGBA, CL_UNORM_INT8);
    cl_mem readWrite = NewImage2D(CL_MEM_READ_WRITE, CL_RGBA, CL_UNORM_INT8);
    cl_mem depth = NewImage2D(CL_MEM_READ_ONLY, CL_DEPTH, CL_FLOAT);
    cl_mem buffer = NewBuffer(CL_MEM_READ_WRITE, 64);
    if (images == NULL || !readOnly || !writeOnly || !readWrite || !depth || !buffer)
        return;
    struct
    {
        const char* name;
        cl_uint index;
        cl_mem value;
        cl_int expected;
    } const rows[] = {
        {"write-only image for a read_only argument", 0, writeOnly, CL_INVALID_ARG_VALUE},
        {"read-only image for a write_only argument", 1, readOnly, CL_INVALID_ARG_VALUE},
        {"buffer for a read_only image argument", 0, buffer, CL_INVALID_MEM_OBJECT},
        {"buffer for a write_only image argument", 1, buffer, CL_INVALID_MEM_OBJECT},
        {"buffer for a depth image argument", 2, buffer, CL_INVALID_MEM_OBJECT},
        {"depth image for a plain image argument", 0, depth, CL_INVALID_MEM_OBJECT},
        {"read-only image for a read_only argument", 0, readOnly, CL_SUCCESS},
        {"read-write image for a read_only argument", 0, readWrite, CL_SUCCESS},
        {"write-only image for a write_only argument", 1, writeOnly, CL_SUCCESS},
        {"read-write image for a write_only argument", 1, readWrite, CL_SUCCESS},
        {"depth image for a depth argument", 2, depth, CL_SUCCESS},
        {"buffer for a pointer argument", 3, buffer, CL_SUCCESS},
    };
    for (size_t i = 0; i < sizeof(rows) / sizeof(rows[0]); ++i)
    {
        error = clSetKernelArg(images, rows[i].index, sizeof(cl_mem), &rows[i].value);
        CHECK(error == rows[i].expected, "%s: %d, expected %d", rows[i].name, error,
              rows[i].expected);
    }
    /* The refused values changed nothing: the accepted ones run. */
    const size_t one = 1;
    CHECK_CALL(clEnqueueNDRangeKernel(queue, images, 1, NULL, &one, NULL, 0, NULL, NULL));
    CHECK_CALL(clFinish(queue));
    clReleaseMemObject(buffer);
    clReleaseMemObject(depth);
    clReleaseMemObject(readWrite);
    clReleaseMemObject(writeOnly);
    clReleaseMemObject(readOnly);
    clReleaseKernel(images);
}

/* A required work-group size stands in for a null local size; global sizes
   whose product wraps are refused. */
static void LaunchErrors(cl_program program)
{
    cl_kernel fixed = NewKernel(program, "fixed");
    cl_mem out = NewBuffer(CL_MEM_READ_WRITE, 16 * sizeof(cl_int));
    if (fixed == NULL || out == NULL)
        return;
    size_t groupSize = 0;
    CHECK_CALL(clGetKernelWorkGroupInfo(fixed, device, CL_KERNEL_WORK_GROUP_SIZE,
                                        sizeof(groupSize), &groupSize, NULL));
    CHECK(groupSize == 4, "work-group size of a kernel that requires 4: %zu", groupSize);
    CHECK_CALL(clSetKernelArg(fixed, 0, sizeof(out), &out));
    const size_t global = 16;
    CHECK_CALL(clEnqueueNDRangeKernel(queue, fixed, 1, NULL, &global, NULL, 0, NULL, NULL));
    cl_int sizes[16] = {0};
    CHECK_CALL(clEnqueueReadBuffer(queue, out, CL_TRUE, 0, sizeof(sizes), sizes, 0, NULL, NULL));
    for (int i = 0; i < 16; ++i)
        CHECK(sizes[i] == 4, "local size seen by item %d: %d", i, sizes[i]);
    const size_t wrongLocal = 8;
    CHECK_CODE(CL_INVALID_WORK_GROUP_SIZE,
               clEnqueueNDRangeKernel(queue, fixed, 1, NULL, &global, &wrongLocal, 0, NULL, NULL));

    cl_kernel plane = NewKernel(program, "plane");
    if (plane != NULL)
    {
        CHECK_CALL(clSetKernelArg(plane, 0, sizeof(out), &out));
        const size_t huge[2] = {(size_t)1 << 33, (size_t)1 << 33};
        CHECK_CODE(CL_INVALID_GLOBAL_WORK_SIZE,
                   clEnqueueNDRangeKernel(queue, plane, 2, NULL, huge, NULL, 0, NULL, NULL));
        const size_t wide[3] = {(size_t)1 << 22, (size_t)1 << 21, (size_t)1 << 21};
        CHECK_CODE(CL_INVALID_GLOBAL_WORK_SIZE,
                   clEnqueueNDRangeKernel(queue, plane, 3, NULL, wide, NULL, 0, NULL, NULL));
        clReleaseKernel(plane);
    }
    CHECK_CALL(clFinish(queue));
    clReleaseMemObject(out);
    clReleaseKernel(fixed);
}

static void CompileErrors(void)
{
    const char* broken = "kernel void broken(global int* p) { p[0] = undeclared; }\n";
    cl_int error = 1;
    cl_program program = clCreateProgramWithSource(context, 1, &broken, NULL, &error);
    CHECK_CALL(error);
    CHECK_CODE(CL_COMPILE_PROGRAM_FAILURE,
               clCompileProgram(program, 1, &device, "", 0, NULL, NULL, NULL, NULL));
    clReleaseProgram(program);

    /* A compiled object handed back as a binary, built into a program whose
       kernel runs. */
    const char* source = "kernel void seven(global int* p) { p[get_global_id(0)] = 7; }\n";
    program = clCreateProgramWithSource(context, 1, &source, NULL, &error);
    CHECK_CALL(clCompileProgram(program, 1, &device, "", 0, NULL, NULL, NULL, NULL));
    size_t size = 0;
    CHECK_CALL(clGetProgramInfo(program, CL_PROGRAM_BINARY_SIZES, sizeof(size), &size, NULL));
    unsigned char* bytes = malloc(size ? size : 1);
    CHECK_CALL(clGetProgramInfo(program, CL_PROGRAM_BINARIES, sizeof(bytes), &bytes, NULL));
    clReleaseProgram(program);
    const unsigned char* binaries[1] = {bytes};
    cl_int status = 1;
    program = clCreateProgramWithBinary(context, 1, &device, &size, binaries, &status, &error);
    CHECK(program != NULL && error == CL_SUCCESS && status == CL_SUCCESS,
          "program from a compiled object: %d, %d", error, status);
    free(bytes);
    if (program == NULL)
        return;
    CHECK_CODE(CL_INVALID_OPERATION,
               clCompileProgram(program, 1, &device, "", 0, NULL, NULL, NULL, NULL));
    CHECK_CALL(clBuildProgram(program, 1, &device, "", NULL, NULL));
    cl_kernel kernel = NewKernel(program, "seven");
    cl_mem out = NewBuffer(CL_MEM_READ_WRITE, 8 * sizeof(cl_int));
    if (kernel != NULL && out != NULL)
    {
        CHECK_CALL(clSetKernelArg(kernel, 0, sizeof(out), &out));
        const size_t global = 8;
        CHECK_CALL(clEnqueueNDRangeKernel(queue, kernel, 1, NULL, &global, NULL, 0, NULL, NULL));
        cl_int values[8] = {0};
        CHECK_CALL(
            clEnqueueReadBuffer(queue, out, CL_TRUE, 0, sizeof(values), values, 0, NULL, NULL));
        for (int i = 0; i < 8; ++i)
            CHECK(values[i] == 7, "item %d of a kernel from a compiled object: %d", i, values[i]);
    }
    if (out != NULL)
        clReleaseMemObject(out);
    if (kernel != NULL)
        clReleaseKernel(kernel);
    clReleaseProgram(program);
}

static void CommandErrors(cl_program program)
{
    void* pointer = &program;
    CHECK_CODE(CL_INVALID_VALUE, clEnqueueSVMFree(queue, 0, &pointer, NULL, NULL, 0, NULL, NULL));
    CHECK_CALL(clEnqueueSVMFree(queue, 0, NULL, NULL, NULL, 0, NULL, NULL));
    CHECK_CODE(CL_INVALID_VALUE, clEnqueueMarker(queue, NULL));

    /* Execution info: a null list unsets the pointers set before, and the
       kernel runs without them. */
    cl_kernel kernel = NewKernel(program, "take_pointer");
    cl_mem out = NewBuffer(CL_MEM_READ_WRITE, 4 * sizeof(cl_int));
    void* svm = clSVMAlloc(context, CL_MEM_READ_WRITE, 4096, 0);
    if (kernel != NULL && out != NULL && svm != NULL)
    {
        CHECK_CALL(clSetKernelExecInfo(kernel, CL_KERNEL_EXEC_INFO_SVM_PTRS, sizeof(svm), &svm));
        CHECK_CALL(clSetKernelExecInfo(kernel, CL_KERNEL_EXEC_INFO_SVM_PTRS, 0, NULL));
        clSVMFree(context, svm);
        svm = NULL;
        CHECK_CALL(clSetKernelArg(kernel, 0, sizeof(out), &out));
        const size_t global = 4;
        CHECK_CALL(clEnqueueNDRangeKernel(queue, kernel, 1, NULL, &global, NULL, 0, NULL, NULL));
        cl_int values[4] = {0};
        CHECK_CALL(
            clEnqueueReadBuffer(queue, out, CL_TRUE, 0, sizeof(values), values, 0, NULL, NULL));
        CHECK(values[3] == 7, "kernel after its SVM pointers were unset: %d", values[3]);
    }
    if (svm != NULL)
        clSVMFree(context, svm);

    /* A command whose wait list failed reports that, not the failure itself. */
    cl_int error = 1;
    cl_event gate = clCreateUserEvent(context, &error);
    CHECK_CALL(error);
    cl_event marker = NULL, launch = NULL, after = NULL;
    CHECK_CALL(clEnqueueMarkerWithWaitList(queue, 1, &gate, &marker));
    if (kernel != NULL && out != NULL)
    {
        const size_t global = 4;
        CHECK_CALL(
            clEnqueueNDRangeKernel(queue, kernel, 1, NULL, &global, NULL, 1, &gate, &launch));
    }
    CHECK_CALL(clEnqueueMarkerWithWaitList(queue, 1, &marker, &after));
    CHECK_CALL(clSetUserEventStatus(gate, -1234));
    CHECK_CODE(CL_EXEC_STATUS_ERROR_FOR_EVENTS_IN_WAIT_LIST, clWaitForEvents(1, &after));
    CHECK(EventStatus(gate) == -1234, "user event status: %d", EventStatus(gate));
    CHECK(EventStatus(marker) == CL_EXEC_STATUS_ERROR_FOR_EVENTS_IN_WAIT_LIST,
          "marker after a failed user event: %d", EventStatus(marker));
    CHECK(EventStatus(after) == CL_EXEC_STATUS_ERROR_FOR_EVENTS_IN_WAIT_LIST,
          "marker two steps after a failed user event: %d", EventStatus(after));
    if (launch != NULL)
    {
        CHECK(EventStatus(launch) == CL_EXEC_STATUS_ERROR_FOR_EVENTS_IN_WAIT_LIST,
              "kernel after a failed user event: %d", EventStatus(launch));
        clReleaseEvent(launch);
    }
    clReleaseEvent(after);
    clReleaseEvent(marker);
    clReleaseEvent(gate);
    if (out != NULL)
        clReleaseMemObject(out);
    if (kernel != NULL)
        clReleaseKernel(kernel);
}

static void ExtensionLookupErrors(void)
{
    const char* name = "clCreateCommandBufferKHR";
    CHECK(clGetExtensionFunctionAddressForPlatform(platform, name) != NULL,
          "%s on our platform", name);
    /* Handles of our library that are no platform. */
    CHECK(clGetExtensionFunctionAddressForPlatform((cl_platform_id)device, name) == NULL,
          "%s on a device handle", name);
    CHECK(clGetExtensionFunctionAddressForPlatform((cl_platform_id)context, name) == NULL,
          "%s on a context handle", name);
}

static void Errors(void)
{
    MapErrors();
    MemoryObjectErrors();
    ContextErrors();
    SubDeviceErrors();
    cl_program program = BuildFromSource(context, device, kErrorSource, "-cl-std=CL3.0");
    if (program != NULL)
    {
        KernelArgumentErrors(program);
        LaunchErrors(program);
        CommandErrors(program);
        clReleaseProgram(program);
    }
    CompileErrors();
    ExtensionLookupErrors();
}

/* Device queues ----------------------------------------------------------- */

static void DeviceQueues(void)
{
    cl_device_device_enqueue_capabilities capabilities = 99;
    CHECK_CALL(clGetDeviceInfo(device, CL_DEVICE_DEVICE_ENQUEUE_CAPABILITIES,
                               sizeof(capabilities), &capabilities, NULL));
    cl_command_queue_properties onDevice = 99;
    cl_uint preferred = 99, maximum = 99, queues = 99, events = 99;
    CHECK_CALL(clGetDeviceInfo(device, CL_DEVICE_QUEUE_ON_DEVICE_PROPERTIES, sizeof(onDevice),
                               &onDevice, NULL));
    CHECK_CALL(clGetDeviceInfo(device, CL_DEVICE_QUEUE_ON_DEVICE_PREFERRED_SIZE,
                               sizeof(preferred), &preferred, NULL));
    CHECK_CALL(clGetDeviceInfo(device, CL_DEVICE_QUEUE_ON_DEVICE_MAX_SIZE, sizeof(maximum),
                               &maximum, NULL));
    CHECK_CALL(clGetDeviceInfo(device, CL_DEVICE_MAX_ON_DEVICE_QUEUES, sizeof(queues), &queues,
                               NULL));
    CHECK_CALL(clGetDeviceInfo(device, CL_DEVICE_MAX_ON_DEVICE_EVENTS, sizeof(events), &events,
                               NULL));

    const cl_queue_properties onDeviceList[] = {
        CL_QUEUE_PROPERTIES, CL_QUEUE_ON_DEVICE | CL_QUEUE_OUT_OF_ORDER_EXEC_MODE_ENABLE, 0};
    const cl_queue_properties defaultList[] = {
        CL_QUEUE_PROPERTIES,
        CL_QUEUE_ON_DEVICE | CL_QUEUE_ON_DEVICE_DEFAULT | CL_QUEUE_OUT_OF_ORDER_EXEC_MODE_ENABLE,
        0};
    cl_int error = 1;
    cl_command_queue deviceQueue =
        clCreateCommandQueueWithProperties(context, device, onDeviceList, &error);
    cl_int defaultError = 1;
    cl_command_queue defaultQueue =
        clCreateCommandQueueWithProperties(context, device, defaultList, &defaultError);

    if ((capabilities & CL_DEVICE_QUEUE_SUPPORTED) == 0)
    {
        CHECK(capabilities == 0, "capabilities %#llx without queue support",
              (unsigned long long)capabilities);
        CHECK(onDevice == 0 && preferred == 0 && maximum == 0 && queues == 0 && events == 0,
              "no device-side enqueue, yet on-device properties %#llx, sizes %u/%u, %u queues, "
              "%u events",
              (unsigned long long)onDevice, preferred, maximum, queues, events);
        CHECK(deviceQueue == NULL && error == CL_INVALID_QUEUE_PROPERTIES,
              "on-device queue without device-side enqueue: %d", error);
        CHECK(defaultQueue == NULL && defaultError == CL_INVALID_QUEUE_PROPERTIES,
              "default on-device queue without device-side enqueue: %d", defaultError);
        CHECK_CODE(CL_INVALID_OPERATION, clSetDefaultDeviceCommandQueue(context, device, queue));
        const cl_queue_properties sized[] = {CL_QUEUE_PROPERTIES,
                                             CL_QUEUE_ON_DEVICE |
                                                 CL_QUEUE_OUT_OF_ORDER_EXEC_MODE_ENABLE,
                                             CL_QUEUE_SIZE, 16, 0};
        deviceQueue = clCreateCommandQueueWithProperties(context, device, sized, &error);
        CHECK(deviceQueue == NULL && error == CL_INVALID_QUEUE_PROPERTIES,
              "sized on-device queue without device-side enqueue: %d", error);
        return;
    }
    CHECK((onDevice & CL_QUEUE_OUT_OF_ORDER_EXEC_MODE_ENABLE) != 0 && preferred > 0 &&
              preferred <= maximum && queues > 0 && events > 0,
          "device-side enqueue, yet on-device properties %#llx, sizes %u/%u, %u queues, "
          "%u events",
          (unsigned long long)onDevice, preferred, maximum, queues, events);
    CHECK(deviceQueue != NULL && error == CL_SUCCESS, "on-device queue: %d", error);
    CHECK(defaultQueue != NULL && defaultError == CL_SUCCESS, "default on-device queue: %d",
          defaultError);
    if (deviceQueue != NULL)
    {
        const cl_int expected = (capabilities & CL_DEVICE_QUEUE_REPLACEABLE_DEFAULT) != 0
                                    ? CL_SUCCESS
                                    : CL_INVALID_OPERATION;
        CHECK_CODE(expected, clSetDefaultDeviceCommandQueue(context, device, deviceQueue));
        clReleaseCommandQueue(deviceQueue);
    }
    if (defaultQueue != NULL)
        clReleaseCommandQueue(defaultQueue);
}

/* Sub-devices ------------------------------------------------------------- */

enum
{
    WARM_CYCLES = 300,
    MEASURED_CYCLES = 3000,
    WITH_QUEUE_CYCLES = 1000,
    /* A cycle that kept its sub-devices' records would grow by several KiB:
       thousands of cycles by tens of MiB. */
    GROWTH_LIMIT_KIB = 12 * 1024
};

/* Compute units per sub-device: 2, or 1 on a device of two (a sub-device is
   smaller than its parent). */
static cl_uint subDeviceUnits = 2;

static void SubDeviceCycle(int withQueue)
{
    const cl_device_partition_property equally[] = {CL_DEVICE_PARTITION_EQUALLY,
                                                    (cl_device_partition_property)subDeviceUnits, 0};
    cl_device_id subDevices[256];
    cl_uint count = 0;
    cl_int error = clCreateSubDevices(device, equally, 256, subDevices, &count);
    CHECK(error == CL_SUCCESS && count >= 1, "equally %u: %d, %u sub-devices", subDeviceUnits,
          error, count);
    if (error != CL_SUCCESS)
        return;
    if (withQueue)
    {
        cl_context own = clCreateContext(NULL, 1, &subDevices[0], NULL, NULL, &error);
        CHECK(own != NULL, "context of a sub-device: %d", error);
        cl_command_queue ownQueue =
            own ? clCreateCommandQueueWithProperties(own, subDevices[0], NULL, &error) : NULL;
        CHECK(ownQueue != NULL, "queue of a sub-device: %d", error);
        if (ownQueue != NULL)
        {
            CHECK_CALL(clEnqueueMarkerWithWaitList(ownQueue, 0, NULL, NULL));
            CHECK_CALL(clFinish(ownQueue));
            clReleaseCommandQueue(ownQueue);
        }
        if (own != NULL)
            clReleaseContext(own);
    }
    for (cl_uint i = 0; i < count; ++i)
        CHECK_CALL(clReleaseDevice(subDevices[i]));
}

static void SubDevicesFor(const char* what, int withQueue, int cycles)
{
    for (int i = 0; i < WARM_CYCLES && failures == 0; ++i)
        SubDeviceCycle(withQueue);
    const long before = ResidentKiB();
    for (int i = 0; i < cycles && failures == 0; ++i)
        SubDeviceCycle(withQueue);
    const long after = ResidentKiB();
    printf("%s: resident %ld KiB after %d cycles, %ld KiB after %d more\n", what, before,
           WARM_CYCLES, after, cycles);
    if (!UNDER_ASAN)
        CHECK(after - before < GROWTH_LIMIT_KIB, "%s: %d cycles grew the resident memory by %ld KiB",
              what, cycles, after - before);
}

static void SubDevices(void)
{
    cl_uint units = 0;
    CHECK_CALL(clGetDeviceInfo(device, CL_DEVICE_MAX_COMPUTE_UNITS, sizeof(units), &units, NULL));
    if (units < 2)
    {
        printf("one compute unit: nothing to partition\n");
        return;
    }
    subDeviceUnits = units > 2 ? 2 : 1;
    SubDevicesFor("bare sub-devices", 0, MEASURED_CYCLES);
    SubDevicesFor("sub-devices with a context and a queue", 1, WITH_QUEUE_CYCLES);
}

/* Held objects ------------------------------------------------------------ */

enum
{
    HELD_BYTES = 64 << 20,
    HELD_ROUNDS = 6
};

static void CL_CALLBACK CountDestruction(cl_mem object, void* counter)
{
    (void)object;
    __atomic_add_fetch((int*)counter, 1, __ATOMIC_SEQ_CST);
}

typedef enum
{
    HOLD_READ,
    HOLD_WRITE,
    HOLD_FILL,
    HOLD_FILL_IMAGE,
    HOLD_MAP_UNMAP,
    HOLD_COPY,
    HOLD_KINDS
} HoldKind;

static const char* const kHoldNames[HOLD_KINDS] = {"read",     "write",     "fill",
                                                   "fill image", "map/unmap", "copy"};

/* One object of `bytes`, released as soon as its commands are enqueued; the
   events of those commands come back in `events`. */
static int ReleasedWhileRunning(HoldKind kind, size_t bytes, unsigned char* host, cl_mem target,
                                int* destroyed, cl_event events[2])
{
    cl_int error = 1;
    cl_mem object = NULL;
    if (kind == HOLD_FILL_IMAGE)
    {
        const cl_image_format format = {CL_RGBA, CL_UNSIGNED_INT8};
        cl_image_desc desc;
        memset(&desc, 0, sizeof(desc));
        desc.image_type = CL_MEM_OBJECT_IMAGE2D;
        desc.image_width = bytes >= (1 << 20) ? 4096 : 64;
        desc.image_height = bytes / 4 / desc.image_width;
        object = clCreateImage(context, CL_MEM_READ_WRITE, &format, &desc, NULL, &error);
    }
    else
        object = clCreateBuffer(context, CL_MEM_READ_WRITE, bytes, NULL, &error);
    CHECK(object != NULL, "%s: object of %zu bytes: %d", kHoldNames[kind], bytes, error);
    if (object == NULL)
        return 0;
    CHECK_CALL(clSetMemObjectDestructorCallback(object, CountDestruction, destroyed));
    const cl_uint pattern = 0x01020304u;
    int made = 1;
    switch (kind)
    {
    case HOLD_READ:
        error = clEnqueueReadBuffer(queue, object, CL_FALSE, 0, bytes, host, 0, NULL, &events[0]);
        break;
    case HOLD_WRITE:
        error = clEnqueueWriteBuffer(queue, object, CL_FALSE, 0, bytes, host, 0, NULL, &events[0]);
        break;
    case HOLD_FILL:
        error = clEnqueueFillBuffer(queue, object, &pattern, sizeof(pattern), 0, bytes, 0, NULL,
                                    &events[0]);
        break;
    case HOLD_FILL_IMAGE:
    {
        const cl_uint4 colour = {{1, 2, 3, 4}};
        const size_t origin[3] = {0, 0, 0};
        const size_t width = bytes >= (1 << 20) ? 4096 : 64;
        const size_t region[3] = {width, bytes / 4 / width, 1};
        error = clEnqueueFillImage(queue, object, &colour, origin, region, 0, NULL, &events[0]);
        break;
    }
    case HOLD_MAP_UNMAP:
    {
        void* mapped = clEnqueueMapBuffer(queue, object, CL_FALSE, CL_MAP_WRITE, 0, bytes, 0,
                                          NULL, &events[0], &error);
        if (mapped != NULL)
        {
            CHECK_CALL(clWaitForEvents(1, &events[0]));
            memset(mapped, 0x5A, 4096);
            error = clEnqueueUnmapMemObject(queue, object, mapped, 0, NULL, &events[1]);
            made = 2;
        }
        break;
    }
    case HOLD_COPY:
        error = clEnqueueCopyBuffer(queue, object, target, 0, 0, bytes, 0, NULL, &events[0]);
        break;
    default:
        break;
    }
    CHECK(error == CL_SUCCESS, "%s: enqueue: %d", kHoldNames[kind], error);
    CHECK_CALL(clReleaseMemObject(object));
    return error == CL_SUCCESS ? made : made - 1;
}

static void HeldObjects(void)
{
    unsigned char* host = malloc(HELD_BYTES);
    CHECK(host != NULL, "host memory");
    if (host == NULL)
        return;
    memset(host, 0x33, HELD_BYTES);
    cl_mem target = NewBuffer(CL_MEM_READ_WRITE, HELD_BYTES);
    if (target == NULL)
    {
        free(host);
        return;
    }
    /* The copy target is written once before any rounds are measured, so the
       copy rounds' growth counts only the objects they release, not the first
       touch of the target's pages (and, under ThreadSanitizer, of their
       shadow, twice their size). */
    CHECK_CALL(clEnqueueWriteBuffer(queue, target, CL_TRUE, 0, HELD_BYTES, host, 0, NULL, NULL));
    for (int kind = 0; kind < HOLD_KINDS; ++kind)
    {
        /* Small objects first: the callback runs once the command completed,
           while its events are still held. */
        int destroyed = 0;
        cl_event events[2] = {NULL, NULL};
        const int made = ReleasedWhileRunning((HoldKind)kind, 64 * 1024, host, target,
                                              &destroyed, events);
        if (made > 0)
            CHECK_CALL(clWaitForEvents(made, events));
        CHECK_CALL(clFinish(queue));
        CHECK(__atomic_load_n(&destroyed, __ATOMIC_SEQ_CST) == 1,
              "%s: released object not destroyed after its command completed (%d callbacks)",
              kHoldNames[kind], destroyed);
        for (int i = 0; i < made; ++i)
            clReleaseEvent(events[i]);

        /* Then rounds of 64 MiB whose events are all kept. */
        cl_event kept[2 * HELD_ROUNDS];
        int keptCount = 0;
        destroyed = 0;
        const long before = ResidentKiB();
        for (int round = 0; round < HELD_ROUNDS; ++round)
        {
            const int n = ReleasedWhileRunning((HoldKind)kind, HELD_BYTES, host, target,
                                               &destroyed, kept + keptCount);
            if (n > 0)
                CHECK_CALL(clWaitForEvents(n, kept + keptCount));
            keptCount += n > 0 ? n : 0;
        }
        CHECK_CALL(clFinish(queue));
        const long after = ResidentKiB();
        printf("%s: resident %ld KiB before %d rounds of %d MiB, %ld KiB after, events held\n",
               kHoldNames[kind], before, HELD_ROUNDS, HELD_BYTES >> 20, after);
        CHECK(__atomic_load_n(&destroyed, __ATOMIC_SEQ_CST) == HELD_ROUNDS,
              "%s: %d of %d released objects destroyed while their events are held",
              kHoldNames[kind], destroyed, HELD_ROUNDS);
        if (!UNDER_ASAN)
            CHECK(after - before < 2 * (HELD_BYTES >> 10),
                  "%s: %d rounds grew the resident memory by %ld KiB", kHoldNames[kind],
                  HELD_ROUNDS, after - before);
        for (int i = 0; i < keptCount; ++i)
            clReleaseEvent(kept[i]);
    }
    clReleaseMemObject(target);
    free(host);
}

int main(int argc, char** argv)
{
    if (argc != 2)
    {
        fprintf(stderr, "usage: %s errors|device_queues|sub_devices|held_objects\n", argv[0]);
        return 2;
    }
    cl_uint count = 0;
    CHECK_CALL(clGetPlatformIDs(1, &platform, &count));
    if (count == 0)
        return 1;
    CHECK_CALL(clGetDeviceIDs(platform, CL_DEVICE_TYPE_CPU, 1, &device, NULL));
    cl_int error = CL_INVALID_VALUE;
    context = clCreateContext(NULL, 1, &device, NULL, NULL, &error);
    CHECK(context != NULL, "context: %d", error);
    if (context == NULL)
        return 1;
    queue = clCreateCommandQueueWithProperties(context, device, NULL, &error);
    CHECK(queue != NULL, "queue: %d", error);
    if (queue == NULL)
        return 1;
    const char* mode = argv[1];
    if (strcmp(mode, "errors") == 0)
        Errors();
    else if (strcmp(mode, "device_queues") == 0)
        DeviceQueues();
    else if (strcmp(mode, "sub_devices") == 0)
        SubDevices();
    else if (strcmp(mode, "held_objects") == 0)
        HeldObjects();
    else
    {
        fprintf(stderr, "unknown mode %s\n", mode);
        return 2;
    }
    CHECK_CALL(clReleaseCommandQueue(queue));
    CHECK_CALL(clReleaseContext(context));
    if (failures == 0)
        printf("all checks passed\n");
    return failures == 0 ? 0 : 1;
}
