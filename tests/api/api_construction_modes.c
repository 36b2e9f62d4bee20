/* Work-item ids under the sub-group construction mode of the process
 * (CL_CONFIG_CPU_SUB_GROUP_CONSTRUCTION, set per ctest entry), through the
 * ICD loader with the library's real back end, default and -cl-opt-disable:
 * every id and size query of every work-item, in a kernel without barriers
 * and in one that exchanges values through __local memory across a barrier,
 * equals the host's model of the range, offsets and smaller last groups
 * included, whatever the mode remaps inside, also when a required work-group
 * size fixes every group's size. clGetKernelSuggestedLocalWorkSizeKHR
 * answers the local size that a launch without one then runs with, in the
 * application's dimensions. Exit status 0 when every check holds. */

#include <CL/cl.h>
#include <CL/cl_ext.h>

#include <stdio.h>
#include <stdlib.h>
#include <string.h>

#include "CChecks.h"

/* Fields of a work-item's record; the record of the item at global
   coordinates c lies at the linear index of c (offsets removed). */
enum
{
    kWorkDim = 0,
    kGlobalId = 1,
    kLocalId = 4,
    kGroupId = 7,
    kLocalSize = 10,
    kEnqueuedLocalSize = 13,
    kNumGroups = 16,
    kGlobalOffset = 19,
    kGlobalSize = 22,
    kGlobalLinearId = 25,
    kLocalLinearId = 26,
    kExchanged = 27,
    kWritten = 28,
    kFields = 32
};

static const char* kSource =
    "global ulong* record(global ulong* out, ulong count) {\n"
    "  size_t slot = 0;\n"
    "  for (int d = 2; d >= 0; --d)\n"
    "    slot = slot * get_global_size(d) + get_global_id(d) - get_global_offset(d);\n"
    "  return slot < count ? out + slot * 32 : 0;\n"
    "}\n"
    "void dump(global ulong* o) {\n"
    "  o[0] = get_work_dim();\n"
    "  for (uint d = 0; d < 3; ++d) {\n"
    "    o[1 + d] = get_global_id(d);\n"
    "    o[4 + d] = get_local_id(d);\n"
    "    o[7 + d] = get_group_id(d);\n"
    "    o[10 + d] = get_local_size(d);\n"
    "    o[13 + d] = get_enqueued_local_size(d);\n"
    "    o[16 + d] = get_num_groups(d);\n"
    "    o[19 + d] = get_global_offset(d);\n"
    "    o[22 + d] = get_global_size(d);\n"
    "  }\n"
    "  o[25] = get_global_linear_id();\n"
    "  o[26] = get_local_linear_id();\n"
    "  o[28] += 1;\n"
    "}\n"
    "kernel void ids(global ulong* out, ulong count) {\n"
    "  global ulong* o = record(out, count);\n"
    "  if (o) {\n"
    "    dump(o);\n"
    "    o[27] = get_local_linear_id();\n"
    "  }\n"
    "}\n"
    /* The device's suggestion then spans every dimension. */
    "kernel __attribute__((work_group_size_hint(2, 4, 2)))\n"
    "void hinted(global ulong* out, ulong count) {\n"
    "  global ulong* o = record(out, count);\n"
    "  if (o) {\n"
    "    dump(o);\n"
    "    o[27] = get_local_linear_id();\n"
    "  }\n"
    "}\n"
    /* Each item leaves its local linear id in the group's array and, after
       the barrier, reads the one of its mirror item. */
    "kernel void exchanged(global ulong* out, ulong count) {\n"
    "  local ulong ll[256];\n"
    "  size_t n = get_local_size(0) * get_local_size(1) * get_local_size(2);\n"
    "  size_t l = get_local_linear_id();\n"
    "  ll[l] = l;\n"
    "  barrier(CLK_LOCAL_MEM_FENCE);\n"
    "  global ulong* o = record(out, count);\n"
    "  if (o) {\n"
    "    dump(o);\n"
    "    o[27] = ll[n - 1 - l];\n"
    "  }\n"
    "}\n"
    /* The same with the size every launch of the kernel has, in a program
       whose groups are all whole: the work-item loops know their sizes. */
    "kernel __attribute__((reqd_work_group_size(REQD)))\n"
    "void exchanged_reqd(global ulong* out, ulong count) {\n"
    "  local ulong ll[256];\n"
    "  size_t n = get_local_size(0) * get_local_size(1) * get_local_size(2);\n"
    "  size_t l = get_local_linear_id();\n"
    "  ll[l] = l;\n"
    "  barrier(CLK_LOCAL_MEM_FENCE);\n"
    "  global ulong* o = record(out, count);\n"
    "  if (o) {\n"
    "    dump(o);\n"
    "    o[27] = ll[n - 1 - l];\n"
    "  }\n"
    "}\n";

