/* Images under attack, through the ICD loader alone, over the library's real
 * back end and its workers (the suite runs it under AddressSanitizer too):
 *  - eight application threads at once create images of four types and three
 *    formats, write them with pitches of their own, copy them with a kernel,
 *    read the copies back and release everything, half of the sources while
 *    their commands are still queued;
 *  - one thread releases an image and its kernel while the kernel waits for a
 *    user event that another thread sets: the kernel still copies it;
 *  - images whose storage starts or ends where their buffer's does (sub-buffers
 *    at both ends of a parent) read and written at coordinates far outside,
 *    with and without samplers: each in-range write lands, every other byte of
 *    the parent stays as it was;
 *  - reads, writes, copies, fills and maps whose origins, regions, offsets or
 *    pitches wrap around SIZE_MAX are refused.
 * Exit status 0 when every check holds. */

#include <CL/cl.h>

#include <limits.h>
#include <pthread.h>
#include <stdint.h>
#include <stdio.h>
#include <stdlib.h>
#include <string.h>
#include <unistd.h>

#include "CBuild.h"
#include "CChecks.h"

/* Set once by main before any thread starts and only read after that, so the worker threads use
   them without a lock. */
static cl_context context;
static cl_device_id device;
static cl_program program;

/* COPY makes one kernel per image type: T is the image type, CT its coordinate type and C the
   coordinate built from the work item's ids. The host sets `integer` for the unsigned integer
   formats, because read_imageui and read_imagef each accept only their own channel types. The poke
   kernels store what they read in `out`, so that the reads have a use, and then write opaque white
   at the same coordinate. */
static const char* const kSource =
    "#define COPY(NAME, T, CT, C)\\\n"
    "kernel void NAME(read_only T src, write_only T dst, int integer)\\\n"
    "{\\\n"
    "  int x = get_global_id(0), y = get_global_id(1), z = get_global_id(2);\\\n"
    "  CT c = C;\\\n"
    "  if (integer) write_imageui(dst, c, read_imageui(src, c));\\\n"
    "  else write_imagef(dst, c, read_imagef(src, c));\\\n"
    "}\n"
    "COPY(copy_1db, image1d_buffer_t, int, x)\n"
    "COPY(copy_2d, image2d_t, int2, (int2)(x, y))\n"
    "COPY(copy_2da, image2d_array_t, int4, (int4)(x, y, z, 0))\n"
    "COPY(copy_3d, image3d_t, int4, (int4)(x, y, z, 0))\n"
    "kernel void poke_2d(read_only image2d_t src, write_only image2d_t dst, global const int2* at,\n"
    "                    global float4* out)\n"
    "{\n"
    "  const sampler_t border = CLK_NORMALIZED_COORDS_FALSE | CLK_ADDRESS_CLAMP | CLK_FILTER_LINEAR;\n"
    "  const sampler_t wrap = CLK_NORMALIZED_COORDS_TRUE | CLK_ADDRESS_REPEAT | CLK_FILTER_LINEAR;\n"
    "  const sampler_t none = CLK_NORMALIZED_COORDS_FALSE | CLK_ADDRESS_NONE | CLK_FILTER_NEAREST;\n"
    "  size_t n = get_global_id(0);\n"
    "  float2 f = convert_float2(at[n]);\n"
    "  out[n] = read_imagef(src, at[n]) + read_imagef(src, border, f) + read_imagef(src, wrap, f * 0.37f)\n"
    "         + read_imagef(src, none, f);\n"
    "  write_imagef(dst, at[n], (float4)(1.0f));\n"
    "}\n"
    "kernel void poke_1db(read_only image1d_buffer_t src, write_only image1d_buffer_t dst,\n"
    "                     global const int2* at, global float4* out)\n"
    "{\n"
    "  size_t n = get_global_id(0);\n"
    "  out[n] = read_imagef(src, at[n].x);\n"
    "  write_imagef(dst, at[n].x, (float4)(1.0f));\n"
    "}\n";

/* A 3D image of `format`, copied from `host` when given. */
static cl_mem Volume(cl_mem_flags flags, const cl_image_format* format, size_t width, size_t height, size_t depth,
                     void* host, cl_int* error)
{
    /* The cleared descriptor leaves both pitches at 0, so `host` must hold tightly packed rows and
       slices. CL_MEM_COPY_HOST_PTR is added only with a host block, since OpenCL refuses the flag
       without a pointer and a pointer without such a flag. */
    cl_image_desc desc;
    memset(&desc, 0, sizeof(desc));
    desc.image_type = CL_MEM_OBJECT_IMAGE3D;
    desc.image_width = width;
    desc.image_height = height;
    desc.image_depth = depth;
    return clCreateImage(context, flags | (host ? CL_MEM_COPY_HOST_PTR : 0), format, &desc, host, error);
}

/* --- many threads at once -------------------------------------------------------------------- */

enum
{
    /* The two numbers give 320 image pairs. With 40 rounds each thread meets each of the four
       image types ten times. */
    THREADS = 8,
    ROUNDS = 40
};

/* Two queues that threads 4 to 7 share; made before the threads start. */
static cl_command_queue sharedQueues[2];

/* One per thread. Only the owning thread writes it while it runs, and the main thread reads it
   after the join, so it needs no lock. */
