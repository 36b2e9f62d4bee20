/* Image commands in command buffers through the ICD loader alone, with the
 * library's real back end: a recorded fill, buffer-to-image copy, image copy
 * and image-to-buffer copy replayed with host changes between replays on
 * in-order and out-of-order queues; images released after recording still
 * serve; refused records (wrapping origins and regions, wrong objects,
 * overlaps) record nothing; many threads replay one buffer at once. Exit
 * status 0 when every check holds. */

#include <CL/cl.h>
#include <CL/cl_ext_zemyx.h>

#include <pthread.h>
#include <stdint.h>
#include <stdio.h>
#include <string.h>

#include "CChecks.h"

/* main fills the file-wide function pointers, device and context first, since the helpers and
   scenarios below use them without checking. Three scenarios record a chain of image commands that
   ends in a result buffer, replay it, and compare that buffer with pixels worked out on the host.
   The remaining one makes record calls that must fail and uses the next sync point's number to
   tell whether they left a trace. Commands inside a recording are ordered by sync points, and work
   around a replay by events, clFinish or the in-order queue. */
enum
{
    W = 16,
    H = 8,
    PIXELS = W * H,
    THREADS = 8,
    REPLAYS_PER_THREAD = 40
};

/* main sets these pointers once, before any scenario runs. The replay threads only read them, so
   they need no lock. */
static clCreateCommandBufferKHRZEMYX_fn createBuffer;
static clCommandFillImageKHRZEMYX_fn fillImage;
static clCommandCopyImageKHRZEMYX_fn copyImage;
static clCommandCopyImageToBufferKHRZEMYX_fn copyImageToBuffer;
static clCommandCopyBufferToImageKHRZEMYX_fn copyBufferToImage;
static clFinalizeCommandBufferKHRZEMYX_fn finalize;
static clEnqueueCommandBufferKHRZEMYX_fn enqueueBuffer;
static clReleaseCommandBufferKHRZEMYX_fn releaseBuffer;

static cl_context context;
static cl_device_id device;
/* Four one-byte channels make a pixel the size of one cl_uint, so host arrays can hold a pixel per
   element. On a little-endian host the first channel is the low byte: colour {1, 2, 3, 4} reads
   back as 0x04030201. */
static const cl_image_format kRgba = {CL_RGBA, CL_UNSIGNED_INT8};
static const size_t kZero[3] = {0, 0, 0};
/* The third entry is 1 because a region of a 2D image still has to give a depth of one. */
static const size_t kWhole[3] = {W, H, 1};

/* Makes a W by H image in the shared context. The caller owns the reference and releases it. */
static cl_mem Image(void)
{
    cl_image_desc desc;
    /* Zeroing leaves the pitches, mip levels and samples at 0, which is what an image made without
       host data needs. */
    memset(&desc, 0, sizeof(desc));
    desc.image_type = CL_MEM_OBJECT_IMAGE2D;
    desc.image_width = W;
    desc.image_height = H;
    cl_int error = 1;
    cl_mem image = clCreateImage(context, CL_MEM_READ_WRITE, &kRgba, &desc, NULL, &error);
    CHECK(image != NULL, "clCreateImage: %d", error);
    return image;
}

/* The size is in bytes, so callers multiply their pixel counts by sizeof(cl_uint). */
static cl_mem Buffer(size_t size)
{
    cl_int error = 1;
    cl_mem buffer = clCreateBuffer(context, CL_MEM_READ_WRITE, size, NULL, &error);
    CHECK(buffer != NULL, "clCreateBuffer: %d", error);
    return buffer;
}

/* A nonzero `simultaneous` asks for a buffer that may be enqueued again while an earlier replay is
   still pending; otherwise no properties are passed. The result can be NULL after a failed check,
   so callers test it before recording. */
static cl_command_buffer_khr NewCommandBuffer(cl_command_queue queue, int simultaneous)
{
    const cl_command_buffer_properties_khr properties[] = {CL_COMMAND_BUFFER_FLAGS_KHR,
                                                           CL_COMMAND_BUFFER_SIMULTANEOUS_USE_KHR,
                                                           0};
    cl_int error = 1;
    cl_command_buffer_khr buffer =
        createBuffer(1, &queue, simultaneous ? properties : NULL, &error);
    CHECK(buffer != NULL && error == CL_SUCCESS, "clCreateCommandBufferKHR: %d", error);
    return buffer;
}