static const char* const kOptions[] = {"-cl-std=CL3.0", "-cl-std=CL3.0 -cl-opt-disable"};

typedef struct
{
    cl_uint dims;
    size_t global[3];
    size_t local[3];
    size_t offset[3];
} Range;

static const Range kRanges[] = {
    {1, {64}, {16}, {0}},
    {1, {67}, {16}, {5}},
    {1, {1024}, {256}, {0}},
    {2, {10, 7}, {4, 3}, {2, 1}},
    {2, {64, 64}, {16, 16}, {0, 0}},
    {3, {5, 4, 3}, {2, 2, 2}, {1, 0, 7}},
    {3, {4, 4, 4}, {1, 1, 1}, {0, 0, 0}},
    {1, {1}, {1}, {0}},
};

/* Ranges whose local size the device picks. */
static const Range kSuggested[] = {
    {1, {1024}, {0}, {0}},
    {1, {67}, {0}, {3}},
    {2, {64, 8}, {0, 0}, {0, 0}},
    {2, {6, 40}, {0, 0}, {1, 2}},
    {2, {10, 7}, {0, 0}, {0, 0}},
    {3, {5, 4, 3}, {0, 0, 0}, {0, 0, 0}},
    {3, {2, 16, 4}, {0, 0, 0}, {3, 0, 1}},
    {2, {1, 64}, {0, 0}, {0, 0}},
    {3, {1, 1, 48}, {0, 0, 0}, {0, 0, 0}},
};

static const char* mode = "0";
static cl_device_id device = NULL;
static cl_context context = NULL;
static cl_command_queue queue = NULL;

/* The range with unused dimensions filled in as OpenCL defines them. */
static Range Complete(const Range* given)
{
    Range r = *given;
    for (cl_uint d = r.dims; d < 3; ++d)
    {
        r.global[d] = 1;
        r.local[d] = 1;
        r.offset[d] = 0;
    }
    return r;
}

static void Describe(const Range* r, char* text, size_t size)
{
    snprintf(text, size, "mode %s, %u-D global %zu,%zu,%zu local %zu,%zu,%zu offset %zu,%zu,%zu",
             mode, r->dims, r->global[0], r->global[1], r->global[2], r->local[0], r->local[1],
             r->local[2], r->offset[0], r->offset[1], r->offset[2]);
}

/* Compares every record with the model of `given` run with the local size
   `local`; reports the first differing field of at most a few items. */
static void ExpectRecords(const Range* given, const size_t* local, const cl_ulong* records,
                          const char* what)
{
    Range r = Complete(given);
    for (cl_uint d = 0; d < 3; ++d)
        r.local[d] = d < r.dims ? local[d] : 1;
    char range[256];
    Describe(&r, range, sizeof(range));
    const size_t count = r.global[0] * r.global[1] * r.global[2];
    int reported = 0;
    for (size_t slot = 0; slot < count && reported < 4; ++slot)
    {
        size_t coord[3] = {slot % r.global[0], slot / r.global[0] % r.global[1],
                           slot / r.global[0] / r.global[1]};
        cl_ulong model[kFields];
        memset(model, 0, sizeof(model));
        model[kWorkDim] = r.dims;
        size_t size[3], lid[3];
        for (cl_uint d = 0; d < 3; ++d)
        {
            const size_t group = coord[d] / r.local[d];
            lid[d] = coord[d] % r.local[d];
            size[d] = r.global[d] - group * r.local[d] < r.local[d]
                          ? r.global[d] - group * r.local[d]
                          : r.local[d];
            model[kGlobalId + d] = r.offset[d] + coord[d];
            model[kLocalId + d] = lid[d];
            model[kGroupId + d] = group;
            model[kLocalSize + d] = size[d];
            model[kEnqueuedLocalSize + d] = r.local[d];
            model[kNumGroups + d] = (r.global[d] + r.local[d] - 1) / r.local[d];
            model[kGlobalOffset + d] = r.offset[d];
            model[kGlobalSize + d] = r.global[d];
        }
        model[kGlobalLinearId] = slot;
        const size_t linear = lid[0] + size[0] * (lid[1] + size[1] * lid[2]);
        model[kLocalLinearId] = linear;
        model[kExchanged] = strncmp(what, "exchanged", 9) == 0
                                ? size[0] * size[1] * size[2] - 1 - linear
                                : linear;
        model[kWritten] = 1;
        const cl_ulong* got = records + slot * kFields;
        for (int f = 0; f < kFields; ++f)
            if (got[f] != model[f])
            {
                CHECK(0, "%s, %s: item %zu,%zu,%zu field %d is %llu, expected %llu", range, what,
                      coord[0], coord[1], coord[2], f, (unsigned long long)got[f],
                      (unsigned long long)model[f]);
                ++reported;
                break;
            }
    }
}