struct Worker
{
    int id;
    /* Counts each failure, while `first` keeps the text of the first one alone, cut to 199
       characters if it is longer. */
    int failures;
    char first[200];
};

/* Records a failure in the thread's own Worker instead of reporting it there; ManyThreadsAtOnce
   reports it after the join. The do/while makes the macro a single statement, so it can stand
   under an `if` without braces. */
#define FAIL(w, ...)                                                                               \
    do                                                                                             \
    {                                                                                              \
        if ((w)->failures++ == 0)                                                                  \
            snprintf((w)->first, sizeof((w)->first), __VA_ARGS__);                                 \
    } while (0)

/* A linear congruential generator modulo 2^32; the unsigned wrap is intended. Multiplier and
   increment are both odd, so the lowest bit of the state just alternates. The shift drops the
   eight weakest bits and leaves a result of 24 bits. */
static uint32_t NextRandom(uint32_t* state)
{
    *state = *state * 1664525u + 1013904223u;
    return *state >> 8;
}

/* Creates, fills, copies by kernel, reads back and releases one image pair. */
static void OneRound(struct Worker* w, cl_command_queue queue, cl_kernel kernels[4], uint32_t* random, int round)
{
    /* A copy kernel has to read and write these with the matching built-ins: the second format
       through read_imageui, the other two through read_imagef. */
    static const cl_image_format formats[3] = {
        {CL_RGBA, CL_UNORM_INT8}, {CL_R, CL_UNSIGNED_INT32}, {CL_RGBA, CL_FLOAT}};
    static const cl_mem_object_type types[4] = {CL_MEM_OBJECT_IMAGE1D_BUFFER, CL_MEM_OBJECT_IMAGE2D,
                                                CL_MEM_OBJECT_IMAGE2D_ARRAY, CL_MEM_OBJECT_IMAGE3D};
    /* Indexes `types`, `kernels` and the shape tests below. Thread 3 in round 2 gets 5 % 4 = 1, a
       2D image, while thread 4 in the same round gets a 2D array. */
    const int shape = (w->id + round) % 4;
    const int formatIndex = (int)(NextRandom(random) % 3);
    const cl_image_format* format = &formats[formatIndex];
    /* Bytes per pixel: four 8-bit channels or one 32-bit channel make 4, four floats make 16. */
    const size_t pixel = formatIndex == 0 ? 4 : formatIndex == 1 ? 4 : 16;
    /* A 1D buffer image is 32, 64 or 96 pixels wide, so its byte count is a multiple of 128. The
       other shapes take any width from 1 to 23, which gives odd row lengths as well. */
    const size_t width = shape == 0 ? 32 * (1 + NextRandom(random) % 3) : 1 + NextRandom(random) % 23;
    const size_t height = shape == 0 ? 1 : 1 + NextRandom(random) % 7;
    /* For a 2D array this is the number of layers, from 1 to 4. With the largest choices, 23 x 7 x
       4 pixels of 16 bytes, a round handles 10304 bytes. */
    const size_t depth = shape < 2 ? 1 : 1 + NextRandom(random) % 4;
    const size_t bytes = width * height * depth * pixel;

    /* Pixels: random bytes; floats kept finite so that a copy keeps them. */
    unsigned char* host = malloc(bytes);
    unsigned char* back = malloc(bytes);
    for (size_t i = 0; i < bytes; ++i)
        host[i] = (unsigned char)NextRandom(random);
    /* Random bytes could form a NaN, whose bits need not survive a trip through read_imagef and
       write_imagef, and the check at the end compares bytes. */
    if (formatIndex == 2)
        for (size_t i = 0; i < bytes / 4; ++i)
        {
            /* The random number becomes an int before the subtraction, as an unsigned one would
               wrap below 10000. Values run from about -1428.6 to 1428.6, and most have a fraction
               that uses the whole mantissa. */
            const float value = (float)((int)(NextRandom(random) % 20001) - 10000) / 7.0f;
            memcpy(host + i * 4, &value, 4);
        }

    cl_image_desc desc;
    memset(&desc, 0, sizeof(desc));
    desc.image_type = types[shape];
    desc.image_width = width;
    /* Height, depth and array size are filled in only for the types that use them; the others stay
       0. */
    desc.image_height = shape == 0 ? 0 : height;
    desc.image_depth = shape == 3 ? depth : 0;
    desc.image_array_size = shape == 2 ? depth : 0;
    cl_int error = CL_SUCCESS;
    /* All start as NULL so that the release code at the end can tell what was really created,
       whichever step failed. */
    cl_mem parent = NULL, storage[2] = {NULL, NULL}, images[2] = {NULL, NULL};
    for (int i = 0; i < 2; ++i)
    {
        if (shape == 0)
        {
            /* Each 1D buffer image ends where its buffer ends: a sub-buffer at
             * the end of a parent for the source, a buffer of its own size for
             * the copy. */
            if (i == 0)
            {
                /* The parent has 1024 bytes in front of the region. A 32-pixel RGBA8 image makes
                   it 1152 bytes long with the sub-buffer at 1024 to 1151, so the first byte past
                   the image is also the first past the parent. */
                parent = clCreateBuffer(context, CL_MEM_READ_WRITE, 1024 + bytes, NULL, &error);
                const cl_buffer_region region = {1024, bytes};
                storage[0] = parent ? clCreateSubBuffer(parent, 0, CL_BUFFER_CREATE_TYPE_REGION, &region, &error)
                                    : NULL;
            }
            else
            {
                storage[1] = clCreateBuffer(context, CL_MEM_READ_WRITE, bytes, NULL, &error);
            }
            /* Stays NULL for the other three types, which leaves their storage to the library. */
            desc.mem_object = storage[i];
        }
        images[i] = clCreateImage(context, CL_MEM_READ_WRITE, format, &desc, NULL, &error);
        if (!images[i])
            FAIL(w, "round %d: image %d of type %#x: %d", round, i, types[shape], error);
    }
    if (images[0] && images[1])
    {
        /* The source from a host block with a gap after every row and slice. */
        const size_t row = width * pixel + 8 * (size_t)(round % 3);
        /* Only 2D arrays and 3D images may have a slice pitch; the other types must pass 0. The
           same holds for the row pitch of a 1D buffer image below. */
        const size_t slice = shape >= 2 ? row * height + 16 : 0;
        const size_t hostRow = shape == 0 ? 0 : row;
        /* The distance between slices in `padded`, also where the call is given 0. For a 5 x 2 x 3
           RGBA8 image in round 1, a row takes 20 + 8 = 28 bytes, a slice 56 + 16 = 72 and the
           block 216. */
        const size_t usedSlice = shape >= 2 ? slice : row * height;
        unsigned char* padded = calloc(usedSlice * depth, 1);
        for (size_t z = 0; z < depth; ++z)
            for (size_t y = 0; y < height; ++y)
                memcpy(padded + z * usedSlice + y * row, host + ((z * height) + y) * width * pixel, width * pixel);
        const size_t origin[3] = {0, 0, 0};
        /* Serves as the region of both transfers and as the global size of the kernel, so one work
           item copies one pixel. Dimensions that a type lacks are 1, and their ids are then 0. */
        const size_t region[3] = {width, height, depth};
        /* The results are joined with |=, so `status` is CL_SUCCESS only if each call succeeded.
           After several failures the printed number is a mix of their codes. */
        cl_int status = clEnqueueWriteImage(queue, images[0], CL_TRUE, origin, region, hostRow, slice, padded, 0,
                                            NULL, NULL);
        free(padded); /* a blocking write leaves the block to the caller */
        const cl_int integer = formatIndex == 1;
        cl_kernel kernel = kernels[shape];
        status |= clSetKernelArg(kernel, 0, sizeof(cl_mem), &images[0]);
        status |= clSetKernelArg(kernel, 1, sizeof(cl_mem), &images[1]);
        status |= clSetKernelArg(kernel, 2, sizeof(cl_int), &integer);
        status |= clEnqueueNDRangeKernel(queue, kernel, 3, NULL, region, NULL, 0, NULL, NULL);
        if (round % 2)
        {
            /* Released while the copy may still be queued. */
            status |= clReleaseMemObject(images[0]);
            /* Our reference is gone, so the loop at the end must not release it again. The queued
               kernel has to keep the image alive from here on. */
            images[0] = NULL;
        }
        /* Clears whatever malloc returned, so a read that writes nothing cannot pass by chance on
           old contents. */
        memset(back, 0, bytes);
        /* The queue is in order, so this blocking read also waits for the kernel before it.
           Pitches of 0 ask for packed rows, the layout of `host`, which lets one memcmp compare
           everything. */
        status |= clEnqueueReadImage(queue, images[1], CL_TRUE, origin, region, 0, 0, back, 0, NULL, NULL);
        if (status != CL_SUCCESS)
            FAIL(w, "round %d: a call failed (%d)", round, status);
        else if (memcmp(back, host, bytes) != 0)
            FAIL(w, "round %d: the copy of a %zux%zux%zu image of type %#x, format %d differs", round, width,
                 height, depth, types[shape], formatIndex);
    }
    /* Reached after failures too. An entry is NULL if it was never created, if its type has no
       storage of its own, or if an odd round has released it already. */
    for (int i = 0; i < 2; ++i)
    {
        if (images[i])
            clReleaseMemObject(images[i]);
        if (storage[i])
            clReleaseMemObject(storage[i]);
    }
    if (parent)
        clReleaseMemObject(parent);
    free(back);
    free(host);
}

