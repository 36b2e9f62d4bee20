/* Streaming stores through the ICD loader alone, with the library's real back
 * end: the program runs with CL_CONFIG_CPU_STREAMING_ALWAYS=1 and
 * CL_CONFIG_DUMP_ASM=1 (set here, before the library loads). The assembly the
 * build dumps for a kernel that only writes its output shows non-temporal
 * moves; then the kernel runs 1,000 times over many groups on every worker,
 * each launch writing values of its own, and every launch's results read back
 * exact (the stores are weakly ordered: a group's completion must publish
 * them). Exit status 0 when every check holds. */

#define _DEFAULT_SOURCE

#include <CL/cl.h>

#include <dirent.h>
#include <stdio.h>
#include <stdlib.h>
#include <string.h>
#include <unistd.h>

#include "CChecks.h"

/* Only stores reach the output: nothing in the kernel reads it. */
static const char* kSource =
    "kernel void fill(global float4* out, global uint* tag, uint launch) {\n"
    "  uint i = (uint)get_global_id(0);\n"
    "  out[i] = (float4)((float)i, (float)launch, (float)(i ^ launch), -1.0f);\n"
    "  tag[i] = i * 2654435761u + launch;\n"
    "}\n";

enum
{
    /* Makes 65536 / 64 = 1,024 groups per launch. */
    ITEMS = 1 << 16,
    GROUP = 64,
    LAUNCHES = 1000
};

/* Whether a ".s" listing in `dir` holds a non-temporal move. Every listing is
 * removed. */
static int ListingHasNonTemporalMoves(const char* dir, int* listings)
{
    int found = 0;
    *listings = 0;
    DIR* d = opendir(dir);
    if (d == NULL)
        return 0;
    struct dirent* entry;
    while ((entry = readdir(d)) != NULL)
    {
        const size_t length = strlen(entry->d_name);
        char path[4096];
        snprintf(path, sizeof(path), "%s/%s", dir, entry->d_name);
        /* Keeps "." and ".." away from the unlink below, along with any other name that starts
           with a dot. */
        if (entry->d_name[0] == '.')
            continue;
        /* The length test keeps the pointer inside the name: for "fill.s", of length 6, the
           comparison starts at offset 4. */
        if (length > 2 && strcmp(entry->d_name + length - 2, ".s") == 0)
        {
            /* Counted before the open, so that the caller can tell a build that dumped nothing
               from a listing without the moves. */
            ++*listings;
            FILE* file = fopen(path, "r");
            char line[1024];
            /* "movnt" is the common part of the x86 non-temporal store mnemonics, such as movntps,
               movntdq and the vmovntps form. */
            while (file != NULL && fgets(line, sizeof(line), file) != NULL)
                if (strstr(line, "movnt") != NULL)
                    found = 1;
            if (file != NULL)
                fclose(file);
        }
        /* Other visible files go too, not just listings: the caller's rmdir succeeds only on an
           empty directory. */
        unlink(path);
    }
    closedir(d);
    return found;
}