/* Runs `name` over `given` (local size NULL when `local` is) and returns
   the records, or NULL. */
static cl_ulong* Run(cl_program program, const char* name, const Range* given, const size_t* local)
{
    const Range r = Complete(given);
    const cl_ulong count = r.global[0] * r.global[1] * r.global[2];
    const size_t bytes = count * kFields * sizeof(cl_ulong);
    cl_ulong* records = calloc(1, bytes);
    cl_int error = 1;
    cl_kernel kernel = clCreateKernel(program, name, &error);
    CHECK(kernel != NULL && error == CL_SUCCESS, "clCreateKernel(%s): %d", name, error);
    cl_mem buffer = clCreateBuffer(context, CL_MEM_READ_WRITE | CL_MEM_COPY_HOST_PTR, bytes,
                                   records, &error);
    CHECK(buffer != NULL && error == CL_SUCCESS, "clCreateBuffer: %d", error);
    if (kernel == NULL || buffer == NULL || records == NULL)
    {
        free(records);
        records = NULL;
    }
    else
    {
        CHECK_CALL(clSetKernelArg(kernel, 0, sizeof(cl_mem), &buffer));
        CHECK_CALL(clSetKernelArg(kernel, 1, sizeof(cl_ulong), &count));
        error = clEnqueueNDRangeKernel(queue, kernel, given->dims, given->offset, given->global,
                                       local, 0, NULL, NULL);
        CHECK(error == CL_SUCCESS, "mode %s: clEnqueueNDRangeKernel(%s): %d", mode, name, error);
        CHECK_CALL(clEnqueueReadBuffer(queue, buffer, CL_TRUE, 0, bytes, records, 0, NULL, NULL));
        if (error != CL_SUCCESS)
        {
            free(records);
            records = NULL;
        }
    }
    if (buffer)
        clReleaseMemObject(buffer);
    if (kernel)
        clReleaseKernel(kernel);
    return records;
}

/* Whole groups of a required size, in the application's dimensions. */
static const Range kRequired[] = {
    {2, {12, 9}, {4, 3}, {0, 0}},
    {1, {64}, {16}, {0}},
    {3, {4, 4, 4}, {2, 2, 2}, {0, 0, 0}},
};

/* exchanged_reqd built for each range of kRequired with its local size as
   the required one, with `options` and whole groups. */
static void RequiredRanges(const char* options)
{
    for (size_t i = 0; i < sizeof(kRequired) / sizeof(kRequired[0]); ++i)
    {
        const Range* r = &kRequired[i];
        char full[256];
        snprintf(full, sizeof(full), "%s -cl-uniform-work-group-size -DREQD=%zu,%zu,%zu", options,
                 r->local[0], r->dims > 1 ? r->local[1] : 1, r->dims > 2 ? r->local[2] : 1);
        cl_int error = 1;
        cl_program program = clCreateProgramWithSource(context, 1, &kSource, NULL, &error);
        CHECK(program != NULL && error == CL_SUCCESS, "clCreateProgramWithSource: %d", error);
        if (program == NULL)
            return;
        error = clBuildProgram(program, 1, &device, full, NULL, NULL);
        CHECK(error == CL_SUCCESS, "mode %s, build with \"%s\": %d", mode, full, error);
        if (error == CL_SUCCESS)
        {
            cl_ulong* records = Run(program, "exchanged_reqd", r, r->local);
            if (records)
                ExpectRecords(r, r->local, records, "exchanged_reqd");
            free(records);
        }
        clReleaseProgram(program);
    }
}

static void GivenRanges(cl_program program)
{
    static const char* const kernels[] = {"ids", "exchanged"};
    for (size_t i = 0; i < sizeof(kRanges) / sizeof(kRanges[0]); ++i)
        for (size_t k = 0; k < 2; ++k)
        {
            cl_ulong* records = Run(program, kernels[k], &kRanges[i], kRanges[i].local);
            if (records)
                ExpectRecords(&kRanges[i], kRanges[i].local, records, kernels[k]);
            free(records);
        }
}

/* The suggestion for `name` is a local size the range can run with, and the
   one a launch without a local size runs with. */