/* Pixel (x, y) of a host pattern: four bytes from `seed`. */
static cl_uint PatternPixel(int seed, int x, int y)
{
    /* x stays below 16 and y below 8, so each fits its own byte and no two pixels of one seed are
       equal. Seed 1 at (2, 3) gives 0x01010101 ^ 0x03020302 = 0x02030203. */
    return (cl_uint)(seed * 0x01010101u) ^ (cl_uint)(x | (y << 8) | (x << 16) | (y << 24));
}

/* Replays a fill of the left half, a copy of `source` (host-written each
 * round) into the right half's top 4 rows, a copy of the image into another
 * and that one into `result`, three times, with new host data in the image
 * and in `source` before each replay. */
static void ReplaysFollowHostChanges(cl_command_queue queue, const char* kind)
{
    /* `a` takes the host data, the fill and the buffer copy; `b` only passes the finished image on
       to `result`. */
    cl_mem a = Image(), b = Image();
    /* The right half's top four rows are 8 * 4 = 32 pixels, or 128 bytes. */
    cl_mem source = Buffer(W / 2 * 4 * sizeof(cl_uint));
    cl_mem result = Buffer(PIXELS * sizeof(cl_uint));
    cl_command_buffer_khr buffer = NewCommandBuffer(queue, 0);
    if (buffer == NULL)
        return;
    const cl_uint colour[4] = {1, 2, 3, 4};
    const size_t left[3] = {W / 2, H, 1};
    const size_t rightOrigin[3] = {W / 2, 0, 0};
    const size_t rightTop[3] = {W / 2, 4, 1};
    cl_sync_point_khr filled = 0, copiedIn = 0, copied = 0;
    CHECK_CALL(fillImage(buffer, NULL, NULL, a, colour, kZero, left, 0, NULL, &filled, NULL));
    /* This copy has no wait on the fill because they write different halves of `a`, columns 8 to
       15 here and 0 to 7 there, so either may run first. */
    CHECK_CALL(copyBufferToImage(buffer, NULL, NULL, source, a, 0, rightOrigin, rightTop, 0, NULL,
                                 &copiedIn, NULL));
    /* The whole-image copy reads both halves, so it must wait for both writers. With only one of
       them listed, an out-of-order queue could copy a half that is not yet written. */
    const cl_sync_point_khr both[2] = {filled, copiedIn};
    CHECK_CALL(copyImage(buffer, NULL, NULL, a, b, kZero, kZero, kWhole, 2, both, &copied, NULL));
    /* The wait on `copied` completes the chain, so `result` is taken from `b` only after the image
       copy has filled it. */
    CHECK_CALL(copyImageToBuffer(buffer, NULL, NULL, b, result, kZero, kWhole, 0, 1, &copied,
                                 NULL, NULL));
    CHECK_CALL(finalize(buffer));

    static cl_uint host[PIXELS], incoming[W / 2 * 4], got[PIXELS];
    for (int round = 1; round <= 3; ++round)
    {
        /* The pattern depends on the round, so pixels kept from an earlier replay show up as wrong
           in the lower right quarter, the one part no recorded command overwrites. */
        for (int y = 0; y < H; ++y)
            for (int x = 0; x < W; ++x)
                host[y * W + x] = PatternPixel(round, x, y);
        /* Rounds are 100 apart and there are 32 values, so their ranges never meet: round 1 starts
           at 0xA0000064 and round 2 at 0xA00000C8. */
        for (int i = 0; i < W / 2 * 4; ++i)
            incoming[i] = 0xA0000000u + (cl_uint)(round * 100 + i);
        cl_event written[2] = {NULL, NULL};
        CHECK_CALL(clEnqueueWriteImage(queue, a, CL_TRUE, kZero, kWhole, 0, 0, host, 0, NULL,
                                       &written[0]));
        CHECK_CALL(clEnqueueWriteBuffer(queue, source, CL_TRUE, 0, sizeof(incoming), incoming, 0,
                                        NULL, &written[1]));
        cl_event replay = NULL;
        /* Both writes are in the wait list because the out-of-order queue would otherwise be free
           to run the replay before the new host data is in place. */
        CHECK_CALL(enqueueBuffer(0, NULL, buffer, 2, written, &replay));
        /* The read of `result` below carries no wait list and depends on this wait. */
        CHECK_CALL(clWaitForEvents(1, &replay));
        CHECK_CALL(clReleaseEvent(written[0]));
        CHECK_CALL(clReleaseEvent(written[1]));
        CHECK_CALL(clReleaseEvent(replay));
        CHECK_CALL(clEnqueueReadBuffer(queue, result, CL_TRUE, 0, sizeof(got), got, 0, NULL, NULL));
        int wrong = 0;
        for (int y = 0; y < H; ++y)
            for (int x = 0; x < W; ++x)
            {
                /* The host pattern is the default, and the two recorded writes override it. The
                   left half takes the fill colour, and the top right takes `incoming` row by row:
                   (8, 0) is element 0 and (15, 3) is element 3 * 8 + 7 = 31. */
                cl_uint expected = host[y * W + x];
                if (x < W / 2)
                    expected = 1u | 2u << 8 | 3u << 16 | 4u << 24;
                else if (y < 4)
                    expected = incoming[y * (W / 2) + (x - W / 2)];
                /* The count rises only on a mismatch, and just the first one in a round is
                   printed, with its position and both values. */
                if (got[y * W + x] != expected && ++wrong == 1)
                    CHECK(0, "%s round %d pixel (%d, %d): %08x, not %08x", kind, round, x, y,
                          got[y * W + x], expected);
            }
    }
    CHECK_CALL(releaseBuffer(buffer));
    CHECK_CALL(clFinish(queue));
    CHECK_CALL(clReleaseMemObject(a));
    CHECK_CALL(clReleaseMemObject(b));
    CHECK_CALL(clReleaseMemObject(source));
    CHECK_CALL(clReleaseMemObject(result));
}