/* The thread body. Its return value carries nothing; results go back through the Worker it was
   given. */
static void* Work(void* argument)
{
    struct Worker* w = argument;
    cl_int error = CL_SUCCESS;
    /* Threads 0 to 3 have queues of their own, 4 to 7 share two. */
    cl_command_queue queue = w->id < 4 ? clCreateCommandQueueWithProperties(context, device, NULL, &error)
                                       : sharedQueues[w->id % 2];
    if (!queue)
    {
        FAIL(w, "queue: %d", error);
        return NULL;
    }
    static const char* const names[4] = {"copy_1db", "copy_2d", "copy_2da", "copy_3d"};
    /* Each thread creates its own kernel objects, because clSetKernelArg on one shared kernel is
       not thread-safe: another thread could replace the arguments between the set and the enqueue. */
    cl_kernel kernels[4];
    for (int k = 0; k < 4; ++k)
    {
        kernels[k] = clCreateKernel(program, names[k], &error);
        if (!kernels[k])
            FAIL(w, "kernel %s: %d", names[k], error);
    }
    /* A fixed seed per thread, 977 for thread 0 and 7816 for thread 7, repeats the same sizes and
       pixels in each run. Only the timing between threads varies. */
    uint32_t random = 977u * (uint32_t)(w->id + 1);
    for (int round = 0; round < ROUNDS && kernels[0] && kernels[1] && kernels[2] && kernels[3]; ++round)
        OneRound(w, queue, kernels, &random, round);
    for (int k = 0; k < 4; ++k)
        if (kernels[k])
            clReleaseKernel(kernels[k]);
    /* On a shared queue this also waits for commands that the other thread has enqueued so far. */
    if (clFinish(queue) != CL_SUCCESS)
        FAIL(w, "finish");
    /* The shared queues are left alone here, since another thread may still be using them;
       ManyThreadsAtOnce releases them after the joins. */
    if (w->id < 4)
        clReleaseCommandQueue(queue);
    return NULL;
}