int main(void)
{
    /* A writable array, because mkdtemp replaces the six X characters in place. */
    char dir[] = "/tmp/zemyx-streaming-XXXXXX";
    if (mkdtemp(dir) == NULL)
    {
        perror("mkdtemp");
        return 1;
    }
    char prefix[64];
    /* The trailing slash makes names appended to the prefix fall inside `dir`, where the listing
       scan looks for them. */
    snprintf(prefix, sizeof(prefix), "%s/", dir);
    /* The last argument, 1, lets these settings replace values inherited from the environment. */
    setenv("CL_CONFIG_CPU_STREAMING_ALWAYS", "1", 1);
    setenv("CL_CONFIG_DUMP_ASM", "1", 1);
    setenv("CL_CONFIG_DUMP_FILE_NAME_PREFIX", prefix, 1);

    cl_platform_id platform = NULL;
    cl_device_id device = NULL;
    cl_uint count = 0;
    if (clGetPlatformIDs(1, &platform, &count) != CL_SUCCESS || count == 0 ||
        clGetDeviceIDs(platform, CL_DEVICE_TYPE_CPU, 1, &device, NULL) != CL_SUCCESS)
    {
        fprintf(stderr, "no platform or CPU device through the loader\n");
        rmdir(dir);
        return 1;
    }
    cl_int error = 1;
    cl_context context = clCreateContext(NULL, 1, &device, NULL, NULL, &error);
    CHECK(context != NULL && error == CL_SUCCESS, "clCreateContext: %d", error);
    cl_program program =
        context != NULL ? clCreateProgramWithSource(context, 1, &kSource, NULL, &error) : NULL;
    CHECK(program != NULL && error == CL_SUCCESS, "clCreateProgramWithSource: %d", error);
    /* OpenCL error codes are negative, so the 1 used when there is no program cannot be mistaken
       for one and still leads into the failure branch. */
    error = program != NULL ? clBuildProgram(program, 1, &device, "", NULL, NULL) : 1;
    if (error != CL_SUCCESS)
    {
        /* Zero-filled and passed one byte short, so the text stays terminated, and empty when
           there is no program to ask. */
        char log[4096] = "";
        if (program != NULL)
            clGetProgramBuildInfo(program, device, CL_PROGRAM_BUILD_LOG, sizeof(log) - 1, log, NULL);
        fprintf(stderr, "FAILED clBuildProgram: %d\n%s\n", error, log);
        /* Called here for its removal of the files; the count goes into an unnamed int that nobody
           reads. */
        ListingHasNonTemporalMoves(dir, &(int){0});
        rmdir(dir);
        return 1;
    }
    int listings = 0;
    /* Has to come after the build, which writes the listings, and before rmdir, which needs them
       gone. */
    const int nonTemporal = ListingHasNonTemporalMoves(dir, &listings);
    rmdir(dir);
    CHECK(listings > 0, "the build dumped no assembly listing under %s", dir);
    CHECK(nonTemporal, "the listing of a write-only kernel holds no non-temporal move");

    /* A successful build implies a context and a program, so both are used without a test from
       here on. The queue has no properties and is therefore in-order, which the reads in the
       launch loop depend on. */
    cl_command_queue queue = clCreateCommandQueueWithProperties(context, device, NULL, &error);
    CHECK(queue != NULL && error == CL_SUCCESS, "queue: %d", error);
    cl_kernel kernel = clCreateKernel(program, "fill", &error);
    CHECK(kernel != NULL && error == CL_SUCCESS, "clCreateKernel: %d", error);
    /* Four floats per item, 1 MiB in all. The write-only flag restricts kernels, not the host's
       reads. */
    cl_mem out = clCreateBuffer(context, CL_MEM_WRITE_ONLY, (size_t)ITEMS * 4 * sizeof(float), NULL,
                                &error);
    CHECK(out != NULL && error == CL_SUCCESS, "clCreateBuffer: %d", error);
    cl_mem tag = clCreateBuffer(context, CL_MEM_WRITE_ONLY, (size_t)ITEMS * sizeof(cl_uint), NULL,
                                &error);
    CHECK(tag != NULL && error == CL_SUCCESS, "clCreateBuffer: %d", error);
    float* values = malloc((size_t)ITEMS * 4 * sizeof(float));
    cl_uint* tags = malloc((size_t)ITEMS * sizeof(cl_uint));
    /* Having no failures stands in for NULL tests of the queue, kernel and buffers. A failed
       listing check also skips the launches. */
    if (failures == 0 && values != NULL && tags != NULL)
    {
        CHECK_CALL(clSetKernelArg(kernel, 0, sizeof(out), &out));
        CHECK_CALL(clSetKernelArg(kernel, 1, sizeof(tag), &tag));
        const size_t global = ITEMS, local = GROUP;
        int wrong = 0;
        /* `launch` enters the second float and the tag of each item, so results left over from the
           previous launch cannot pass. Five bad launches end the loop early. */
        for (cl_uint launch = 1; launch <= LAUNCHES && wrong < 5; ++launch)
        {
            CHECK_CALL(clSetKernelArg(kernel, 2, sizeof(launch), &launch));
            CHECK_CALL(
                clEnqueueNDRangeKernel(queue, kernel, 1, NULL, &global, &local, 0, NULL, NULL));
            /* This read does not block, but the next one does on the same in-order queue; when
               that returns, `values` is filled as well as `tags`. */
            CHECK_CALL(clEnqueueReadBuffer(queue, out, CL_FALSE, 0, (size_t)ITEMS * 4 * sizeof(float),
                                           values, 0, NULL, NULL));
            CHECK_CALL(clEnqueueReadBuffer(queue, tag, CL_TRUE, 0, (size_t)ITEMS * sizeof(cl_uint),
                                           tags, 0, NULL, NULL));
            for (cl_uint i = 0; i < ITEMS; ++i)
            {
                const float* v = values + 4 * (size_t)i;
                /* Exact comparison is right for these floats: i and i ^ launch stay below 65,536
                   and launch is at most 1,000, all exactly representable. The tag wraps modulo
                   2^32 on both sides: item 2 of launch 1 gives 5308871522 - 4294967296 + 1 =
                   1013904227. */
                if (v[0] != (float)i || v[1] != (float)launch || v[2] != (float)(i ^ launch) ||
                    v[3] != -1.0f || tags[i] != i * 2654435761u + launch)
                {
                    fprintf(stderr,
                            "FAILED launch %u item %u: (%g, %g, %g, %g) tag %u, expected "
                            "(%g, %g, %g, -1) tag %u\n",
                            launch, i, v[0], v[1], v[2], v[3], tags[i], (float)i, (float)launch,
                            (float)(i ^ launch), i * 2654435761u + launch);
                    ++failures;
                    ++wrong;
                    /* Leaves the item loop only, so `wrong` counts launches and each bad launch
                       prints its first bad item. */
                    break;
                }
            }
        }
    }
    free(values);
    free(tags);
    if (out != NULL)
        clReleaseMemObject(out);
    if (tag != NULL)
        clReleaseMemObject(tag);
    if (kernel != NULL)
        clReleaseKernel(kernel);
    if (queue != NULL)
        clReleaseCommandQueue(queue);
    if (program != NULL)
        clReleaseProgram(program);
    if (context != NULL)
        clReleaseContext(context);
    if (failures == 0)
        printf("streaming stores: PASSED\n");
    return failures == 0 ? 0 : 1;
}