/* Images and buffers released by the application after recording: the
 * recorded commands hold them, and replays still give the data. */
static void ReleasedObjectsStillServe(cl_command_queue queue)
{
    /* These images are the intermediate steps, and only `result` is read by the host. */
    cl_mem image = Image(), other = Image();
    cl_mem result = Buffer(PIXELS * sizeof(cl_uint));
    cl_command_buffer_khr buffer = NewCommandBuffer(queue, 0);
    if (buffer == NULL)
        return;
    const cl_uint colour[4] = {9, 8, 7, 6};
    cl_sync_point_khr filled = 0, copied = 0;
    CHECK_CALL(fillImage(buffer, NULL, NULL, image, colour, kZero, kWhole, 0, NULL, &filled, NULL));
    CHECK_CALL(copyImage(buffer, NULL, NULL, image, other, kZero, kZero, kWhole, 1, &filled,
                         &copied, NULL));
    CHECK_CALL(copyImageToBuffer(buffer, NULL, NULL, other, result, kZero, kWhole, 0, 1, &copied,
                                 NULL, NULL));
    CHECK_CALL(finalize(buffer));
    /* These are the only references the function holds, and neither handle is used again. From
       here on the replays depend on what the command buffer itself keeps. */
    CHECK_CALL(clReleaseMemObject(image));
    CHECK_CALL(clReleaseMemObject(other));
    static cl_uint got[PIXELS];
    for (int round = 0; round < 2; ++round)
    {
        /* Clearing `result` before each replay makes the second round prove itself. No expected
           pixel is zero, so a replay that does nothing is counted as 128 wrong pixels. */
        memset(got, 0, sizeof(got));
        CHECK_CALL(clEnqueueWriteBuffer(queue, result, CL_TRUE, 0, sizeof(got), got, 0, NULL,
                                        NULL));
        /* The replay below has no wait list, so this finish puts it after the clearing write, and
           the finish after the replay does the same for the read. */
        CHECK_CALL(clFinish(queue));
        CHECK_CALL(enqueueBuffer(0, NULL, buffer, 0, NULL, NULL));
        CHECK_CALL(clFinish(queue));
        CHECK_CALL(clEnqueueReadBuffer(queue, result, CL_TRUE, 0, sizeof(got), got, 0, NULL, NULL));
        int wrong = 0;
        /* Each comparison adds 0 or 1. Colour {9, 8, 7, 6} packs to 0x06070809. */
        for (int i = 0; i < PIXELS; ++i)
            wrong += got[i] != (9u | 8u << 8 | 7u << 16 | 6u << 24);
        CHECK(wrong == 0, "round %d after release: %d pixels wrong", round, wrong);
    }
    CHECK_CALL(releaseBuffer(buffer));
    CHECK_CALL(clFinish(queue));
    CHECK_CALL(clReleaseMemObject(result));
}