static void ManyThreadsAtOnce(void)
{
    cl_int error = CL_SUCCESS;
    for (int i = 0; i < 2; ++i)
    {
        /* Queue 0 serves threads 4 and 6, queue 1 serves threads 5 and 7. */
        sharedQueues[i] = clCreateCommandQueueWithProperties(context, device, NULL, &error);
        CHECK(sharedQueues[i] != NULL, "shared queue: %d", error);
        if (!sharedQueues[i])
            return;
    }
    /* The threads hold pointers into this array on the stack, so the function must join them
       before it returns. */
    struct Worker workers[THREADS];
    pthread_t threads[THREADS];
    for (int t = 0; t < THREADS; ++t)
    {
        memset(&workers[t], 0, sizeof(workers[t]));
        workers[t].id = t;
        CHECK(pthread_create(&threads[t], NULL, Work, &workers[t]) == 0, "pthread_create");
    }
    for (int t = 0; t < THREADS; ++t)
    {
        pthread_join(threads[t], NULL);
        CHECK(workers[t].failures == 0, "thread %d: %d failures, the first: %s", t, workers[t].failures,
              workers[t].first);
    }
    for (int i = 0; i < 2; ++i)
        clReleaseCommandQueue(sharedQueues[i]);
}

/* --- an image released while its kernel waits, from other threads ------------------------------ */

struct Handoff
{
    /* Both barriers count three threads: the main one, the releaser and the opener. The first
       opens once the kernel is enqueued, the second once the image and kernel are released. */
    pthread_barrier_t enqueued, released;
    cl_mem image;
    cl_kernel kernel;
    cl_event gate;
    /* Each is written by one helper thread and read by the main thread only after both joins. The
       gate's status is set after the last barrier, so the barriers alone would not be enough. */
    cl_int releaseStatus, gateStatus;
};

/* Drops the application's references to the image and the kernel between the two barriers, while
   the enqueued command still waits for the gate. */
static void* ReleaseThem(void* argument)
{
    struct Handoff* h = argument;
    pthread_barrier_wait(&h->enqueued);
    h->releaseStatus = clReleaseMemObject(h->image) | clReleaseKernel(h->kernel);
    pthread_barrier_wait(&h->released);
    return NULL;
}

/* Waits at the first barrier just to make up its count of three. Passing the second one proves
   that the releases are done, so the kernel cannot start before them. */
static void* OpenTheGate(void* argument)
{
    struct Handoff* h = argument;
    pthread_barrier_wait(&h->enqueued);
    pthread_barrier_wait(&h->released);
    h->gateStatus = clSetUserEventStatus(h->gate, CL_COMPLETE);
    return NULL;
}

/* The order is what matters: enqueue behind the gate, release from one thread, open the gate from
   another, then compare the copy. The main thread joins in at both barriers and leaves `h.image`
   and `h.kernel` alone after the first. */