static void SuggestedRangesOf(clGetKernelSuggestedLocalWorkSizeKHR_fn suggest,
                              cl_program program, const char* name)
{
    cl_int error = 1;
    cl_kernel kernel = clCreateKernel(program, name, &error);
    CHECK(kernel != NULL && error == CL_SUCCESS, "clCreateKernel(%s): %d", name, error);
    if (kernel == NULL)
        return;
    cl_mem unused = clCreateBuffer(context, CL_MEM_READ_WRITE, 64, NULL, &error);
    CHECK(unused != NULL && error == CL_SUCCESS, "clCreateBuffer: %d", error);
    const cl_ulong none = 0;
    CHECK_CALL(clSetKernelArg(kernel, 0, sizeof(cl_mem), &unused));
    CHECK_CALL(clSetKernelArg(kernel, 1, sizeof(cl_ulong), &none));
    for (size_t i = 0; i < sizeof(kSuggested) / sizeof(kSuggested[0]); ++i)
    {
        const Range* r = &kSuggested[i];
        const Range complete = Complete(r);
        char range[256];
        Describe(&complete, range, sizeof(range));
        size_t local[3] = {0, 0, 0};
        error = suggest(queue, kernel, r->dims, r->offset, r->global, local);
        CHECK(error == CL_SUCCESS, "%s, %s: suggestion: %d", range, name, error);
        if (error != CL_SUCCESS)
            continue;
        size_t items = 1;
        int usable = 1;
        for (cl_uint d = 0; d < r->dims; ++d)
        {
            CHECK(local[d] >= 1 && local[d] <= r->global[d], "%s, %s: suggested %zu along %u", range,
                  name, local[d], d);
            usable &= local[d] >= 1 && local[d] <= r->global[d];
            items *= local[d];
        }
        CHECK(items <= 256, "%s, %s: suggested %zu,%zu,%zu", range, name, local[0], local[1],
              local[2]);
        if (!usable)
            continue;
        cl_ulong* records = Run(program, name, r, NULL);
        char what[64];
        snprintf(what, sizeof(what), "%s run without a local size", name);
        if (records)
            ExpectRecords(r, local, records, what);
        free(records);
    }
    clReleaseMemObject(unused);
    clReleaseKernel(kernel);
}

static void SuggestedRanges(cl_platform_id platform, cl_program program)
{
    clGetKernelSuggestedLocalWorkSizeKHR_fn suggest =
        (clGetKernelSuggestedLocalWorkSizeKHR_fn)clGetExtensionFunctionAddressForPlatform(
            platform, "clGetKernelSuggestedLocalWorkSizeKHR");
    CHECK(suggest != NULL, "clGetKernelSuggestedLocalWorkSizeKHR not found");
    if (suggest == NULL)
        return;
    static const char* const kernels[] = {"ids", "hinted"};
    for (size_t k = 0; k < 2; ++k)
        SuggestedRangesOf(suggest, program, kernels[k]);
}

int main(void)
{
    const char* configured = getenv("CL_CONFIG_CPU_SUB_GROUP_CONSTRUCTION");
    if (configured)
        mode = configured;
    cl_platform_id platform = NULL;
    CHECK_CALL(clGetPlatformIDs(1, &platform, NULL));
    CHECK_CALL(clGetDeviceIDs(platform, CL_DEVICE_TYPE_CPU, 1, &device, NULL));
    if (failures)
        return 1;
    cl_int error = 1;
    context = clCreateContext(NULL, 1, &device, NULL, NULL, &error);
    CHECK(context != NULL && error == CL_SUCCESS, "clCreateContext: %d", error);
    queue = clCreateCommandQueueWithProperties(context, device, NULL, &error);
    CHECK(queue != NULL && error == CL_SUCCESS, "clCreateCommandQueueWithProperties: %d", error);
    if (failures)
        return 1;

    for (size_t k = 0; k < sizeof(kOptions) / sizeof(kOptions[0]); ++k)
    {
        cl_program program = clCreateProgramWithSource(context, 1, &kSource, NULL, &error);
        CHECK(program != NULL && error == CL_SUCCESS, "clCreateProgramWithSource: %d", error);
        if (program == NULL)
            break;
        char options[128];
        snprintf(options, sizeof(options), "%s -DREQD=1,1,1", kOptions[k]);
        error = clBuildProgram(program, 1, &device, options, NULL, NULL);
        if (error != CL_SUCCESS)
        {
            char log[8192] = "";
            clGetProgramBuildInfo(program, device, CL_PROGRAM_BUILD_LOG, sizeof(log) - 1, log,
                                  NULL);
            CHECK(0, "mode %s, build with \"%s\": %d\n%s", mode, kOptions[k], error, log);
        }
        else
        {
            GivenRanges(program);
            SuggestedRanges(platform, program);
        }
        clReleaseProgram(program);
        RequiredRanges(kOptions[k]);
    }

    clReleaseCommandQueue(queue);
    clReleaseContext(context);
    if (failures)
        fprintf(stderr, "%d checks failed\n", failures);
    return failures ? 1 : 0;
}