/* Records the checks refuse; none of them records anything, so the next
 * sync point follows the last accepted one. */
static void RefusedRecordsRecordNothing(cl_command_queue queue)
{
    cl_mem image = Image(), other = Image(), buffer = Buffer(PIXELS * sizeof(cl_uint));
    cl_image_desc desc;
    memset(&desc, 0, sizeof(desc));
    desc.image_type = CL_MEM_OBJECT_IMAGE2D;
    desc.image_width = W;
    desc.image_height = H;
    /* This format differs from kRgba only in its channel type, and the image made with it serves
       only the row that copies between formats. */
    const cl_image_format floats = {CL_RGBA, CL_FLOAT};
    cl_int error = 1;
    cl_mem floatImage = clCreateImage(context, CL_MEM_READ_WRITE, &floats, &desc, NULL, &error);
    CHECK(floatImage != NULL, "float image: %d", error);
    cl_command_buffer_khr recording = NewCommandBuffer(queue, 0);
    if (recording == NULL)
        return;
    const cl_uint colour[4] = {1, 1, 1, 1};
    /* `first` is the mark to count from and `next` is compared with it at the end. Refused calls
       get `unused`, so they cannot disturb either one. */
    cl_sync_point_khr first = 0, next = 0, unused = 0;
    /* One accepted record comes before the refused ones, so there is a known sync point for the
       final copy to follow. */
    CHECK_CALL(fillImage(recording, NULL, NULL, image, colour, kZero, kWhole, 0, NULL, &first,
                         NULL));

    /* Added to a small size, this value wraps to a small sum that looks in range. Origin SIZE_MAX
       plus width 2 gives 1, and byte offset SIZE_MAX - 3 plus the image's 512 bytes gives 508,
       both within bounds if only the sum is tested. */
    const size_t huge = SIZE_MAX;
    const cl_sync_point_khr neverHandedOut = first + 100;
    const size_t wrapX[3] = {huge, 0, 0};
    /* The height alone is far beyond H, and multiplying it by the width of 2 overflows size_t. */
    const size_t wrapRegion[3] = {2, huge, 1};
    /* Column 15 plus a width of 2 ends at 17, one past the image, with no wrapping involved. */
    const size_t nearEnd[3] = {W - 1, 0, 0};
    const size_t two[3] = {2, 1, 1};
    /* Nine columns copied from 0 cover 0 to 8, and placed at 7 they cover 7 to 15. Both fit the
       16-column image, so the overlap at columns 7 and 8 is the only reason to refuse the copy. */
    const size_t half[3] = {W / 2 + 1, 1, 1};
    const size_t shifted[3] = {W / 2 - 1, 0, 0};
    /* The record calls run while this array is being initialised, and each stores its answer
       beside the expected one. C does not fix the order of those calls, so a new row must not
       depend on another row's effect. */
    struct
    {
        const char* what;
        cl_int expected;
        cl_int got;
    } rows[] = {
        {"fill at a wrapping origin", CL_INVALID_VALUE,
         fillImage(recording, NULL, NULL, image, colour, wrapX, two, 0, NULL, &unused, NULL)},
        {"fill of a wrapping region", CL_INVALID_VALUE,
         fillImage(recording, NULL, NULL, image, colour, kZero, wrapRegion, 0, NULL, &unused,
                   NULL)},
        {"fill past the width", CL_INVALID_VALUE,
         fillImage(recording, NULL, NULL, image, colour, nearEnd, two, 0, NULL, &unused, NULL)},
        {"fill without a colour", CL_INVALID_VALUE,
         fillImage(recording, NULL, NULL, image, NULL, kZero, kWhole, 0, NULL, &unused, NULL)},
        {"fill of a buffer", CL_INVALID_MEM_OBJECT,
         fillImage(recording, NULL, NULL, buffer, colour, kZero, kWhole, 0, NULL, &unused, NULL)},
        {"fill with a queue given", CL_INVALID_COMMAND_QUEUE,
         fillImage(recording, queue, NULL, image, colour, kZero, kWhole, 0, NULL, &unused, NULL)},
        {"fill after an unknown sync point", CL_INVALID_SYNC_POINT_WAIT_LIST_KHR,
         fillImage(recording, NULL, NULL, image, colour, kZero, kWhole, 1, &neverHandedOut,
                   &unused, NULL)},
        {"copy at a wrapping origin", CL_INVALID_VALUE,
         copyImage(recording, NULL, NULL, image, other, wrapX, kZero, two, 0, NULL, &unused,
                   NULL)},
        {"copy of a wrapping region", CL_INVALID_VALUE,
         copyImage(recording, NULL, NULL, image, other, kZero, kZero, wrapRegion, 0, NULL,
                   &unused, NULL)},
        {"copy between formats", CL_IMAGE_FORMAT_MISMATCH,
         copyImage(recording, NULL, NULL, image, floatImage, kZero, kZero, kWhole, 0, NULL,
                   &unused, NULL)},
        {"copy onto itself, overlapping", CL_MEM_COPY_OVERLAP,
         copyImage(recording, NULL, NULL, image, image, kZero, shifted, half, 0, NULL, &unused,
                   NULL)},
        {"copy to a buffer at a wrapping offset", CL_INVALID_VALUE,
         copyImageToBuffer(recording, NULL, NULL, image, buffer, kZero, kWhole, huge - 3, 0, NULL,
                           &unused, NULL)},
        {"copy to a buffer too small", CL_INVALID_VALUE,
         copyImageToBuffer(recording, NULL, NULL, image, buffer, kZero, kWhole, 4, 0, NULL,
                           &unused, NULL)},
        {"copy to an image as the buffer", CL_INVALID_MEM_OBJECT,
         copyImageToBuffer(recording, NULL, NULL, image, other, kZero, kWhole, 0, 0, NULL,
                           &unused, NULL)},
        {"copy from a buffer at a wrapping offset", CL_INVALID_VALUE,
         copyBufferToImage(recording, NULL, NULL, buffer, image, huge - 3, kZero, kWhole, 0, NULL,
                           &unused, NULL)},
        {"copy from a buffer into a wrapping region", CL_INVALID_VALUE,
         copyBufferToImage(recording, NULL, NULL, buffer, image, 0, kZero, wrapRegion, 0, NULL,
                           &unused, NULL)},
        {"copy from a buffer into a buffer", CL_INVALID_MEM_OBJECT,
         copyBufferToImage(recording, NULL, NULL, buffer, buffer, 0, kZero, kWhole, 0, NULL,
                           &unused, NULL)},
    };
    /* The count comes from the array itself, so added rows are checked without a change here. */
    for (size_t i = 0; i < sizeof(rows) / sizeof(rows[0]); ++i)
        CHECK(rows[i].got == rows[i].expected, "%s: %d, not %d", rows[i].what, rows[i].got,
              rows[i].expected);
    /* Waiting on `first` also shows that this sync point is still accepted after all the refusals. */
    CHECK_CALL(copyImage(recording, NULL, NULL, image, other, kZero, kZero, kWhole, 1, &first,
                         &next, NULL));
    /* Accepted records are expected to be numbered one after another, so any refused call that
       used up a number would push `next` beyond `first + 1`. */
    CHECK(next == first + 1, "refused records took sync points: %x after %x", next, first);
    CHECK_CALL(finalize(recording));
    /* The same arguments were accepted at the start of the function, so the refusal here can only
       come from the buffer being finalized. */
    CHECK(fillImage(recording, NULL, NULL, image, colour, kZero, kWhole, 0, NULL, &unused, NULL) ==
              CL_INVALID_OPERATION,
          "a fill recorded into a finalized buffer");
    CHECK_CALL(releaseBuffer(recording));
    CHECK(fillImage(recording, NULL, NULL, image, colour, kZero, kWhole, 0, NULL, &unused, NULL) ==
              CL_INVALID_COMMAND_BUFFER_KHR,
          "a fill recorded into a released buffer");
    CHECK_CALL(clReleaseMemObject(image));
    CHECK_CALL(clReleaseMemObject(other));
    CHECK_CALL(clReleaseMemObject(floatImage));
    CHECK_CALL(clReleaseMemObject(buffer));
}