static void ReleasedWhileItsKernelWaits(void)
{
    cl_int error = CL_SUCCESS;
    cl_command_queue queue = clCreateCommandQueueWithProperties(context, device, NULL, &error);
    const cl_image_format format = {CL_RGBA, CL_UNSIGNED_INT8};
    /* 9 x 4 x 3 pixels of 4 bytes, 432 bytes in all. */
    unsigned char pixels[9 * 4 * 3 * 4], copied[sizeof(pixels)];
    for (size_t i = 0; i < sizeof(pixels); ++i)
        pixels[i] = (unsigned char)(i * 7 + 3);
    struct Handoff h;
    memset(&h, 0, sizeof(h));
    h.image = Volume(CL_MEM_READ_ONLY, &format, 9, 4, 3, pixels, &error);
    cl_mem dst = Volume(CL_MEM_WRITE_ONLY, &format, 9, 4, 3, NULL, &error);
    h.kernel = clCreateKernel(program, "copy_3d", &error);
    h.gate = clCreateUserEvent(context, &error);
    CHECK(queue && h.image && dst && h.kernel && h.gate, "objects: %d", error);
    if (!queue || !h.image || !dst || !h.kernel || !h.gate)
        return;
    /* The format is CL_UNSIGNED_INT8, so the kernel has to take its read_imageui branch. */
    const cl_int integer = 1;
    CHECK_CALL(clSetKernelArg(h.kernel, 0, sizeof(cl_mem), &h.image));
    CHECK_CALL(clSetKernelArg(h.kernel, 1, sizeof(cl_mem), &dst));
    CHECK_CALL(clSetKernelArg(h.kernel, 2, sizeof(cl_int), &integer));
    pthread_barrier_init(&h.enqueued, NULL, 3);
    pthread_barrier_init(&h.released, NULL, 3);
    pthread_t releaser, opener;
    pthread_create(&releaser, NULL, ReleaseThem, &h);
    pthread_create(&opener, NULL, OpenTheGate, &h);
    const size_t global[3] = {9, 4, 3};
    cl_event done = NULL;
    /* Must come before the first barrier: the command has to hold the image and the kernel before
       the releaser lets go of them. The gate in its wait list keeps it from running. */
    CHECK_CALL(clEnqueueNDRangeKernel(queue, h.kernel, 3, NULL, global, NULL, 1, &h.gate, &done));
    pthread_barrier_wait(&h.enqueued);
    pthread_barrier_wait(&h.released);
    pthread_join(releaser, NULL);
    pthread_join(opener, NULL);
    CHECK(h.releaseStatus == CL_SUCCESS && h.gateStatus == CL_SUCCESS, "release %d, gate %d", h.releaseStatus,
          h.gateStatus);
    CHECK_CALL(clWaitForEvents(1, &done));
    /* Starts at 1, which is CL_RUNNING, so a query that fails to fill it in cannot pass for
       CL_COMPLETE. */
    cl_int status = 1;
    CHECK_CALL(clGetEventInfo(done, CL_EVENT_COMMAND_EXECUTION_STATUS, sizeof(status), &status, NULL));
    CHECK(status == CL_COMPLETE, "the kernel ended with %d", status);
    const size_t origin[3] = {0, 0, 0};
    CHECK_CALL(clEnqueueReadImage(queue, dst, CL_TRUE, origin, global, 0, 0, copied, 0, NULL, NULL));
    CHECK(memcmp(copied, pixels, sizeof(pixels)) == 0, "the kernel did not copy the released image");
    /* Both helper threads have been joined, so none can still be inside a barrier. */
    pthread_barrier_destroy(&h.enqueued);
    pthread_barrier_destroy(&h.released);
    clReleaseEvent(done);
    clReleaseEvent(h.gate);
    clReleaseMemObject(dst);
    clReleaseCommandQueue(queue);
}

/* --- images at the ends of their buffers ------------------------------------------------------- */

enum
{
    /* The fill byte differs from the 0xFF that the kernels write, so a stray white pixel in an
       untouched area shows up. */
    GUARD = 0xAB,
    POKES = 64
};

/* Four images over sub-buffers of one parent: a 2D source at its start, a 2D
 * destination at its end, 1D buffer images in between. Kernels read the
 * sources and write the destinations at coordinates in and far outside the
 * images; the parent afterwards equals its model. */