/* Each thread gets its own one of these, sharing the buffer and queue but not the error.
   `firstError` is written by its thread and read by the main thread only after the join, so it
   needs no lock. */
struct Replayer
{
    cl_command_buffer_khr buffer;
    cl_command_queue queue;
    cl_int firstError;
};

/* Enqueues the shared buffer up to 40 times and stops at the first error, which it leaves in
   `firstError` for the joining thread. The return value carries nothing. */
static void* Replay(void* argument)
{
    struct Replayer* self = argument;
    for (int i = 0; i < REPLAYS_PER_THREAD && self->firstError == CL_SUCCESS; ++i)
    {
        cl_int error = enqueueBuffer(0, NULL, self->buffer, 0, NULL, NULL);
        /* Finishing after i = 7, 15, 23, 31 and 39 lets up to eight replays of one thread be
           pending together, which is what exercises simultaneous use, while keeping the backlog
           bounded. */
        if (error == CL_SUCCESS && i % 8 == 7)
            error = clFinish(self->queue);
        /* Success is stored as well, and the loop condition reads it to decide whether to go on. */
        self->firstError = error;
    }
    /* This runs even after an error, so the thread does not end with its own replays outstanding.
       Its result is kept only if nothing failed before it. */
    cl_int error = clFinish(self->queue);
    if (self->firstError == CL_SUCCESS)
        self->firstError = error;
    return NULL;
}

/* One buffer with simultaneous use, replayed by eight threads at once on its
 * queue (in order, so the replays' writes of the images do not race): every
 * replay is accepted and the images end right. */
static void ManyThreadsReplayOneBuffer(cl_command_queue queue)
{
    cl_mem image = Image(), other = Image();
    cl_mem result = Buffer(PIXELS * sizeof(cl_uint));
    /* The flag is needed because the threads enqueue this buffer while replays from other threads,
       and their own, are still pending. */
    cl_command_buffer_khr buffer = NewCommandBuffer(queue, 1);
    if (buffer == NULL)
        return;
    const cl_uint colour[4] = {5, 6, 7, 8};
    cl_sync_point_khr filled = 0, copied = 0;
    CHECK_CALL(fillImage(buffer, NULL, NULL, image, colour, kZero, kWhole, 0, NULL, &filled, NULL));
    CHECK_CALL(copyImage(buffer, NULL, NULL, image, other, kZero, kZero, kWhole, 1, &filled,
                         &copied, NULL));
    CHECK_CALL(copyImageToBuffer(buffer, NULL, NULL, other, result, kZero, kWhole, 0, 1, &copied,
                                 NULL, NULL));
    CHECK_CALL(finalize(buffer));

    /* The threads hold pointers into this stack array, so it has to outlive them; the joins below
       come before the function returns. */
    struct Replayer replayers[THREADS];
    pthread_t threads[THREADS];
    /* Every entry is filled before the first thread starts, so a thread finds its fields ready. */
    for (int t = 0; t < THREADS; ++t)
    {
        replayers[t].buffer = buffer;
        replayers[t].queue = queue;
        replayers[t].firstError = CL_SUCCESS;
    }
    for (int t = 0; t < THREADS; ++t)
        CHECK(pthread_create(&threads[t], NULL, Replay, &replayers[t]) == 0, "pthread_create");
    for (int t = 0; t < THREADS; ++t)
    {
        pthread_join(threads[t], NULL);
        CHECK(replayers[t].firstError == CL_SUCCESS, "thread %d: %d", t, replayers[t].firstError);
    }
    static cl_uint got[PIXELS];
    /* Each thread finished the queue before it ended and all have been joined, so the read needs
       no wait list. All replays write the same values, so the result does not depend on how the
       threads interleaved. */
    CHECK_CALL(clEnqueueReadBuffer(queue, result, CL_TRUE, 0, sizeof(got), got, 0, NULL, NULL));
    int wrong = 0;
    /* Colour {5, 6, 7, 8} packs to 0x08070605. */
    for (int i = 0; i < PIXELS; ++i)
        wrong += got[i] != (5u | 6u << 8 | 7u << 16 | 8u << 24);
    CHECK(wrong == 0, "after the threads' replays: %d pixels wrong", wrong);
    CHECK_CALL(releaseBuffer(buffer));
    CHECK_CALL(clFinish(queue));
    CHECK_CALL(clReleaseMemObject(image));
    CHECK_CALL(clReleaseMemObject(other));
    CHECK_CALL(clReleaseMemObject(result));
}