static void ImagesAtTheEndsOfTheirBuffers(void)
{
    cl_int error = CL_SUCCESS;
    cl_command_queue queue = clCreateCommandQueueWithProperties(context, device, NULL, &error);
    /* Zero stands for a failed or empty answer and selects the fallback values below. The base
       address alignment is reported in bits, hence the division by 8. */
    cl_uint alignBits = 0, pitchAlignment = 0;
    clGetDeviceInfo(device, CL_DEVICE_MEM_BASE_ADDR_ALIGN, sizeof(alignBits), &alignBits, NULL);
    clGetDeviceInfo(device, CL_DEVICE_IMAGE_PITCH_ALIGNMENT, sizeof(pitchAlignment), &pitchAlignment, NULL);
    /* 2D images of `width` RGBA8 pixels (rows of the pitch alignment) by 4
     * rows; 1D images of as many bytes; every piece a multiple of the base
     * address alignment. */
    const size_t width = pitchAlignment ? pitchAlignment : 16, height = 4;
    /* With a width of 16 this is 16 x 4 x 4 = 256 bytes. An alignment of 128 then gives slots of
       256, a parent of 1024 and starts at 0, 256, 512 and 768. */
    const size_t piece = width * height * 4;
    const size_t align = alignBits / 8 ? alignBits / 8 : 128;
    const size_t slot = (piece + align - 1) / align * align;
    const size_t size = 4 * slot;
    /* The last start is counted back from the end, so the final byte of the 2D destination is the
       final byte of the parent. */
    const size_t starts[4] = {0, slot, 2 * slot, size - piece}; /* 2D src, 1D src, 1D dst, 2D dst */
    unsigned char* model = malloc(size);
    unsigned char* after = malloc(size);
    /* `model` is what the parent should hold. The buffer is created as a copy of it, and each
       later change to the images is repeated in it by hand. */
    memset(model, GUARD, size);
    cl_mem parent = clCreateBuffer(context, CL_MEM_READ_WRITE | CL_MEM_COPY_HOST_PTR, size, model, &error);
    CHECK(queue && parent, "parent: %d", error);
    if (!queue || !parent)
        return;
    const cl_image_format format = {CL_RGBA, CL_UNORM_INT8};
    cl_mem subs[4], images[4];
    for (int i = 0; i < 4; ++i)
    {
        const cl_buffer_region region = {starts[i], piece};
        subs[i] = clCreateSubBuffer(parent, 0, CL_BUFFER_CREATE_TYPE_REGION, &region, &error);
        CHECK(subs[i] != NULL, "sub-buffer %d at %zu: %d", i, starts[i], error);
        cl_image_desc desc;
        memset(&desc, 0, sizeof(desc));
        const int twoD = i == 0 || i == 3;
        desc.image_type = twoD ? CL_MEM_OBJECT_IMAGE2D : CL_MEM_OBJECT_IMAGE1D_BUFFER;
        /* The 1D images lay the same bytes out as a single row, 64 pixels for a width of 16. */
        desc.image_width = twoD ? width : width * height;
        desc.image_height = twoD ? height : 0;
        desc.mem_object = subs[i];
        /* With flags of 0 the image takes over the access flags of its buffer. */
        images[i] = subs[i] ? clCreateImage(context, 0, &format, &desc, NULL, &error) : NULL;
        CHECK(images[i] != NULL, "image %d over its sub-buffer: %d", i, error);
        if (!images[i])
            return;
    }
    /* The sources' pixels. */
    for (int source = 0; source < 2; ++source)
    {
        /* Points into the model itself, so the bytes written to the image are recorded there at
           the same moment. */
        unsigned char* pixels = model + starts[source];
        for (size_t b = 0; b < piece; ++b)
            pixels[b] = (unsigned char)(b * 5 + 1);
        const size_t origin[3] = {0, 0, 0};
        const size_t region[3] = {source == 0 ? width : width * height, source == 0 ? height : 1, 1};
        CHECK_CALL(clEnqueueWriteImage(queue, images[source], CL_TRUE, origin, region, 0, 0, pixels, 0, NULL, NULL));
    }
    /* Coordinates in, at the edges of and far outside the images. */
    const int w = (int)width, h = (int)height, line = (int)(width * height);
    /* Some values are inside one kind of image only: `line - 1` is the last pixel of a 1D image
       but lies outside a 2D row. 1 << 30 times 4 bytes is 2^32, which would become offset 0 in
       32-bit arithmetic. */
    const int xs[] = {0, 1, w - 1, w, -1, INT_MAX, INT_MIN, 2 * w, -w, line - 1, line, 1 << 30};
    const int ys[] = {0, h - 1, h, -1, INT_MAX, INT_MIN, 1 << 30, 2};
    cl_int2 at[POKES];
    for (int n = 0; n < POKES; ++n)
    {
        /* x changes with each n and y with every third, which mixes inside and outside values. For
           n = 4, x is -1 and y is h - 1. Pairs recur, as n = 0, 24 and 48 all give (0, 0), but
           this does no harm because each write stores the same white. */
        at[n].s[0] = xs[n % (int)(sizeof(xs) / sizeof(xs[0]))];
        at[n].s[1] = ys[(n / 3) % (int)(sizeof(ys) / sizeof(ys[0]))];
    }
    cl_mem coords = clCreateBuffer(context, CL_MEM_READ_ONLY | CL_MEM_COPY_HOST_PTR, sizeof(at), at, &error);
    /* One float4 of 16 bytes per work item. The contents are not compared; the test looks at what
       happens to the parent. */
    cl_mem out = clCreateBuffer(context, CL_MEM_WRITE_ONLY, POKES * 16, NULL, &error);
    static const char* const names[2] = {"poke_2d", "poke_1db"};
    for (int k = 0; k < 2; ++k)
    {
        cl_kernel kernel = clCreateKernel(program, names[k], &error);
        CHECK(kernel != NULL, "%s: %d", names[k], error);
        if (!kernel)
            continue;
        /* poke_2d goes from image 0 to image 3, the two ends of the parent, and poke_1db from
           image 1 to image 2 between them. */
        cl_mem src = images[k == 0 ? 0 : 1], dst = images[k == 0 ? 3 : 2];
        CHECK_CALL(clSetKernelArg(kernel, 0, sizeof(cl_mem), &src));
        CHECK_CALL(clSetKernelArg(kernel, 1, sizeof(cl_mem), &dst));
        CHECK_CALL(clSetKernelArg(kernel, 2, sizeof(cl_mem), &coords));
        CHECK_CALL(clSetKernelArg(kernel, 3, sizeof(cl_mem), &out));
        const size_t global = POKES;
        CHECK_CALL(clEnqueueNDRangeKernel(queue, kernel, 1, NULL, &global, NULL, 0, NULL, NULL));
        CHECK_CALL(clFinish(queue));
        clReleaseKernel(kernel);
        /* Each write inside its image leaves an opaque white pixel. */
        for (int n = 0; n < POKES; ++n)
        {
            const int x = at[n].s[0], y = at[n].s[1];
            /* The 1D kernel uses only x, so y plays no part there. With a width of 16, x = 16 is
               outside for the 2D image and inside for the 1D one. */
            const int inside = k == 0 ? x >= 0 && x < w && y >= 0 && y < h : x >= 0 && x < line;
            /* 1.0 in a CL_UNORM_INT8 channel is stored as 255, so a pixel becomes four bytes of
               0xFF. Rows have no gaps: x = 15, y = 0 lands 60 bytes after the start of the image. */
            if (inside)
                memset(model + starts[k == 0 ? 3 : 2] + (size_t)(k == 0 ? y * w + x : x) * 4, 0xFF, 4);
        }
    }
    CHECK_CALL(clEnqueueReadBuffer(queue, parent, CL_TRUE, 0, size, after, 0, NULL, NULL));
    size_t wrong = 0, firstWrong = 0;
    /* The count goes up only for bytes that differ, and the first of them also sets `firstWrong`. */
    for (size_t b = 0; b < size; ++b)
        if (after[b] != model[b] && wrong++ == 0)
            firstWrong = b;
    CHECK(wrong == 0, "%zu bytes of the parent differ from the model, the first at %zu", wrong, firstWrong);
    clReleaseMemObject(out);
    clReleaseMemObject(coords);
    for (int i = 0; i < 4; ++i)
    {
        clReleaseMemObject(images[i]);
        clReleaseMemObject(subs[i]);
    }
    clReleaseMemObject(parent);
    clReleaseCommandQueue(queue);
    free(after);
    free(model);
}

/* --- sizes that wrap ------------------------------------------------------------------------------ */

static void WrappingSizesAreRefused(void)
{
    cl_int error = CL_SUCCESS;
    cl_command_queue queue = clCreateCommandQueueWithProperties(context, device, NULL, &error);
    const cl_image_format format = {CL_RGBA, CL_UNORM_INT8};
    cl_mem image = Volume(CL_MEM_READ_WRITE, &format, 8, 4, 3, NULL, &error);
    cl_mem other = Volume(CL_MEM_READ_WRITE, &format, 8, 4, 3, NULL, &error);
    /* Exactly as large as the whole image, 384 bytes, so a whole-image copy fits only at offset 0. */
    cl_mem buffer = clCreateBuffer(context, CL_MEM_READ_WRITE, 8 * 4 * 3 * 4, NULL, &error);
    CHECK(queue && image && other && buffer, "objects: %d", error);
    if (!queue || !image || !other || !buffer)
        return;
    unsigned char host[8 * 4 * 3 * 4];
    const size_t zero[3] = {0, 0, 0}, one[3] = {1, 1, 1}, whole[3] = {8, 4, 3};
    /* In `farX`, origin plus region is SIZE_MAX + 1, which wraps to 0 and would pass a plain
       comparison with the width. In `farZ` the sum is SIZE_MAX, which does not wrap, but an offset
       worked out from that layer would. */
    const size_t farX[3] = {SIZE_MAX, 0, 0}, farZ[3] = {0, 0, SIZE_MAX - 1};
    /* Multiplied by a 4-byte row, the tall region's SIZE_MAX / 2 + 2 rows wrap to 4 bytes, the
       size of a single pixel. */
    const size_t wideRegion[3] = {SIZE_MAX, 1, 1}, tallRegion[3] = {1, SIZE_MAX / 2 + 2, 1};
    const size_t halfPlus = SIZE_MAX / 2 + 1; /* twice wraps to 0 */
    /* Each entry has one bad value and is otherwise valid, so a refusal can be traced to it. The
       slice pitch entry therefore gives 32, the true row size of 8 pixels, as its row pitch. */
    const struct
    {
        const char* name;
        const size_t *origin, *region;
        size_t rowPitch, slicePitch;
    } transfers[] = {
        {"origin at SIZE_MAX", farX, one, 0, 0},
        {"layer origin at SIZE_MAX - 1", farZ, one, 0, 0},
        {"region of SIZE_MAX pixels", zero, wideRegion, 0, 0},
        {"region of SIZE_MAX / 2 rows", zero, tallRegion, 0, 0},
        {"row pitch whose rows wrap", zero, whole, halfPlus, 0},
        {"slice pitch whose slices wrap", zero, whole, 32, halfPlus},
        {"row pitch of SIZE_MAX", zero, whole, SIZE_MAX, 0},
    };
    /* The error must be CL_INVALID_VALUE itself; any other failure code counts as a failed check
       too. */
    for (size_t i = 0; i < sizeof(transfers) / sizeof(transfers[0]); ++i)
    {
        error = clEnqueueReadImage(queue, image, CL_TRUE, transfers[i].origin, transfers[i].region,
                                   transfers[i].rowPitch, transfers[i].slicePitch, host, 0, NULL, NULL);
        CHECK(error == CL_INVALID_VALUE, "read, %s: %d", transfers[i].name, error);
        error = clEnqueueWriteImage(queue, image, CL_TRUE, transfers[i].origin, transfers[i].region,
                                    transfers[i].rowPitch, transfers[i].slicePitch, host, 0, NULL, NULL);
        CHECK(error == CL_INVALID_VALUE, "write, %s: %d", transfers[i].name, error);
        /* Copies, fills and maps take no pitch from the caller. The entries that are wrong only in
           a pitch would be valid calls here and would succeed. */
        if (transfers[i].rowPitch == 0)
        {
            error = clEnqueueCopyImage(queue, image, other, transfers[i].origin, zero, transfers[i].region, 0, NULL,
                                       NULL);
            CHECK(error == CL_INVALID_VALUE, "copy from, %s: %d", transfers[i].name, error);
            /* The far origin moves to the destination side, so both ends of a copy are tested. */
            error = clEnqueueCopyImage(queue, image, other, zero, transfers[i].origin, transfers[i].region, 0, NULL,
                                       NULL);
            CHECK(error == CL_INVALID_VALUE, "copy to, %s: %d", transfers[i].name, error);
            const cl_float4 colour = {{1, 1, 1, 1}};
            error = clEnqueueFillImage(queue, image, &colour, transfers[i].origin, transfers[i].region, 0, NULL, NULL);
            CHECK(error == CL_INVALID_VALUE, "fill, %s: %d", transfers[i].name, error);
            size_t pitch = 0, slice = 0;
            /* The calls before this one left CL_INVALID_VALUE behind. Without the reset, a map
               that failed to set its error could pass on that old value. */
            error = CL_SUCCESS;
            void* mapped = clEnqueueMapImage(queue, image, CL_TRUE, CL_MAP_READ, transfers[i].origin,
                                             transfers[i].region, &pitch, &slice, 0, NULL, NULL, &error);
            CHECK(mapped == NULL && error == CL_INVALID_VALUE, "map, %s: %d", transfers[i].name, error);
            /* The buffer offset is 0 in this call and the next, so only the image side can be the
               reason for the refusal. */
            error = clEnqueueCopyImageToBuffer(queue, image, buffer, transfers[i].origin, transfers[i].region, 0, 0,
                                               NULL, NULL);
            CHECK(error == CL_INVALID_VALUE, "image to buffer, %s: %d", transfers[i].name, error);
            error = clEnqueueCopyBufferToImage(queue, buffer, image, 0, transfers[i].origin, transfers[i].region, 0,
                                               NULL, NULL);
            CHECK(error == CL_INVALID_VALUE, "buffer to image, %s: %d", transfers[i].name, error);
        }
    }
    /* Buffer offsets whose end wraps. */
    const size_t offsets[] = {SIZE_MAX, SIZE_MAX - 3, SIZE_MAX - 8 * 4 * 3 * 4 + 1};
    /* Adding the 384 bytes of the whole image makes the three ends wrap to 383, 380 and 0. All of
       these lie within the buffer's size, so a check on the wrapped sum alone would accept them. */
    for (size_t i = 0; i < sizeof(offsets) / sizeof(offsets[0]); ++i)
    {
        error = clEnqueueCopyImageToBuffer(queue, image, buffer, zero, whole, offsets[i], 0, NULL, NULL);
        CHECK(error == CL_INVALID_VALUE, "image to buffer at %zu: %d", offsets[i], error);
        error = clEnqueueCopyBufferToImage(queue, buffer, image, offsets[i], zero, whole, 0, NULL, NULL);
        CHECK(error == CL_INVALID_VALUE, "buffer to image from %zu: %d", offsets[i], error);
    }
    /* Nothing above ran: the image still round-trips. */
    for (size_t i = 0; i < sizeof(host); ++i)
        host[i] = (unsigned char)i;
    unsigned char back[sizeof(host)];
    CHECK_CALL(clEnqueueWriteImage(queue, image, CL_TRUE, zero, whole, 0, 0, host, 0, NULL, NULL));
    CHECK_CALL(clEnqueueReadImage(queue, image, CL_TRUE, zero, whole, 0, 0, back, 0, NULL, NULL));
    CHECK(memcmp(host, back, sizeof(host)) == 0, "the image after the refusals");
    clReleaseMemObject(buffer);
    clReleaseMemObject(other);
    clReleaseMemObject(image);
    clReleaseCommandQueue(queue);
}