/* Stores the looked-up address in one of the file-wide pointers, so the scenarios can call it
   under a shorter name. It expands to a return, so it belongs in main, where a missing function
   ends the run before a scenario could call it. */
#define FUNCTION(variable, name)                                                                   \
    variable = (name##ZEMYX_fn)clGetExtensionFunctionAddressForPlatform(platform, #name);          \
    CHECK(variable != NULL, "no address for %s", #name);                                          \
    if (variable == NULL)                                                                          \
        return 1;

int main(void)
{
    cl_platform_id platform = NULL;
    CHECK_CALL(clGetPlatformIDs(1, &platform, NULL));
    if (platform == NULL)
        return 1;
    CHECK_CALL(clGetDeviceIDs(platform, CL_DEVICE_TYPE_CPU, 1, &device, NULL));
    cl_int error = 1;
    context = clCreateContext(NULL, 1, &device, NULL, NULL, &error);
    CHECK(context != NULL, "clCreateContext: %d", error);
    if (context == NULL)
        return 1;
    FUNCTION(createBuffer, clCreateCommandBufferKHR)
    FUNCTION(fillImage, clCommandFillImageKHR)
    FUNCTION(copyImage, clCommandCopyImageKHR)
    FUNCTION(copyImageToBuffer, clCommandCopyImageToBufferKHR)
    FUNCTION(copyBufferToImage, clCommandCopyBufferToImageKHR)
    FUNCTION(finalize, clFinalizeCommandBufferKHR)
    FUNCTION(enqueueBuffer, clEnqueueCommandBufferKHR)
    FUNCTION(releaseBuffer, clReleaseCommandBufferKHR)

    const cl_queue_properties inOrder[] = {CL_QUEUE_PROPERTIES, 0, 0};
    /* The list is pairs of name and value closed by a 0, so this differs from the in-order list
       only in its middle entry. */
    const cl_queue_properties outOfOrder[] = {CL_QUEUE_PROPERTIES,
                                              CL_QUEUE_OUT_OF_ORDER_EXEC_MODE_ENABLE, 0};
    cl_command_queue queue = clCreateCommandQueueWithProperties(context, device, inOrder, &error);
    cl_command_queue ooo = clCreateCommandQueueWithProperties(context, device, outOfOrder, &error);
    CHECK(queue != NULL && ooo != NULL, "queues: %d", error);
    if (queue == NULL || ooo == NULL)
        return 1;

    /* Only this scenario runs on both queues, since it gives every replay a wait list. The thread
       scenario needs the in-order queue, because its replays write the same images with no events
       between them. */
    ReplaysFollowHostChanges(queue, "in-order");
    ReplaysFollowHostChanges(ooo, "out-of-order");
    ReleasedObjectsStillServe(queue);
    RefusedRecordsRecordNothing(queue);
    ManyThreadsReplayOneBuffer(queue);

    CHECK_CALL(clReleaseCommandQueue(queue));
    CHECK_CALL(clReleaseCommandQueue(ooo));
    CHECK_CALL(clReleaseContext(context));
    /* Failed checks inside the scenarios do not stop the run, so their count is turned into the
       exit status here. */
    if (failures != 0)
    {
        fprintf(stderr, "%d checks failed\n", failures);
        return 1;
    }
    printf("image commands in command buffers through the loader: passed\n");
    return 0;
}