/* Creates the context and the one program that all four tests share, then runs the tests in turn.
   A missing platform, context or program ends the run with status 1, since no test can work
   without them. */
int main(void)
{
    /* A hang fails the run instead of stalling the suite. */
    alarm(300);
    cl_platform_id platform = NULL;
    CHECK_CALL(clGetPlatformIDs(1, &platform, NULL));
    if (platform == NULL)
        return 1;
    /* Asks for one CPU device; the tests run on that device alone. */
    CHECK_CALL(clGetDeviceIDs(platform, CL_DEVICE_TYPE_CPU, 1, &device, NULL));
    cl_int error = CL_SUCCESS;
    context = clCreateContext(NULL, 1, &device, NULL, NULL, &error);
    CHECK(context != NULL, "clCreateContext: %d", error);
    if (context == NULL)
        return 1;
    program = BuildFromSource(context, device, kSource, "");
    if (program == NULL)
        return 1;

    ManyThreadsAtOnce();
    ReleasedWhileItsKernelWaits();
    ImagesAtTheEndsOfTheirBuffers();
    WrappingSizesAreRefused();

    clReleaseProgram(program);
    clReleaseContext(context);
    if (failures == 0)
        printf("images under attack: PASSED\n");
    /* `failures` gathers the results of the checks, so one failed check is enough for status 1,
       while the remaining tests still get their turn. */
    return failures == 0 ? 0 : 1;
}
