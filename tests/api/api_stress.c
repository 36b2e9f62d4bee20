/* The platform used as a careless or hostile application uses it, through the
 * ICD loader alone and the library's real back end on real workers. One mode
 * per process, named by the first argument:
 *   threads   application threads each build a program (sub-groups, barriers,
 *             math built-ins), launch it with SVM and buffer arguments while
 *             allocations come and go, and release kernels and programs while
 *             their launches are pending;
 *   chain     10 000 commands, each waiting for the one before, over two
 *             queues, held by a user event at the head: completed, and failed;
 *   events    a user event set by several threads at once while others add
 *             callbacks to it and wait for it;
 *   release   the application lets go of every object (kernels, program,
 *             buffer, queue, context) while their commands wait or run;
 *   exits     processes of their own let go of everything while their
 *             launches run, and leave main at once or while the last
 *             launch's callback still runs on a worker: in each, that
 *             callback runs once and the context is destroyed once;
 *   binaries  a program's binary, truncated or with a byte changed, created
 *             and built from many threads at once next to the intact one;
 *   builds    programs and contexts released while their builds run; one
 *             program built by many threads at once, its kernels made and
 *             dropped and its binaries read while the others do the same;
 *   replays   a recorded launch over SVM pointer and buffer arguments replayed
 *             by many threads at once after its kernel and buffer went;
 *   sizes     sizes, offsets and counts near SIZE_MAX on the real device;
 *   atomics   every read-modify-write of the four integer types in every
 *             memory order and scope, on one global location that four
 *             application threads' launches (and a host thread, when the
 *             memory is fine-grained SVM) update at once, and on the local
 *             locations of 1,024-item groups: exact finals and old values;
 *   shared    eight threads launch on one in-order and one out-of-order
 *             queue at once, mostly without events, among launches whose
 *             events are released before they run, callbacks, markers,
 *             barriers and launches held by user events: exact counts, and
 *             each thread's in-order launches run in its own order;
 *   waiters   twenty-four threads on a device of one core (or sub-devices of
 *             one compute unit), on queues of their own and shared ones,
 *             waiting for each other's launches held by user events through
 *             clWaitForEvents, clFinish, markers, barriers and blocking reads,
 *             round after round (ZEMYX_TEST_ROUNDS of them when set): exact
 *             counts, and a watchdog that ends a run that stalls;
 *   registrations  threads build programs (from one source, or compiled and
 *             linked; with and without -g, so that the debugger registration
 *             runs) and launch them while other threads release the finished
 *             programs and kernels, in every order; first, processes of their
 *             own leave by exit holding what they built, after their builds
 *             or while the builds still run: each ends with status 0.
 * Exit status 0 when every check holds. */

#include <CL/cl.h>
#include <CL/cl_ext_zemyx.h>

#include <pthread.h>
#include <sched.h>
#include <stdatomic.h>
#include <stdint.h>
#include <stdio.h>
#include <stdlib.h>
#include <string.h>
#include <sys/wait.h>
#include <time.h>
#include <unistd.h>

#include "CBuild.h"

static cl_platform_id platform;
static cl_device_id device;
static cl_context context;

static cl_command_queue NewQueueOf(cl_context of, cl_command_queue_properties properties)
{
    const cl_queue_properties list[] = {CL_QUEUE_PROPERTIES, properties, 0};
    cl_int error = CL_INVALID_VALUE;
    cl_command_queue queue = clCreateCommandQueueWithProperties(of, device, list, &error);
    CHECK(queue != NULL && error == CL_SUCCESS, "queue (properties %#llx): %d",
          (unsigned long long)properties, error);
    return queue;
}

static cl_command_queue NewQueue(cl_command_queue_properties properties)
{
    return NewQueueOf(context, properties);
}

/* One of a run's numbered threads: the run it works for, and its number. */
struct NumberedThread
{
    void* run;
    int id;
};

/* Starts `count` threads of `work`, the t-th given selves[t], which names
 * `run` and t. */
static void StartNumberedThreads(pthread_t* threads, struct NumberedThread* selves, int count,
                                 void* (*work)(void*), void* run)
{
    for (int t = 0; t < count; ++t)
    {
        selves[t].run = run;
        selves[t].id = t;
        CHECK(pthread_create(&threads[t], NULL, work, &selves[t]) == 0, "thread %d", t);
    }
}

static cl_kernel NewKernel(cl_program program, const char* name)
{
    cl_int error = CL_INVALID_VALUE;
    cl_kernel kernel = clCreateKernel(program, name, &error);
    CHECK(kernel != NULL && error == CL_SUCCESS, "clCreateKernel(%s): %d", name, error);
    return kernel;
}

/* The rounds of the modes that take them: ZEMYX_TEST_ROUNDS when set, for
 * long runs by hand, else `rounds`. */
static int RoundsOr(int rounds)
{
    const char* given = getenv("ZEMYX_TEST_ROUNDS");
    const int asked = given != NULL ? atoi(given) : 0;
    return asked > 0 ? asked : rounds;
}

/* Threads ---------------------------------------------------------------- */

enum
{
    APP_THREADS = 8,
    ROUNDS = 2,
    LAUNCHES = 24,
    GROUP = 64,
    GROUPS = 8,
    ITEMS = GROUP * GROUPS,
    /* Each launch's slice of the output: a page, so that a sub-buffer may
     * start there whatever the device's base alignment. */
    SLICE_INTS = 1024
};

/* `sums` gets each group's sum of `in` through sub-group sums kept in local
 * memory across a barrier; `scale` multiplies exactly, through calls of the
 * math library whose results cancel whatever their accuracy. */
static const char* kThreadSource =
    "kernel void sums(global const int* in, global int* sums, local int* partial) {\n"
    "  int s = sub_group_reduce_add(in[get_global_id(0)]);\n"
    "  if (get_sub_group_local_id() == 0) partial[get_sub_group_id()] = s;\n"
    "  barrier(CLK_LOCAL_MEM_FENCE);\n"
    "  if (get_local_id(0) == 0) {\n"
    "    int t = 0;\n"
    "    for (uint i = 0; i < get_num_sub_groups(); ++i) t += partial[i];\n"
    "    sums[get_group_id(0)] = t;\n"
    "  }\n"
    "}\n"
    "kernel void scale(global float* data, float factor) {\n"
    "  size_t i = get_global_id(0);\n"
    "  float x = data[i];\n"
    "  data[i] = floor(x * factor) + (sin(x) - sin(x)) + (cos(x) - cos(x));\n"
    "}\n";

static void* ThreadWork(void* argument)
{
    const int id = (int)(intptr_t)argument;
    static const char* const kOptions[] = {"-cl-std=CL3.0", "-cl-std=CL3.0 -cl-opt-disable",
                                           "-cl-std=CL3.0 -g", "-cl-std=CL3.0 -g -cl-opt-disable"};
    const char* options = kOptions[id % 4];
    for (int round = 0; round < ROUNDS; ++round)
    {
        cl_command_queue queue =
            NewQueue(round % 2 != 0 ? CL_QUEUE_OUT_OF_ORDER_EXEC_MODE_ENABLE : 0);
        cl_program program = BuildFromSource(context, device, kThreadSource, options);
        if (queue == NULL || program == NULL)
        {
            if (queue != NULL)
                clReleaseCommandQueue(queue);
            if (program != NULL)
                clReleaseProgram(program);
            return NULL;
        }
        cl_kernel sums = NewKernel(program, "sums");
        cl_kernel scale = NewKernel(program, "scale");
        /* The kernels keep the program. */
        CHECK_CALL(clReleaseProgram(program));
        if (sums == NULL || scale == NULL)
            break;

        int* in = clSVMAlloc(context, CL_MEM_READ_WRITE, ITEMS * sizeof(int), 0);
        float* data = clSVMAlloc(context, CL_MEM_READ_WRITE | CL_MEM_SVM_FINE_GRAIN_BUFFER,
                                 ITEMS * sizeof(float), 0);
        cl_int error = CL_INVALID_VALUE;
        cl_mem out = clCreateBuffer(context, CL_MEM_READ_WRITE, LAUNCHES * SLICE_INTS * sizeof(int),
                                    NULL, &error);
        CHECK(in != NULL && data != NULL && out != NULL, "thread %d: allocations (%d)", id, error);
        if (in == NULL || data == NULL || out == NULL)
            break;
        CHECK_CALL(
            clEnqueueSVMMap(queue, CL_TRUE, CL_MAP_WRITE, in, ITEMS * sizeof(int), 0, NULL, NULL));
        for (int i = 0; i < ITEMS; ++i)
            in[i] = i + id;
        CHECK_CALL(clEnqueueSVMUnmap(queue, in, 0, NULL, NULL));
        /* Launches of an out-of-order queue do not wait for the unmap. */
        CHECK_CALL(clFinish(queue));
        for (int i = 0; i < ITEMS; ++i)
            data[i] = 1.0f;

        const size_t global = ITEMS;
        const size_t local = GROUP;
        const float two = 2.0f;
        CHECK_CALL(clSetKernelArgSVMPointer(sums, 0, in));
        CHECK_CALL(clSetKernelArg(sums, 2, GROUP * sizeof(int), NULL));
        CHECK_CALL(clSetKernelArgSVMPointer(scale, 0, data));
        CHECK_CALL(clSetKernelArg(scale, 1, sizeof(two), &two));
        cl_event previous = NULL;
        for (int launch = 0; launch < LAUNCHES; ++launch)
        {
            /* Each launch writes its own slice of `out`; the scaling ones
             * form a chain of their own on an out-of-order queue. */
            cl_buffer_region slice = {(size_t)launch * SLICE_INTS * sizeof(int),
                                      GROUPS * sizeof(int)};
            cl_mem sub = clCreateSubBuffer(out, 0, CL_BUFFER_CREATE_TYPE_REGION, &slice, &error);
            CHECK(sub != NULL, "thread %d: sub-buffer %d: %d", id, launch, error);
            if (sub == NULL)
                break;
            CHECK_CALL(clSetKernelArg(sums, 1, sizeof(sub), &sub));
            CHECK_CALL(
                clEnqueueNDRangeKernel(queue, sums, 1, NULL, &global, &local, 0, NULL, NULL));
            /* The launch keeps its sub-buffer. */
            CHECK_CALL(clReleaseMemObject(sub));
            cl_event scaled = NULL;
            CHECK_CALL(clEnqueueNDRangeKernel(queue, scale, 1, NULL, &global, NULL,
                                              previous != NULL ? 1 : 0,
                                              previous != NULL ? &previous : NULL, &scaled));
            if (previous != NULL)
                CHECK_CALL(clReleaseEvent(previous));
            previous = scaled;
            /* A short-lived allocation next to the running launches. */
            void* passing = clSVMAlloc(context, CL_MEM_READ_WRITE, 4096 + (size_t)launch * 64, 0);
            CHECK(passing != NULL, "thread %d: passing allocation", id);
            clSVMFree(context, passing);
        }
        /* The last launches are still pending when the kernels go. */
        CHECK_CALL(clReleaseKernel(sums));
        CHECK_CALL(clReleaseKernel(scale));
        CHECK_CALL(clFinish(queue));
        if (previous != NULL)
            CHECK_CALL(clReleaseEvent(previous));

        int* got = malloc(LAUNCHES * SLICE_INTS * sizeof(int));
        CHECK_CALL(clEnqueueReadBuffer(queue, out, CL_TRUE, 0, LAUNCHES * SLICE_INTS * sizeof(int),
                                       got, 0, NULL, NULL));
        for (int launch = 0; launch < LAUNCHES; ++launch)
            for (int g = 0; g < GROUPS; ++g)
            {
                /* Items g*64 .. g*64+63 hold i + id. */
                const int expected = GROUP * (g * GROUP + id) + GROUP * (GROUP - 1) / 2;
                CHECK(got[launch * SLICE_INTS + g] == expected,
                      "thread %d round %d launch %d group %d: %d, not %d", id, round, launch, g,
                      got[launch * SLICE_INTS + g], expected);
            }
        const float scaled = (float)(1u << LAUNCHES);
        for (int i = 0; i < ITEMS; ++i)
            CHECK(data[i] == scaled, "thread %d round %d: data[%d] %g, not %g", id, round, i,
                  data[i], scaled);
        free(got);
        clSVMFree(context, in);
        clSVMFree(context, data);
        CHECK_CALL(clReleaseMemObject(out));
        CHECK_CALL(clReleaseCommandQueue(queue));
    }
    return NULL;
}

static void Threads(void)
{
    pthread_t threads[APP_THREADS];
    for (int t = 0; t < APP_THREADS; ++t)
        CHECK(pthread_create(&threads[t], NULL, ThreadWork, (void*)(intptr_t)t) == 0, "thread %d",
              t);
    for (int t = 0; t < APP_THREADS; ++t)
        pthread_join(threads[t], NULL);
}

/* Chain ------------------------------------------------------------------ */

enum
{
    CHAIN = 10000
};

static const char* kCountSource = "kernel void bump(global int* counter) { counter[0] += 1; }\n"
                                  "kernel void spin(global int* out, int n) {\n"
                                  "  int s = 0;\n"
                                  "  for (int i = 0; i < n; ++i) s = s * 31 + i;\n"
                                  "  out[get_global_id(0)] = s;\n"
                                  "}\n";

/* CHAIN commands alternating over an in-order and an out-of-order queue,
 * every fourth a marker and the rest kernels, each waiting for the one
 * before; only the last event is kept. The head is `gate`. Answers the last
 * event and counts the kernels in `kernels`. */
static cl_event EnqueueChain(cl_command_queue queues[2], cl_kernel bump, cl_event gate,
                             int* kernels)
{
    cl_event previous = gate;
    CHECK_CALL(clRetainEvent(gate));
    const size_t one = 1;
    *kernels = 0;
    for (int i = 0; i < CHAIN; ++i)
    {
        cl_event next = NULL;
        cl_int result;
        if (i % 4 == 3)
            result = clEnqueueMarkerWithWaitList(queues[i % 2], 1, &previous, &next);
        else
        {
            result = clEnqueueNDRangeKernel(queues[i % 2], bump, 1, NULL, &one, NULL, 1, &previous,
                                            &next);
            ++*kernels;
        }
        CHECK(result == CL_SUCCESS && next != NULL, "link %d: %d", i, result);
        CHECK_CALL(clReleaseEvent(previous));
        if (next == NULL)
            return NULL;
        previous = next;
    }
    return previous;
}

static void* OpenGate(void* argument)
{
    cl_event gate = (cl_event)argument;
    const cl_int status = clSetUserEventStatus(gate, CL_COMPLETE);
    CHECK(status == CL_SUCCESS, "clSetUserEventStatus: %d", status);
    return NULL;
}

static void Chain(void)
{
    cl_program program = BuildFromSource(context, device, kCountSource, "");
    if (program == NULL)
        return;
    cl_kernel bump = NewKernel(program, "bump");
    cl_command_queue queues[2] = {NewQueue(0), NewQueue(CL_QUEUE_OUT_OF_ORDER_EXEC_MODE_ENABLE)};
    cl_int error = CL_INVALID_VALUE;
    int zero = 0;
    cl_mem counter = clCreateBuffer(context, CL_MEM_READ_WRITE | CL_MEM_COPY_HOST_PTR, sizeof(int),
                                    &zero, &error);
    CHECK(bump != NULL && queues[0] != NULL && queues[1] != NULL && counter != NULL,
          "chain set-up: %d", error);
    if (bump == NULL || queues[0] == NULL || queues[1] == NULL || counter == NULL)
        return;
    CHECK_CALL(clSetKernelArg(bump, 0, sizeof(counter), &counter));

    /* Completed on another thread: every kernel runs once, in order. */
    cl_event gate = clCreateUserEvent(context, &error);
    int kernels = 0;
    cl_event last = EnqueueChain(queues, bump, gate, &kernels);
    if (last != NULL)
    {
        cl_int status = CL_COMPLETE;
        CHECK_CALL(
            clGetEventInfo(last, CL_EVENT_COMMAND_EXECUTION_STATUS, sizeof(status), &status, NULL));
        CHECK(status > CL_COMPLETE, "the chain's end ran before its head: %d", status);
        pthread_t opener;
        CHECK(pthread_create(&opener, NULL, OpenGate, gate) == 0, "opener thread");
        CHECK_CALL(clWaitForEvents(1, &last));
        pthread_join(opener, NULL);
        CHECK_CALL(clReleaseEvent(last));
    }
    CHECK_CALL(clReleaseEvent(gate));
    int count = -1;
    CHECK_CALL(
        clEnqueueReadBuffer(queues[0], counter, CL_TRUE, 0, sizeof(count), &count, 0, NULL, NULL));
    CHECK(count == kernels, "the chain ran %d kernels, not %d", count, kernels);

    /* Failed: no kernel runs, and the failure reaches the end. */
    gate = clCreateUserEvent(context, &error);
    last = EnqueueChain(queues, bump, gate, &kernels);
    if (last != NULL)
    {
        CHECK_CALL(clSetUserEventStatus(gate, -1));
        CHECK(clWaitForEvents(1, &last) == CL_EXEC_STATUS_ERROR_FOR_EVENTS_IN_WAIT_LIST,
              "the failed chain's wait");
        cl_int status = CL_COMPLETE;
        CHECK_CALL(
            clGetEventInfo(last, CL_EVENT_COMMAND_EXECUTION_STATUS, sizeof(status), &status, NULL));
        CHECK(status < 0, "the failed chain's end has status %d", status);
        CHECK_CALL(clReleaseEvent(last));
    }
    CHECK_CALL(clReleaseEvent(gate));
    for (int q = 0; q < 2; ++q)
        CHECK_CALL(clFinish(queues[q]));
    int after = -1;
    CHECK_CALL(
        clEnqueueReadBuffer(queues[0], counter, CL_TRUE, 0, sizeof(after), &after, 0, NULL, NULL));
    CHECK(after == count, "a failed chain ran %d kernels", after - count);

    CHECK_CALL(clReleaseMemObject(counter));
    CHECK_CALL(clReleaseKernel(bump));
    CHECK_CALL(clReleaseProgram(program));
    for (int q = 0; q < 2; ++q)
        CHECK_CALL(clReleaseCommandQueue(queues[q]));
}

/* Events ----------------------------------------------------------------- */

enum
{
    EVENT_ROUNDS = 200,
    SETTERS = 3,
    REGISTRARS = 3,
    WAITERS = 2,
    CALLBACKS_EACH = 8
};

struct EventRound
{
    cl_event event;
    pthread_barrier_t start;
    atomic_int setsAccepted;
    atomic_int callbacks;
    atomic_int wrongStatus;
    cl_int setTo;
};

static void CL_CALLBACK CountCallback(cl_event event, cl_int status, void* data)
{
    (void)event;
    struct EventRound* round = data;
    if (status != round->setTo)
        atomic_fetch_add(&round->wrongStatus, 1);
    atomic_fetch_add(&round->callbacks, 1);
}

static void* EventSetter(void* argument)
{
    struct EventRound* round = argument;
    pthread_barrier_wait(&round->start);
    const cl_int result = clSetUserEventStatus(round->event, round->setTo);
    CHECK(result == CL_SUCCESS || result == CL_INVALID_OPERATION,
          "a racing clSetUserEventStatus answers %d", result);
    if (result == CL_SUCCESS)
        atomic_fetch_add(&round->setsAccepted, 1);
    return NULL;
}

static void* EventRegistrar(void* argument)
{
    struct EventRound* round = argument;
    pthread_barrier_wait(&round->start);
    for (int i = 0; i < CALLBACKS_EACH; ++i)
        CHECK_CALL(clSetEventCallback(round->event, CL_COMPLETE, CountCallback, round));
    return NULL;
}

static void* EventWaiter(void* argument)
{
    struct EventRound* round = argument;
    pthread_barrier_wait(&round->start);
    const cl_int waited = clWaitForEvents(1, &round->event);
    CHECK(waited == (round->setTo == CL_COMPLETE ? CL_SUCCESS
                                                 : CL_EXEC_STATUS_ERROR_FOR_EVENTS_IN_WAIT_LIST),
          "a wait beside the set answers %d", waited);
    return NULL;
}

/* A user event set by several threads at once while others register
 * callbacks on it and wait for it: one set wins, every callback runs once
 * with the status that won, every wait returns. */
static void Events(void)
{
    enum
    {
        THREADS = SETTERS + REGISTRARS + WAITERS
    };
    for (int r = 0; r < EVENT_ROUNDS; ++r)
    {
        struct EventRound round;
        cl_int error = CL_INVALID_VALUE;
        round.event = clCreateUserEvent(context, &error);
        CHECK(round.event != NULL, "user event: %d", error);
        if (round.event == NULL)
            return;
        round.setTo = r % 3 == 2 ? -7 : CL_COMPLETE;
        atomic_init(&round.setsAccepted, 0);
        atomic_init(&round.callbacks, 0);
        atomic_init(&round.wrongStatus, 0);
        pthread_barrier_init(&round.start, NULL, THREADS);
        pthread_t threads[THREADS];
        for (int t = 0; t < THREADS; ++t)
        {
            void* (*work)(void*) = t < SETTERS                ? EventSetter
                                   : t < SETTERS + REGISTRARS ? EventRegistrar
                                                              : EventWaiter;
            CHECK(pthread_create(&threads[t], NULL, work, &round) == 0, "thread %d", t);
        }
        for (int t = 0; t < THREADS; ++t)
            pthread_join(threads[t], NULL);
        /* Callbacks registered on a complete event run before the call
         * returns; the others run by the time its waits have returned, or
         * soon after on the thread that set the status. */
        CHECK(atomic_load(&round.setsAccepted) == 1, "round %d: %d sets accepted", r,
              atomic_load(&round.setsAccepted));
        const time_t deadline = time(NULL) + 60;
        while (atomic_load(&round.callbacks) < REGISTRARS * CALLBACKS_EACH && time(NULL) < deadline)
            sched_yield();
        CHECK(atomic_load(&round.callbacks) == REGISTRARS * CALLBACKS_EACH &&
                  atomic_load(&round.wrongStatus) == 0,
              "round %d: %d callbacks of %d, %d with another status", r,
              atomic_load(&round.callbacks), REGISTRARS * CALLBACKS_EACH,
              atomic_load(&round.wrongStatus));
        pthread_barrier_destroy(&round.start);
        CHECK_CALL(clReleaseEvent(round.event));
        if (failures != 0)
            return;
    }
}

/* Release ---------------------------------------------------------------- */

enum
{
    RELEASE_ROUNDS = 12,
    RELEASE_LAUNCHES = 32,
    SPIN = 20000
};

struct Completion
{
    pthread_mutex_t lock;
    pthread_cond_t changed;
    int calls;
    cl_int status;
};

static void CL_CALLBACK OnComplete(cl_event event, cl_int status, void* data)
{
    (void)event;
    struct Completion* completion = data;
    pthread_mutex_lock(&completion->lock);
    ++completion->calls;
    completion->status = status;
    pthread_cond_broadcast(&completion->changed);
    pthread_mutex_unlock(&completion->lock);
}

struct Holdings
{
    cl_context context;
    cl_program program;
    cl_kernel kernels[2];
    cl_mem buffer;
    cl_command_queue queue;
};

static void ReleaseAll(struct Holdings* held)
{
    CHECK_CALL(clReleaseKernel(held->kernels[0]));
    CHECK_CALL(clReleaseProgram(held->program));
    CHECK_CALL(clReleaseMemObject(held->buffer));
    CHECK_CALL(clReleaseCommandQueue(held->queue));
    CHECK_CALL(clReleaseKernel(held->kernels[1]));
    CHECK_CALL(clReleaseContext(held->context));
}

static void* ReleaseAllThread(void* argument)
{
    ReleaseAll(argument);
    return NULL;
}

/* A context of its own, a program, two kernels, a buffer over host memory
 * and a queue; RELEASE_LAUNCHES launches (gated by a user event for even
 * rounds), then everything is released: before the gate opens, while another
 * thread opens it, or while the ungated launches run. The last launch's
 * event, the only handle kept, completes, and the host memory holds every
 * launch's work. */
static void ReleaseRound(int round, int* host)
{
    struct Holdings held;
    cl_int error = CL_INVALID_VALUE;
    held.context = clCreateContext(NULL, 1, &device, NULL, NULL, &error);
    CHECK(held.context != NULL, "round %d: context: %d", round, error);
    if (held.context == NULL)
        return;
    held.program = BuildFromSource(held.context, device, kCountSource, "");
    held.queue =
        NewQueueOf(held.context, round % 3 == 2 ? CL_QUEUE_OUT_OF_ORDER_EXEC_MODE_ENABLE : 0);
    if (held.program == NULL || held.queue == NULL)
        return;
    held.kernels[0] = NewKernel(held.program, "spin");
    held.kernels[1] = NewKernel(held.program, "bump");
    held.buffer = clCreateBuffer(held.context, CL_MEM_READ_WRITE | CL_MEM_USE_HOST_PTR,
                                 RELEASE_LAUNCHES * sizeof(int), host, &error);
    CHECK(held.buffer != NULL, "round %d: buffer: %d", round, error);
    if (held.kernels[0] == NULL || held.kernels[1] == NULL || held.buffer == NULL)
        return;
    memset(host, 0, RELEASE_LAUNCHES * sizeof(int));

    const int gated = round % 2 == 0;
    cl_event gate = gated ? clCreateUserEvent(held.context, &error) : NULL;
    const cl_int spin = SPIN;
    CHECK_CALL(clSetKernelArg(held.kernels[0], 0, sizeof(held.buffer), &held.buffer));
    CHECK_CALL(clSetKernelArg(held.kernels[0], 1, sizeof(spin), &spin));
    cl_event last = NULL;
    cl_event previous = gate;
    const size_t items = RELEASE_LAUNCHES;
    for (int launch = 0; launch < RELEASE_LAUNCHES; ++launch)
    {
        cl_event next = NULL;
        CHECK_CALL(clEnqueueNDRangeKernel(held.queue, held.kernels[0], 1, NULL, &items, NULL,
                                          previous != NULL ? 1 : 0,
                                          previous != NULL ? &previous : NULL, &next));
        if (previous != NULL && previous != gate)
            CHECK_CALL(clReleaseEvent(previous));
        previous = next;
    }
    last = previous;
    struct Completion completion = {PTHREAD_MUTEX_INITIALIZER, PTHREAD_COND_INITIALIZER, 0, 1};
    if (last != NULL)
        CHECK_CALL(clSetEventCallback(last, CL_COMPLETE, OnComplete, &completion));

    if (gated && round % 4 == 0)
    {
        /* Released before the gate opens. */
        ReleaseAll(&held);
        CHECK_CALL(clSetUserEventStatus(gate, CL_COMPLETE));
    }
    else if (gated)
    {
        /* Released while another thread opens the gate. */
        pthread_t releaser;
        CHECK(pthread_create(&releaser, NULL, ReleaseAllThread, &held) == 0, "releaser");
        CHECK_CALL(clSetUserEventStatus(gate, CL_COMPLETE));
        pthread_join(releaser, NULL);
    }
    else
        ReleaseAll(&held);
    if (gate != NULL)
        CHECK_CALL(clReleaseEvent(gate));
    if (last == NULL)
        return;
    CHECK_CALL(clWaitForEvents(1, &last));
    cl_int status = 1;
    CHECK_CALL(
        clGetEventInfo(last, CL_EVENT_COMMAND_EXECUTION_STATUS, sizeof(status), &status, NULL));
    CHECK(status == CL_COMPLETE, "round %d: the last launch ended with %d", round, status);
    /* The callback may run on another thread after the wait returns. */
    pthread_mutex_lock(&completion.lock);
    while (completion.calls == 0)
        pthread_cond_wait(&completion.changed, &completion.lock);
    pthread_mutex_unlock(&completion.lock);
    CHECK(completion.calls == 1 && completion.status == CL_COMPLETE,
          "round %d: callback %d times, status %d", round, completion.calls, completion.status);
    CHECK_CALL(clReleaseEvent(last));
    int expected = 0;
    for (int i = 0; i < SPIN; ++i)
        expected = (int)((unsigned)expected * 31u + (unsigned)i);
    for (int i = 0; i < RELEASE_LAUNCHES; ++i)
        CHECK(host[i] == expected, "round %d: item %d holds %d, not %d", round, i, host[i],
              expected);
}

static void Release(void)
{
    /* Aligned so that the buffer may use it in place. */
    int* host = aligned_alloc(4096, 4096);
    for (int round = 0; round < RELEASE_ROUNDS; ++round)
        ReleaseRound(round, host);
    free(host);
}

/* Exits ------------------------------------------------------------------ */

enum
{
    /* Child c uses an out-of-order queue when c is odd, and leaves main at
     * once after its releases when c / 2 is odd (else after the last
     * launch's callback told it that it ran). */
    EXIT_CHILDREN = 8,
    EXIT_LAUNCHES = 8,
    /* How long the last launch's callback goes on after it told the
     * application that it ran: the application meanwhile leaves main. */
    EXIT_LINGER_US = 30000
};

/* What a child reports on the parent's pipe, one byte each time: its number
 * when its context is destroyed, its number + EXIT_CHILDREN when the last
 * launch's callback runs. Static: the callback may outlive main's frame. */
static struct
{
    struct Completion completion;
    int fd;
    int child;
} exitReport = {{PTHREAD_MUTEX_INITIALIZER, PTHREAD_COND_INITIALIZER, 0, 1}, -1, 0};

static void ReportExit(int value)
{
    const unsigned char byte = (unsigned char)value;
    if (write(exitReport.fd, &byte, 1) != 1)
        abort();
}

static void CL_CALLBACK SignalThenLinger(cl_event event, cl_int status, void* data)
{
    OnComplete(event, status, data);
    ReportExit(EXIT_CHILDREN + exitReport.child);
    usleep(EXIT_LINGER_US);
}

static void CL_CALLBACK OnContextDestroyed(cl_context destroyed, void* data)
{
    (void)destroyed, (void)data;
    ReportExit(exitReport.child);
}

/* One child process: a context of its own, launches chained by events on
 * one queue, everything released while they run; then the application
 * leaves main, at once or when the last launch's callback has told it that
 * it ran (the callback goes on). The process's exit then tears the library
 * down while a worker still runs the launches, the callback, or the
 * completion after it, which drops the last references of the command, the
 * queue and the context. */
static int ExitChild(int child, int fd)
{
    exitReport.fd = fd;
    exitReport.child = child;
    cl_uint count = 0;
    CHECK_CALL(clGetPlatformIDs(1, &platform, &count));
    if (count == 0 || clGetDeviceIDs(platform, CL_DEVICE_TYPE_CPU, 1, &device, NULL) != CL_SUCCESS)
        return 1;
    struct Holdings held;
    cl_int error = CL_INVALID_VALUE;
    held.context = clCreateContext(NULL, 1, &device, NULL, NULL, &error);
    CHECK(held.context != NULL, "child %d: context: %d", child, error);
    if (held.context == NULL)
        return 1;
    CHECK_CALL(clSetContextDestructorCallback(held.context, OnContextDestroyed, NULL));
    held.program = BuildFromSource(held.context, device, kCountSource, "");
    held.queue = NewQueueOf(held.context, child % 2 ? CL_QUEUE_OUT_OF_ORDER_EXEC_MODE_ENABLE : 0);
    if (held.program == NULL || held.queue == NULL)
        return 1;
    held.kernels[0] = NewKernel(held.program, "spin");
    held.kernels[1] = NewKernel(held.program, "bump");
    held.buffer =
        clCreateBuffer(held.context, CL_MEM_READ_WRITE, EXIT_LAUNCHES * sizeof(int), NULL, &error);
    CHECK(held.buffer != NULL, "child %d: buffer: %d", child, error);
    if (held.kernels[0] == NULL || held.kernels[1] == NULL || held.buffer == NULL)
        return 1;
    const cl_int spin = SPIN;
    CHECK_CALL(clSetKernelArg(held.kernels[0], 0, sizeof(held.buffer), &held.buffer));
    CHECK_CALL(clSetKernelArg(held.kernels[0], 1, sizeof(spin), &spin));
    const size_t items = EXIT_LAUNCHES;
    cl_event previous = NULL;
    for (int launch = 0; launch < EXIT_LAUNCHES; ++launch)
    {
        cl_event next = NULL;
        CHECK_CALL(clEnqueueNDRangeKernel(held.queue, held.kernels[0], 1, NULL, &items, NULL,
                                          previous != NULL ? 1 : 0,
                                          previous != NULL ? &previous : NULL, &next));
        if (previous != NULL)
            CHECK_CALL(clReleaseEvent(previous));
        previous = next;
    }
    if (previous == NULL)
        return 1;
    struct Completion* completion = &exitReport.completion;
    CHECK_CALL(clSetEventCallback(previous, CL_COMPLETE, SignalThenLinger, completion));
    CHECK_CALL(clFlush(held.queue));
    ReleaseAll(&held);
    if ((child / 2) % 2 == 0)
    {
        /* Not clWaitForEvents: a wait returns only after the callbacks. */
        pthread_mutex_lock(&completion->lock);
        while (completion->calls == 0)
            pthread_cond_wait(&completion->changed, &completion->lock);
        pthread_mutex_unlock(&completion->lock);
        CHECK(completion->calls == 1 && completion->status == CL_COMPLETE,
              "child %d: callback %d times, status %d", child, completion->calls,
              completion->status);
    }
    CHECK_CALL(clReleaseEvent(previous));
    return failures == 0 ? 0 : 1;
}

/* Runs EXIT_CHILDREN children at once; the parent never opens the platform.
 * Every child exits with 0, its last launch's callback runs once and its
 * context is destroyed once. */
static int Exits(void)
{
    int pipeEnds[2];
    if (pipe(pipeEnds) != 0)
        return 1;
    pid_t children[EXIT_CHILDREN];
    fflush(NULL);
    for (int c = 0; c < EXIT_CHILDREN; ++c)
    {
        children[c] = fork();
        if (children[c] == 0)
        {
            close(pipeEnds[0]);
            /* exit, not _exit: the library's teardown is what runs here. */
            exit(ExitChild(c, pipeEnds[1]));
        }
        CHECK(children[c] > 0, "fork of child %d", c);
    }
    close(pipeEnds[1]);
    for (int c = 0; c < EXIT_CHILDREN; ++c)
    {
        int status = 0;
        if (children[c] <= 0)
            continue;
        CHECK(waitpid(children[c], &status, 0) == children[c], "wait for child %d", c);
        CHECK(WIFEXITED(status) && WEXITSTATUS(status) == 0, "child %d: status %#x", c, status);
    }
    int reports[2 * EXIT_CHILDREN] = {0};
    unsigned char byte = 0;
    while (read(pipeEnds[0], &byte, 1) == 1)
        if (byte < 2 * EXIT_CHILDREN)
            ++reports[byte];
    close(pipeEnds[0]);
    for (int c = 0; c < EXIT_CHILDREN; ++c)
        CHECK(reports[c] == 1 && reports[EXIT_CHILDREN + c] == 1,
              "child %d (%s queue, %s): context destroyed %d times, callback run %d times", c,
              c % 2 ? "out-of-order" : "in-order",
              (c / 2) % 2 ? "left at once" : "left after the callback", reports[c],
              reports[EXIT_CHILDREN + c]);
    if (failures == 0)
        printf("all checks passed\n");
    return failures == 0 ? 0 : 1;
}

/* Binaries --------------------------------------------------------------- */

enum
{
    BINARY_THREADS = 8
};

static unsigned char* binary;
static size_t binaryLength;

/* One damaged form of the binary per index: truncations first, then one
 * byte changed at places spread over the whole binary. */
enum
{
    TRUNCATIONS = 10,
    FLIPS = 96,
    VARIANTS = TRUNCATIONS + FLIPS
};

static size_t VariantLength(int variant)
{
    static const size_t kShort[] = {1, 4, 16, 52, 63, 64, 65, 200};
    if (variant < 8)
        return kShort[variant] < binaryLength ? kShort[variant] : binaryLength - 1;
    if (variant == 8)
        return binaryLength / 2;
    if (variant == 9)
        return binaryLength - 1;
    return binaryLength;
}

static size_t FlipAt(int variant)
{
    const int flip = variant - TRUNCATIONS;
    /* The header bytes one by one, then the rest evenly. */
    if (flip < 64)
        return (size_t)flip;
    return 64 + (binaryLength - 64) * (size_t)(flip - 64) / (FLIPS - 64);
}

static void* BinaryWork(void* argument)
{
    const int id = (int)(intptr_t)argument;
    for (int variant = id; variant < VARIANTS + BINARY_THREADS; variant += BINARY_THREADS)
    {
        const int intact = variant >= VARIANTS;
        const size_t length = intact ? binaryLength : VariantLength(variant);
        /* Exactly the variant's bytes, so that a read past them is caught. */
        unsigned char* bytes = malloc(length);
        memcpy(bytes, binary, length);
        if (!intact && variant >= TRUNCATIONS)
            bytes[FlipAt(variant)] ^= 0x5A;
        const unsigned char* list = bytes;
        cl_int status = 1;
        cl_int error = 1;
        cl_program program =
            clCreateProgramWithBinary(context, 1, &device, &length, &list, &status, &error);
        cl_int built = CL_INVALID_BINARY;
        if (program != NULL)
        {
            CHECK(error == CL_SUCCESS && status == CL_SUCCESS,
                  "variant %d: a program with error %d, status %d", variant, error, status);
            built = clBuildProgram(program, 1, &device, NULL, NULL, NULL);
        }
        else
            CHECK(intact || (error == CL_INVALID_BINARY && status == CL_INVALID_BINARY),
                  "variant %d: no program, error %d, status %d", variant, error, status);
        if (intact)
        {
            CHECK(program != NULL, "the intact binary makes a program: error %d, status %d", error,
                  status);
            CHECK(program == NULL || built == CL_SUCCESS, "the intact binary builds: %d", built);
            if (built == CL_SUCCESS)
            {
                cl_kernel bump = NewKernel(program, "bump");
                cl_command_queue queue = NewQueue(0);
                int value = 41;
                cl_mem counter = clCreateBuffer(context, CL_MEM_READ_WRITE | CL_MEM_COPY_HOST_PTR,
                                                sizeof(value), &value, &error);
                const size_t one = 1;
                if (bump != NULL && queue != NULL && counter != NULL)
                {
                    CHECK_CALL(clSetKernelArg(bump, 0, sizeof(counter), &counter));
                    CHECK_CALL(
                        clEnqueueNDRangeKernel(queue, bump, 1, NULL, &one, NULL, 0, NULL, NULL));
                    CHECK_CALL(clEnqueueReadBuffer(queue, counter, CL_TRUE, 0, sizeof(value),
                                                   &value, 0, NULL, NULL));
                    CHECK(value == 42, "the reloaded kernel gives %d", value);
                }
                if (counter != NULL)
                    clReleaseMemObject(counter);
                if (queue != NULL)
                    clReleaseCommandQueue(queue);
                if (bump != NULL)
                    clReleaseKernel(bump);
            }
        }
        else
            /* Every byte of a binary this platform wrote is covered by its
             * checksum: no damaged form builds. */
            CHECK(built != CL_SUCCESS, "variant %d (length %zu of %zu%s%zu) builds", variant,
                  length, binaryLength, variant >= TRUNCATIONS ? ", byte changed at " : "",
                  variant >= TRUNCATIONS ? FlipAt(variant) : (size_t)0);
        if (program != NULL)
            CHECK_CALL(clReleaseProgram(program));
        free(bytes);
    }
    return NULL;
}

static void Binaries(void)
{
    cl_program program = BuildFromSource(context, device, kCountSource, "");
    if (program == NULL)
        return;
    CHECK_CALL(clGetProgramInfo(program, CL_PROGRAM_BINARY_SIZES, sizeof(binaryLength),
                                &binaryLength, NULL));
    CHECK(binaryLength > 256, "binary of %zu bytes", binaryLength);
    binary = malloc(binaryLength);
    CHECK_CALL(clGetProgramInfo(program, CL_PROGRAM_BINARIES, sizeof(binary), &binary, NULL));
    CHECK_CALL(clReleaseProgram(program));
    pthread_t threads[BINARY_THREADS];
    for (int t = 0; t < BINARY_THREADS; ++t)
        CHECK(pthread_create(&threads[t], NULL, BinaryWork, (void*)(intptr_t)t) == 0, "thread %d",
              t);
    for (int t = 0; t < BINARY_THREADS; ++t)
        pthread_join(threads[t], NULL);
    free(binary);
}

/* Builds ----------------------------------------------------------------- */

enum
{
    BUILD_THREADS = 8,
    ASYNC_BUILDS = 8,
    KERNEL_CHURN = 40
};

/* Waits until `completion` saw `calls` callbacks; false after a minute, a
 * guard against a hang only. */
static int AwaitCalls(struct Completion* completion, int calls)
{
    struct timespec deadline;
    clock_gettime(CLOCK_REALTIME, &deadline);
    deadline.tv_sec += 60;
    int timedOut = 0;
    pthread_mutex_lock(&completion->lock);
    while (completion->calls < calls && !timedOut)
        timedOut = pthread_cond_timedwait(&completion->changed, &completion->lock, &deadline) != 0;
    pthread_mutex_unlock(&completion->lock);
    return !timedOut;
}

static void CL_CALLBACK OnBuilt(cl_program program, void* data)
{
    (void)program;
    OnComplete(NULL, CL_COMPLETE, data);
}

struct SharedBuild
{
    cl_program program;
    pthread_barrier_t start;
    atomic_int built;
};

/* One of several threads building the same program at once, then making
 * and dropping its kernels and reading its binaries while the others do. */
static void* SharedBuildWork(void* argument)
{
    struct SharedBuild* shared = argument;
    pthread_barrier_wait(&shared->start);
    const cl_int built = clBuildProgram(shared->program, 1, &device, "", NULL, NULL);
    CHECK(built == CL_SUCCESS || built == CL_INVALID_OPERATION, "a build beside others answers %d",
          built);
    if (built == CL_SUCCESS)
        atomic_fetch_add(&shared->built, 1);
    pthread_barrier_wait(&shared->start);
    for (int i = 0; i < KERNEL_CHURN; ++i)
    {
        cl_kernel kernel = NewKernel(shared->program, i % 2 != 0 ? "bump" : "spin");
        size_t group = 0;
        if (kernel != NULL)
        {
            CHECK_CALL(clGetKernelWorkGroupInfo(kernel, device, CL_KERNEL_WORK_GROUP_SIZE,
                                                sizeof(group), &group, NULL));
            CHECK_CALL(clReleaseKernel(kernel));
        }
        if (i % 8 == 0)
        {
            size_t length = 0;
            CHECK_CALL(clGetProgramInfo(shared->program, CL_PROGRAM_BINARY_SIZES, sizeof(length),
                                        &length, NULL));
            unsigned char* bytes = malloc(length);
            CHECK_CALL(clGetProgramInfo(shared->program, CL_PROGRAM_BINARIES, sizeof(bytes), &bytes,
                                        NULL));
            free(bytes);
        }
    }
    return NULL;
}

static void Builds(void)
{
    /* Programs and contexts released while their builds run: the callback
     * comes once for each, failed builds too. */
    struct Completion completion = {PTHREAD_MUTEX_INITIALIZER, PTHREAD_COND_INITIALIZER, 0, 1};
    for (int round = 0; round < ASYNC_BUILDS; ++round)
    {
        cl_int error = CL_INVALID_VALUE;
        cl_context own = clCreateContext(NULL, 1, &device, NULL, NULL, &error);
        CHECK(own != NULL, "context: %d", error);
        if (own == NULL)
            return;
        const char* source = round % 2 == 0 ? kCountSource : "kernel void broken( {";
        cl_program program = clCreateProgramWithSource(own, 1, &source, NULL, &error);
        CHECK(program != NULL, "program: %d", error);
        const cl_int built = clBuildProgram(program, 1, &device, "", OnBuilt, &completion);
        CHECK(built == CL_SUCCESS || (round % 2 != 0 && built == CL_BUILD_PROGRAM_FAILURE),
              "round %d: clBuildProgram with a callback: %d", round, built);
        CHECK_CALL(clReleaseProgram(program));
        CHECK_CALL(clReleaseContext(own));
    }
    CHECK(AwaitCalls(&completion, ASYNC_BUILDS), "build callbacks: %d of %d", completion.calls,
          ASYNC_BUILDS);

    /* One program built by several threads at once. */
    struct SharedBuild shared;
    cl_int error = CL_INVALID_VALUE;
    shared.program = clCreateProgramWithSource(context, 1, &kCountSource, NULL, &error);
    CHECK(shared.program != NULL, "shared program: %d", error);
    if (shared.program == NULL)
        return;
    pthread_barrier_init(&shared.start, NULL, BUILD_THREADS);
    atomic_init(&shared.built, 0);
    pthread_t threads[BUILD_THREADS];
    for (int t = 0; t < BUILD_THREADS; ++t)
        CHECK(pthread_create(&threads[t], NULL, SharedBuildWork, &shared) == 0, "thread %d", t);
    for (int t = 0; t < BUILD_THREADS; ++t)
        pthread_join(threads[t], NULL);
    pthread_barrier_destroy(&shared.start);
    CHECK(atomic_load(&shared.built) >= 1, "no build of the shared program succeeded");
    cl_build_status status = CL_BUILD_NONE;
    CHECK_CALL(clGetProgramBuildInfo(shared.program, device, CL_PROGRAM_BUILD_STATUS,
                                     sizeof(status), &status, NULL));
    CHECK(status == CL_BUILD_SUCCESS, "shared program build status %d", status);
    CHECK_CALL(clReleaseProgram(shared.program));
}

/* Replays ---------------------------------------------------------------- */

enum
{
    REPLAY_THREADS = 8,
    REPLAYS_EACH = 40,
    REPLAY_ITEMS = 256
};

static clCreateCommandBufferKHRZEMYX_fn createCommandBuffer;
static clCommandNDRangeKernelKHRZEMYX_fn recordKernel;
static clFinalizeCommandBufferKHRZEMYX_fn finalizeCommandBuffer;
static clEnqueueCommandBufferKHRZEMYX_fn enqueueCommandBuffer;
static clReleaseCommandBufferKHRZEMYX_fn releaseCommandBuffer;

/* Every work-item adds its element to one counter and writes it twice. */
static const char* kAccumulateSource =
    "kernel void accumulate(global const int* in, volatile global atomic_int* sum,\n"
    "                       global int* out) {\n"
    "  size_t i = get_global_id(0);\n"
    "  atomic_fetch_add_explicit(sum, in[i], memory_order_relaxed, memory_scope_device);\n"
    "  out[i] = in[i] * 2;\n"
    "}\n";

struct Replays
{
    cl_command_buffer_khr buffer;
    cl_event events[REPLAY_THREADS][REPLAYS_EACH];
};

static void* ReplayWork(void* argument)
{
    struct Replays* replays = argument;
    static atomic_int next = 0;
    const int id = atomic_fetch_add(&next, 1);
    for (int i = 0; i < REPLAYS_EACH; ++i)
    {
        const cl_int replayed =
            enqueueCommandBuffer(0, NULL, replays->buffer, 0, NULL, &replays->events[id][i]);
        CHECK(replayed == CL_SUCCESS, "thread %d replay %d: %d", id, i, replayed);
    }
    return NULL;
}

/* A recorded launch whose arguments are an SVM pointer into the middle of
 * an allocation, a fine-grain SVM counter and a buffer, replayed by many
 * threads at once on one out-of-order queue after the application changed
 * the kernel's arguments, released the kernel and released the buffer:
 * every replay runs with what was recorded. */
static void Replays(void)
{
#define COMMAND_BUFFER_FUNCTION(variable, name)                                                    \
    variable = (name##ZEMYX_fn)clGetExtensionFunctionAddressForPlatform(platform, #name);          \
    CHECK(variable != NULL, "no address for %s", #name);                                           \
    if (variable == NULL)                                                                          \
        return;
    COMMAND_BUFFER_FUNCTION(createCommandBuffer, clCreateCommandBufferKHR)
    COMMAND_BUFFER_FUNCTION(recordKernel, clCommandNDRangeKernelKHR)
    COMMAND_BUFFER_FUNCTION(finalizeCommandBuffer, clFinalizeCommandBufferKHR)
    COMMAND_BUFFER_FUNCTION(enqueueCommandBuffer, clEnqueueCommandBufferKHR)
    COMMAND_BUFFER_FUNCTION(releaseCommandBuffer, clReleaseCommandBufferKHR)
#undef COMMAND_BUFFER_FUNCTION

    cl_program program = BuildFromSource(context, device, kAccumulateSource, "-cl-std=CL3.0");
    if (program == NULL)
        return;
    cl_kernel kernel = NewKernel(program, "accumulate");
    cl_command_queue queue = NewQueue(CL_QUEUE_OUT_OF_ORDER_EXEC_MODE_ENABLE);
    int* in = clSVMAlloc(context, CL_MEM_READ_WRITE | CL_MEM_SVM_FINE_GRAIN_BUFFER,
                         2 * REPLAY_ITEMS * sizeof(int), 0);
    int* sum =
        clSVMAlloc(context, CL_MEM_READ_WRITE | CL_MEM_SVM_FINE_GRAIN_BUFFER, sizeof(int), 0);
    cl_int error = CL_INVALID_VALUE;
    cl_mem out =
        clCreateBuffer(context, CL_MEM_READ_WRITE, REPLAY_ITEMS * sizeof(int), NULL, &error);
    CHECK(kernel != NULL && queue != NULL && in != NULL && sum != NULL && out != NULL,
          "replay set-up: %d", error);
    if (kernel == NULL || queue == NULL || in == NULL || sum == NULL || out == NULL)
        return;
    int total = 0;
    for (int i = 0; i < 2 * REPLAY_ITEMS; ++i)
    {
        in[i] = i < REPLAY_ITEMS ? -1000 : i - REPLAY_ITEMS + 1;
        total += i < REPLAY_ITEMS ? 0 : in[i];
    }
    *sum = 0;

    const cl_command_buffer_properties_khr simultaneous[] = {
        CL_COMMAND_BUFFER_FLAGS_KHR, CL_COMMAND_BUFFER_SIMULTANEOUS_USE_KHR, 0};
    struct Replays* replays = calloc(1, sizeof(*replays));
    replays->buffer = createCommandBuffer(1, &queue, simultaneous, &error);
    CHECK(replays->buffer != NULL, "command buffer: %d", error);
    const size_t global = REPLAY_ITEMS;
    CHECK_CALL(clSetKernelArgSVMPointer(kernel, 0, in + REPLAY_ITEMS));
    CHECK_CALL(clSetKernelArgSVMPointer(kernel, 1, sum));
    CHECK_CALL(clSetKernelArg(kernel, 2, sizeof(out), &out));
    if (replays->buffer != NULL)
    {
        CHECK_CALL(recordKernel(replays->buffer, NULL, NULL, kernel, 1, NULL, &global, NULL, 0,
                                NULL, NULL, NULL));
        CHECK_CALL(finalizeCommandBuffer(replays->buffer));
        /* Nothing after the recording reaches the replays. */
        CHECK_CALL(clSetKernelArgSVMPointer(kernel, 0, in));
        CHECK_CALL(clReleaseKernel(kernel));
        CHECK_CALL(clReleaseMemObject(out));
        pthread_t threads[REPLAY_THREADS];
        for (int t = 0; t < REPLAY_THREADS; ++t)
            CHECK(pthread_create(&threads[t], NULL, ReplayWork, replays) == 0, "thread %d", t);
        for (int t = 0; t < REPLAY_THREADS; ++t)
            pthread_join(threads[t], NULL);
        /* The buffer goes once its replays end. */
        CHECK_CALL(releaseCommandBuffer(replays->buffer));
        for (int t = 0; t < REPLAY_THREADS; ++t)
            for (int i = 0; i < REPLAYS_EACH; ++i)
                if (replays->events[t][i] != NULL)
                {
                    CHECK_CALL(clWaitForEvents(1, &replays->events[t][i]));
                    CHECK_CALL(clReleaseEvent(replays->events[t][i]));
                }
        CHECK(*sum == REPLAY_THREADS * REPLAYS_EACH * total, "the replays summed %d, not %d", *sum,
              REPLAY_THREADS * REPLAYS_EACH * total);
    }
    free(replays);
    CHECK_CALL(clFinish(queue));
    clSVMFree(context, in);
    clSVMFree(context, sum);
    CHECK_CALL(clReleaseCommandQueue(queue));
    CHECK_CALL(clReleaseProgram(program));
}

/* Sizes ------------------------------------------------------------------ */

static void Sizes(void)
{
    const size_t max = SIZE_MAX;
    cl_int error = CL_SUCCESS;
    cl_command_queue queue = NewQueue(0);
    char bytes[256] = {0};
    cl_mem buffer =
        clCreateBuffer(context, CL_MEM_READ_WRITE | CL_MEM_COPY_HOST_PTR, 256, bytes, &error);
    CHECK(queue != NULL && buffer != NULL, "sizes set-up: %d", error);
    if (queue == NULL || buffer == NULL)
        return;

    struct
    {
        const char* name;
        size_t size;
        cl_mem_flags flags;
        void* host;
    } creations[] = {
        {"a buffer of SIZE_MAX bytes", max, CL_MEM_READ_WRITE, NULL},
        {"a buffer of SIZE_MAX bytes over host memory", max, CL_MEM_USE_HOST_PTR, bytes},
        {"a buffer of SIZE_MAX - 63 bytes", max - 63, CL_MEM_READ_WRITE, NULL},
        {"a buffer of SIZE_MAX / 2 + 1 bytes", max / 2 + 1, CL_MEM_ALLOC_HOST_PTR, NULL},
    };
    for (size_t i = 0; i < sizeof(creations) / sizeof(creations[0]); ++i)
    {
        error = CL_SUCCESS;
        cl_mem made = clCreateBuffer(context, creations[i].flags, creations[i].size,
                                     creations[i].host, &error);
        CHECK(made == NULL && error == CL_INVALID_BUFFER_SIZE, "%s: %p, %d", creations[i].name,
              (void*)made, error);
        if (made != NULL)
            clReleaseMemObject(made);
    }

    const cl_buffer_region regions[] = {{max - 1, 4}, {4, max - 3}, {max, 1}};
    for (size_t i = 0; i < sizeof(regions) / sizeof(regions[0]); ++i)
    {
        error = CL_SUCCESS;
        cl_mem sub =
            clCreateSubBuffer(buffer, 0, CL_BUFFER_CREATE_TYPE_REGION, &regions[i], &error);
        CHECK(sub == NULL && error == CL_INVALID_VALUE, "sub-buffer %zu at %zu: %p, %d",
              regions[i].size, regions[i].origin, (void*)sub, error);
    }

    /* Offsets and sizes whose sum wraps: refused, and nothing written. */
    char out[256];
    const size_t flat[][2] = {{max - 3, 8}, {8, max - 3}, {max, 1}, {1, max}};
    const cl_uint pattern = 0xFFFFFFFFu;
    for (size_t i = 0; i < sizeof(flat) / sizeof(flat[0]); ++i)
    {
        const size_t offset = flat[i][0];
        const size_t size = flat[i][1];
        CHECK(clEnqueueReadBuffer(queue, buffer, CL_TRUE, offset, size, out, 0, NULL, NULL) ==
                  CL_INVALID_VALUE,
              "read %zu at %zu", size, offset);
        CHECK(clEnqueueWriteBuffer(queue, buffer, CL_TRUE, offset, size, out, 0, NULL, NULL) ==
                  CL_INVALID_VALUE,
              "write %zu at %zu", size, offset);
        CHECK(clEnqueueCopyBuffer(queue, buffer, buffer, offset, 0, size, 0, NULL, NULL) ==
                  CL_INVALID_VALUE,
              "copy %zu from %zu", size, offset);
        CHECK(clEnqueueCopyBuffer(queue, buffer, buffer, 0, offset, size, 0, NULL, NULL) ==
                  CL_INVALID_VALUE,
              "copy %zu to %zu", size, offset);
        const size_t fillOffset = offset & ~(size_t)3;
        const size_t fillSize = size & ~(size_t)3;
        if (fillSize != 0)
            CHECK(clEnqueueFillBuffer(queue, buffer, &pattern, sizeof(pattern), fillOffset,
                                      fillSize, 0, NULL, NULL) == CL_INVALID_VALUE,
                  "fill %zu at %zu", fillSize, fillOffset);
        error = CL_SUCCESS;
        void* mapped = clEnqueueMapBuffer(queue, buffer, CL_TRUE, CL_MAP_READ, offset, size, 0,
                                          NULL, NULL, &error);
        CHECK(mapped == NULL && error == CL_INVALID_VALUE, "map %zu at %zu: %p, %d", size, offset,
              mapped, error);
    }

    /* Rectangles whose origin, region or pitches wrap. */
    struct
    {
        const char* name;
        size_t bufferOrigin[3];
        size_t region[3];
        size_t rowPitch;
        size_t slicePitch;
    } rects[] = {
        {"a region of SIZE_MAX bytes", {0, 0, 0}, {max, 1, 1}, 0, 0},
        {"an origin near SIZE_MAX", {max - 1, 0, 0}, {4, 1, 1}, 0, 0},
        {"rows whose pitch times count wraps", {0, 0, 0}, {4, 3, 1}, max / 2 + 1, 0},
        {"slices whose pitch times count wraps", {0, 0, 0}, {4, 1, 2}, 16, max / 2 + 1},
        {"a row origin past SIZE_MAX", {0, max / 16 + 1, 0}, {4, 1, 1}, 16, 0},
    };
    const size_t hostOrigin[3] = {0, 0, 0};
    for (size_t i = 0; i < sizeof(rects) / sizeof(rects[0]); ++i)
        CHECK(clEnqueueReadBufferRect(queue, buffer, CL_TRUE, rects[i].bufferOrigin, hostOrigin,
                                      rects[i].region, rects[i].rowPitch, rects[i].slicePitch, 0, 0,
                                      out, 0, NULL, NULL) == CL_INVALID_VALUE,
              "rectangle read: %s", rects[i].name);

    /* Shared allocations whose size, rounded to the alignment, wraps. */
    const size_t svmSizes[] = {max, max - 4095, max - 63, max / 2 + 1};
    for (size_t i = 0; i < sizeof(svmSizes) / sizeof(svmSizes[0]); ++i)
    {
        void* svm = clSVMAlloc(context, CL_MEM_READ_WRITE, svmSizes[i], 0);
        CHECK(svm == NULL, "clSVMAlloc(%zu) gave %p", svmSizes[i], svm);
        void* aligned = clSVMAlloc(context, CL_MEM_READ_WRITE, svmSizes[i], 4096);
        CHECK(aligned == NULL, "clSVMAlloc(%zu, 4096) gave %p", svmSizes[i], aligned);
    }
    int* svm = clSVMAlloc(context, CL_MEM_READ_WRITE, 256, 0);
    CHECK(svm != NULL, "clSVMAlloc(256)");
    if (svm != NULL)
    {
        CHECK(clEnqueueSVMMemFill(queue, (char*)svm + 4, &pattern, sizeof(pattern), max - 3, 0,
                                  NULL, NULL) != CL_SUCCESS,
              "SVM fill of SIZE_MAX - 3 bytes");
        CHECK(clEnqueueSVMMemcpy(queue, CL_TRUE, out, svm, max, 0, NULL, NULL) != CL_SUCCESS,
              "SVM copy of SIZE_MAX bytes");
        CHECK(clEnqueueSVMMap(queue, CL_TRUE, CL_MAP_READ, (char*)svm + 16, max - 8, 0, NULL,
                              NULL) != CL_SUCCESS,
              "SVM map of SIZE_MAX - 8 bytes");
        clSVMFree(context, svm);
    }

    /* Images wider than any size. */
    const cl_image_format format = {CL_RGBA, CL_UNSIGNED_INT8};
    struct
    {
        const char* name;
        cl_mem_object_type type;
        size_t width;
        size_t height;
        size_t arraySize;
        size_t rowPitch;
        cl_mem_flags flags;
        void* host;
    } images[] = {
        {"a 2D image SIZE_MAX wide", CL_MEM_OBJECT_IMAGE2D, max, 1, 0, 0, CL_MEM_READ_WRITE, NULL},
        {"a 2D image whose area wraps", CL_MEM_OBJECT_IMAGE2D, (size_t)1 << 32, (size_t)1 << 32, 0,
         0, CL_MEM_READ_WRITE, NULL},
        {"an image array whose layers wrap", CL_MEM_OBJECT_IMAGE2D_ARRAY, 64, 64, max / 4096 + 1, 0,
         CL_MEM_READ_WRITE, NULL},
        {"rows whose pitch times count wraps, over host memory", CL_MEM_OBJECT_IMAGE2D, 4, 4, 0,
         max & ~(size_t)3, CL_MEM_READ_WRITE | CL_MEM_USE_HOST_PTR, bytes},
    };
    for (size_t i = 0; i < sizeof(images) / sizeof(images[0]); ++i)
    {
        cl_image_desc desc;
        memset(&desc, 0, sizeof(desc));
        desc.image_type = images[i].type;
        desc.image_width = images[i].width;
        desc.image_height = images[i].height;
        desc.image_array_size = images[i].arraySize;
        desc.image_row_pitch = images[i].rowPitch;
        error = CL_SUCCESS;
        cl_mem image =
            clCreateImage(context, images[i].flags, &format, &desc, images[i].host, &error);
        CHECK(image == NULL &&
                  (error == CL_INVALID_IMAGE_SIZE || error == CL_INVALID_IMAGE_DESCRIPTOR),
              "%s: %p, %d", images[i].name, (void*)image, error);
        if (image != NULL)
            clReleaseMemObject(image);
    }

    /* A pipe whose packets take more than any allocation. */
    error = CL_SUCCESS;
    cl_mem pipe = clCreatePipe(context, CL_MEM_READ_WRITE, 1024, 0xFFFFFFFFu, NULL, &error);
    CHECK(pipe == NULL && error != CL_SUCCESS, "a pipe of 4 TiB: %p, %d", (void*)pipe, error);

    /* Local arguments whose sizes add up past SIZE_MAX, and launches whose
     * offset and size wrap. */
    cl_program program =
        BuildFromSource(context, device,
                        "kernel void two_locals(local int* a, local int* b, global int* out) {\n"
                        "  a[0] = 1; b[0] = 2; out[get_global_id(0)] = a[0] + b[0];\n"
                        "}\n",
                        "");
    if (program != NULL)
    {
        cl_kernel kernel = NewKernel(program, "two_locals");
        if (kernel != NULL)
        {
            CHECK_CALL(clSetKernelArg(kernel, 0, max / 2 + 1, NULL));
            CHECK_CALL(clSetKernelArg(kernel, 1, max / 2 + 1, NULL));
            CHECK_CALL(clSetKernelArg(kernel, 2, sizeof(buffer), &buffer));
            const size_t one = 1;
            CHECK(clEnqueueNDRangeKernel(queue, kernel, 1, NULL, &one, NULL, 0, NULL, NULL) ==
                      CL_OUT_OF_RESOURCES,
                  "local arguments adding up to SIZE_MAX + 1");
            CHECK_CALL(clSetKernelArg(kernel, 0, sizeof(int), NULL));
            CHECK_CALL(clSetKernelArg(kernel, 1, sizeof(int), NULL));
            const size_t offset = max - 1;
            const size_t four = 4;
            CHECK(clEnqueueNDRangeKernel(queue, kernel, 1, &offset, &four, NULL, 0, NULL, NULL) ==
                      CL_INVALID_GLOBAL_OFFSET,
                  "offset and size past SIZE_MAX");
            const size_t wraps[2] = {(size_t)1 << 32, (size_t)1 << 32};
            CHECK(clEnqueueNDRangeKernel(queue, kernel, 2, NULL, wraps, wraps, 0, NULL, NULL) ==
                      CL_INVALID_GLOBAL_WORK_SIZE,
                  "global sizes whose product wraps");
            const size_t narrow[2] = {(size_t)1 << 32, 4};
            CHECK(clEnqueueNDRangeKernel(queue, kernel, 2, NULL, narrow, wraps, 0, NULL, NULL) ==
                      CL_INVALID_WORK_GROUP_SIZE,
                  "a group whose size wraps");
            CHECK_CALL(clFinish(queue));
            clReleaseKernel(kernel);
        }
        clReleaseProgram(program);
    }
    /* Nothing above wrote into the buffer. */
    char after[256];
    CHECK_CALL(clEnqueueReadBuffer(queue, buffer, CL_TRUE, 0, sizeof(after), after, 0, NULL, NULL));
    CHECK(memcmp(after, bytes, sizeof(after)) == 0, "a refused command changed the buffer");
    CHECK_CALL(clReleaseMemObject(buffer));
    CHECK_CALL(clReleaseCommandQueue(queue));
}

/* Atomics ---------------------------------------------------------------- */

enum
{
    ATOMIC_THREADS = 4,
    ATOMIC_GROUP = 1024,
    ATOMIC_GROUPS = 4,
    ATOMIC_ITEMS = ATOMIC_GROUP * ATOMIC_GROUPS,
    ATOMIC_TOTAL = ATOMIC_ITEMS * ATOMIC_THREADS,
    /* Per work-item: the old values of add, sub, exchange and of the strong
     * and weak compare-exchange increments; max and xor leave only their
     * final values. */
    ATOMIC_OLDS = 5,
    ATOMIC_COUNTERS = 7,
    HOST_ADDS = 20000
};

/* Each kernel does seven read-modify-writes on seven counters with one order
 * and scope, which RMW and CAS carry; `base` makes the exchanged, maxed and
 * xored values of each application thread its own. The local kernels keep
 * their counters in the group's local memory and write them to `finals`. */
static const char* kAtomicsHead =
    "#pragma OPENCL EXTENSION cl_khr_int64_base_atomics : enable\n"
    "#pragma OPENCL EXTENSION cl_khr_int64_extended_atomics : enable\n"
    "#define RELAXED(p) atomic_load_explicit(p, memory_order_relaxed, memory_scope_work_group)\n"
    "#define BODY(T, c, o, i) {                                                  \\\n"
    "  T v = base + (T)(i) + (T)1;                                              \\\n"
    "  o[0] = RMW(fetch_add, &c[0], (T)1);                                      \\\n"
    "  o[1] = RMW(fetch_sub, &c[1], (T)1);                                      \\\n"
    "  o[2] = RMW(exchange, &c[2], v);                                          \\\n"
    "  { T e = RELAXED(&c[3]); while (!CAS(strong, &c[3], &e, e + (T)1)) {} o[3] = e; } \\\n"
    "  { T e = RELAXED(&c[4]); while (!CAS(weak, &c[4], &e, e + (T)1)) {} o[4] = e; }   \\\n"
    "  RMW(fetch_max, &c[5], v);                                                \\\n"
    "  RMW(fetch_xor, &c[6], v); }\n"
    "#define KERNELS(T, NAME)                                                   \\\n"
    "kernel void g_##T##_##NAME(volatile global atomic_##T *c, global T *old, T base) { \\\n"
    "  size_t i = get_global_id(0); global T *o = old + 5 * i; BODY(T, c, o, i) } \\\n"
    "kernel void l_##T##_##NAME(global T *finals, global T *old, T base) {      \\\n"
    "  local atomic_##T c[7];                                                   \\\n"
    "  size_t i = get_global_id(0); global T *o = old + 5 * i;                  \\\n"
    "  if (get_local_id(0) == 0) for (int k = 0; k < 7; ++k) atomic_init(&c[k], (T)0); \\\n"
    "  barrier(CLK_LOCAL_MEM_FENCE);                                            \\\n"
    "  BODY(T, c, o, i)                                                         \\\n"
    "  barrier(CLK_LOCAL_MEM_FENCE);                                            \\\n"
    "  if (get_local_id(0) == 0) for (int k = 0; k < 7; ++k)                    \\\n"
    "    finals[7 * get_group_id(0) + k] = RELAXED(&c[k]); }\n"
    "#define ALL_TYPES(NAME) KERNELS(int, NAME) KERNELS(uint, NAME) KERNELS(long, NAME) KERNELS(ulong, NAME)\n";

static const char* const kAtomicTypes[] = {"int", "uint", "long", "ulong"};
static const char* const kAtomicOrders[] = {"relaxed", "acquire", "release", "acq_rel", "seq_cst"};
static const char* const kAtomicScopes[] = {"work_group", "device", "all_svm_devices"};
enum
{
    ATOMIC_VARIANTS = 1 + 5 * 3 /* the implicit forms, then order x scope */
};

static void AtomicVariantName(int variant, char* name, size_t size)
{
    if (variant == 0)
        snprintf(name, size, "implicit");
    else
        snprintf(name, size, "%s_%s", kAtomicOrders[(variant - 1) / 3], kAtomicScopes[(variant - 1) % 3]);
}

/* The program of every type, order and scope; the caller frees it. */
static char* AtomicsSource(void)
{
    const size_t capacity = 64 * 1024;
    char* source = malloc(capacity);
    size_t at = (size_t)snprintf(source, capacity, "%s", kAtomicsHead);
    for (int variant = 0; variant < ATOMIC_VARIANTS; ++variant)
    {
        char name[64];
        AtomicVariantName(variant, name, sizeof(name));
        if (variant == 0)
            at += (size_t)snprintf(source + at, capacity - at,
                                   "#define RMW(op, p, v) atomic_##op(p, v)\n"
                                   "#define CAS(kind, p, e, d) atomic_compare_exchange_##kind(p, e, d)\n");
        else
        {
            /* The failure order may be neither release nor acq_rel. */
            const char* order = kAtomicOrders[(variant - 1) / 3];
            const char* scope = kAtomicScopes[(variant - 1) % 3];
            at += (size_t)snprintf(
                source + at, capacity - at,
                "#define RMW(op, p, v) atomic_##op##_explicit(p, v, memory_order_%s, memory_scope_%s)\n"
                "#define CAS(kind, p, e, d) atomic_compare_exchange_##kind##_explicit(p, e, d, "
                "memory_order_%s, memory_order_relaxed, memory_scope_%s)\n",
                order, scope, order, scope);
        }
        at += (size_t)snprintf(source + at, capacity - at, "ALL_TYPES(%s)\n#undef RMW\n#undef CAS\n", name);
    }
    CHECK(at < capacity, "atomics source truncated");
    return source;
}

struct AtomicRun
{
    cl_program program;
    char name[96];
    int thread;
    int local;
    int bytes;
    void* counters; /* an SVM pointer, or NULL for `buffer` */
    cl_mem buffer;
    void* old;   /* SVM, ATOMIC_ITEMS * ATOMIC_OLDS values */
    void* finals; /* SVM, ATOMIC_GROUPS * ATOMIC_COUNTERS values (local kernels) */
};

static void* AtomicLaunch(void* argument)
{
    struct AtomicRun* run = argument;
    cl_command_queue queue = NewQueue(0);
    cl_kernel kernel = NewKernel(run->program, run->name);
    if (queue == NULL || kernel == NULL)
        return NULL;
    const uint64_t base = (uint64_t)run->thread * ATOMIC_ITEMS;
    if (run->local)
        CHECK_CALL(clSetKernelArgSVMPointer(kernel, 0, run->finals));
    else if (run->counters != NULL)
        CHECK_CALL(clSetKernelArgSVMPointer(kernel, 0, run->counters));
    else
        CHECK_CALL(clSetKernelArg(kernel, 0, sizeof(cl_mem), &run->buffer));
    CHECK_CALL(clSetKernelArgSVMPointer(kernel, 1, run->old));
    CHECK_CALL(clSetKernelArg(kernel, 2, (size_t)run->bytes, &base));
    const size_t global = ATOMIC_ITEMS, local = ATOMIC_GROUP;
    CHECK_CALL(clEnqueueNDRangeKernel(queue, kernel, 1, NULL, &global, &local, 0, NULL, NULL));
    CHECK_CALL(clFinish(queue));
    CHECK_CALL(clReleaseKernel(kernel));
    CHECK_CALL(clReleaseCommandQueue(queue));
    return NULL;
}

struct HostAdder
{
    void* counter;
    int bytes;
};

/* Adds 1 to the kernels' add counter HOST_ADDS times while they run. */
static void* AtomicHostAdds(void* argument)
{
    struct HostAdder* adder = argument;
    for (int i = 0; i < HOST_ADDS; ++i)
    {
        if (adder->bytes == 8)
            atomic_fetch_add_explicit((_Atomic uint64_t*)adder->counter, 1, memory_order_seq_cst);
        else
            atomic_fetch_add_explicit((_Atomic uint32_t*)adder->counter, 1, memory_order_seq_cst);
        if (i % 64 == 0)
            sched_yield();
    }
    return NULL;
}

static uint64_t AtomicValue(const void* values, int bytes, size_t index)
{
    if (bytes == 8)
        return ((const uint64_t*)values)[index];
    return ((const uint32_t*)values)[index];
}

/* Checks one location's results: the items [first, first + count) of the
 * threads' old values (one array per thread; `perThread` items each) and
 * its final counters. `operands` are v = base + i + 1 over those items,
 * whose smallest is `lowest`; `hostAdds` came on top of the adds. */
static void AtomicCheckLocation(const char* what, int bytes, void* const* olds, int threads, size_t first,
                                size_t count, uint64_t lowest, const uint64_t finals[ATOMIC_COUNTERS],
                                uint64_t hostAdds, unsigned char* seen)
{
    const uint64_t mask = bytes == 8 ? ~(uint64_t)0 : 0xffffffffu;
    const uint64_t n = (uint64_t)count * (uint64_t)threads;
    /* add, strong and weak increments: every count below n + hostAdds once
     * (the host's adds leave gaps in the kernels' counts of add). */
    static const int kCounts[] = {0, 3, 4};
    for (int c = 0; c < 3; ++c)
    {
        const int slot = kCounts[c];
        const uint64_t extra = slot == 0 ? hostAdds : 0;
        int ok = finals[slot] == ((n + extra) & mask);
        memset(seen, 0, n + extra);
        for (int t = 0; t < threads && ok; ++t)
            for (size_t k = first; k < first + count && ok; ++k)
            {
                const uint64_t v = AtomicValue(olds[t], bytes, k * ATOMIC_OLDS + slot) & mask;
                ok = v < n + extra && !seen[v];
                if (ok)
                    seen[v] = 1;
            }
        CHECK(ok, "%s: counter %d ends at %llu of %llu, or an old value is wrong or repeated", what, slot,
              (unsigned long long)finals[slot], (unsigned long long)(n + extra));
    }
    /* sub from 0: the old values are 0, -1, ..., -(n - 1). */
    int ok = finals[1] == ((0 - n) & mask);
    memset(seen, 0, n);
    for (int t = 0; t < threads && ok; ++t)
        for (size_t k = first; k < first + count && ok; ++k)
        {
            const uint64_t v = (0 - AtomicValue(olds[t], bytes, k * ATOMIC_OLDS + 1)) & mask;
            ok = v < n && !seen[v];
            if (ok)
                seen[v] = 1;
        }
    CHECK(ok, "%s: the subtractions' old values or final", what);
    /* exchange: the old values and the final value are the initial 0 and
     * every operand, each once. The operands of thread t are lowest + t *
     * ATOMIC_ITEMS + k - first for the items k. */
    memset(seen, 0, n + 1);
    uint64_t operandMax = 0, operandXor = 0;
    ok = 1;
    for (int t = 0; t < threads; ++t)
        for (size_t k = first; k < first + count; ++k)
        {
            const uint64_t operand = lowest + (uint64_t)t * ATOMIC_ITEMS + (k - first);
            operandMax = operand > operandMax ? operand : operandMax;
            operandXor ^= operand;
        }
    /* Map an operand (or 0) to its place 0..n. */
    for (int t = 0; t <= threads && ok; ++t)
    {
        const size_t items = t < threads ? count : 1;
        for (size_t k = 0; k < items && ok; ++k)
        {
            const uint64_t v = t < threads ? AtomicValue(olds[t], bytes, (first + k) * ATOMIC_OLDS + 2) & mask
                                           : finals[2];
            uint64_t place;
            if (v == 0)
                place = n;
            else
            {
                const uint64_t offset = v - lowest;
                const uint64_t owner = offset / ATOMIC_ITEMS, within = offset % ATOMIC_ITEMS;
                ok = v >= lowest && owner < (uint64_t)threads && within < count;
                place = owner * count + within;
            }
            ok = ok && !seen[place];
            if (ok)
                seen[place] = 1;
        }
    }
    CHECK(ok, "%s: the exchanges lost or repeated a value", what);
    CHECK(finals[5] == (operandMax & mask), "%s: max %llu, not %llu", what, (unsigned long long)finals[5],
          (unsigned long long)operandMax);
    CHECK(finals[6] == (operandXor & mask), "%s: xor %llx, not %llx", what, (unsigned long long)finals[6],
          (unsigned long long)operandXor);
}

/* Every read-modify-write of int, uint, long and ulong in the implicit form
 * and in every order and scope, on one global location shared by four
 * application threads' launches (with a host thread adding to it when the
 * counters are in fine-grained SVM) and on local locations of 1,024-item
 * groups, on the real workers: exact finals and old values. */
static void Atomics(void)
{
    cl_device_svm_capabilities svm = 0;
    CHECK_CALL(clGetDeviceInfo(device, CL_DEVICE_SVM_CAPABILITIES, sizeof(svm), &svm, NULL));
    const int hostAtomics = (svm & CL_DEVICE_SVM_FINE_GRAIN_BUFFER) != 0 && (svm & CL_DEVICE_SVM_ATOMICS) != 0;
    char* source = AtomicsSource();
    cl_program program = BuildFromSource(context, device, source, "-cl-std=CL3.0");
    free(source);
    if (program == NULL)
        return;
    const cl_svm_mem_flags fine =
        CL_MEM_READ_WRITE | (hostAtomics ? CL_MEM_SVM_FINE_GRAIN_BUFFER | CL_MEM_SVM_ATOMICS : 0);
    void* olds[ATOMIC_THREADS];
    void* finals[ATOMIC_THREADS];
    for (int t = 0; t < ATOMIC_THREADS; ++t)
    {
        olds[t] = clSVMAlloc(context, fine, (size_t)ATOMIC_ITEMS * ATOMIC_OLDS * 8, 0);
        finals[t] = clSVMAlloc(context, fine, (size_t)ATOMIC_GROUPS * ATOMIC_COUNTERS * 8, 0);
        CHECK(olds[t] != NULL && finals[t] != NULL, "SVM allocations");
    }
    void* counters = clSVMAlloc(context, fine, ATOMIC_COUNTERS * 8, 0);
    cl_int error = CL_INVALID_VALUE;
    cl_mem buffer = clCreateBuffer(context, CL_MEM_READ_WRITE, ATOMIC_COUNTERS * 8, NULL, &error);
    cl_command_queue queue = NewQueue(0);
    unsigned char* seen = malloc((size_t)ATOMIC_TOTAL + HOST_ADDS + 1);
    CHECK(counters != NULL && buffer != NULL && queue != NULL, "counters: %d", error);
    for (int variant = 0; variant < ATOMIC_VARIANTS && counters != NULL && buffer != NULL; ++variant)
        for (int type = 0; type < 4; ++type)
            for (int road = 0; road < 3; ++road) /* global in a buffer, global in SVM, local */
            {
                const int bytes = type < 2 ? 4 : 8;
                const int local = road == 2, inSvm = road == 1;
                char variantName[64], what[160];
                AtomicVariantName(variant, variantName, sizeof(variantName));
                snprintf(what, sizeof(what), "%s %s %s", local ? "local" : inSvm ? "global SVM" : "global buffer",
                         kAtomicTypes[type], variantName);
                const uint64_t zeros[ATOMIC_COUNTERS] = {0};
                if (inSvm)
                {
                    if (!hostAtomics)
                        CHECK_CALL(clEnqueueSVMMap(queue, CL_TRUE, CL_MAP_WRITE, counters, sizeof(zeros), 0,
                                                   NULL, NULL));
                    memcpy(counters, zeros, sizeof(zeros));
                    if (!hostAtomics)
                        CHECK_CALL(clEnqueueSVMUnmap(queue, counters, 0, NULL, NULL));
                }
                else if (!local)
                    CHECK_CALL(clEnqueueWriteBuffer(queue, buffer, CL_TRUE, 0, sizeof(zeros), zeros, 0, NULL,
                                                    NULL));
                CHECK_CALL(clFinish(queue));
                struct AtomicRun runs[ATOMIC_THREADS];
                pthread_t threads[ATOMIC_THREADS + 1];
                for (int t = 0; t < ATOMIC_THREADS; ++t)
                {
                    runs[t] = (struct AtomicRun){program, "", t, local, bytes, inSvm ? counters : NULL, buffer,
                                                 olds[t], finals[t]};
                    snprintf(runs[t].name, sizeof(runs[t].name), "%c_%s_%s", local ? 'l' : 'g',
                             kAtomicTypes[type], variantName);
                    CHECK(pthread_create(&threads[t], NULL, AtomicLaunch, &runs[t]) == 0, "thread");
                }
                struct HostAdder adder = {counters, bytes};
                const int adding = inSvm && hostAtomics;
                if (adding)
                    CHECK(pthread_create(&threads[ATOMIC_THREADS], NULL, AtomicHostAdds, &adder) == 0, "adder");
                for (int t = 0; t < ATOMIC_THREADS + adding; ++t)
                    pthread_join(threads[t], NULL);
                /* Coarse SVM is read under a map. */
                if (!hostAtomics)
                    for (int t = 0; t < ATOMIC_THREADS; ++t)
                    {
                        CHECK_CALL(clEnqueueSVMMap(queue, CL_FALSE, CL_MAP_READ, olds[t],
                                                   (size_t)ATOMIC_ITEMS * ATOMIC_OLDS * 8, 0, NULL, NULL));
                        CHECK_CALL(clEnqueueSVMMap(queue, CL_FALSE, CL_MAP_READ, finals[t],
                                                   (size_t)ATOMIC_GROUPS * ATOMIC_COUNTERS * 8, 0, NULL, NULL));
                    }
                uint64_t got[ATOMIC_COUNTERS] = {0};
                unsigned char raw[ATOMIC_COUNTERS * 8];
                if (inSvm && !hostAtomics)
                    CHECK_CALL(clEnqueueSVMMap(queue, CL_FALSE, CL_MAP_READ, counters, sizeof(raw), 0, NULL, NULL));
                CHECK_CALL(clFinish(queue));
                if (local)
                {
                    for (int g = 0; g < ATOMIC_GROUPS; ++g)
                        for (int t = 0; t < ATOMIC_THREADS; ++t)
                        {
                            for (int k = 0; k < ATOMIC_COUNTERS; ++k)
                                got[k] = AtomicValue(finals[t], bytes, (size_t)g * ATOMIC_COUNTERS + k);
                            char where[200];
                            snprintf(where, sizeof(where), "%s, thread %d group %d", what, t, g);
                            AtomicCheckLocation(where, bytes, &olds[t], 1, (size_t)g * ATOMIC_GROUP, ATOMIC_GROUP,
                                                (uint64_t)t * ATOMIC_ITEMS + (uint64_t)g * ATOMIC_GROUP + 1, got,
                                                0, seen);
                        }
                }
                else
                {
                    if (inSvm)
                        memcpy(raw, counters, sizeof(raw));
                    else
                        CHECK_CALL(clEnqueueReadBuffer(queue, buffer, CL_TRUE, 0, sizeof(raw), raw, 0, NULL, NULL));
                    for (int k = 0; k < ATOMIC_COUNTERS; ++k)
                        got[k] = AtomicValue(raw, bytes, (size_t)k);
                    AtomicCheckLocation(what, bytes, olds, ATOMIC_THREADS, 0, ATOMIC_ITEMS, 1, got,
                                        adding ? HOST_ADDS : 0, seen);
                }
                if (!hostAtomics)
                {
                    for (int t = 0; t < ATOMIC_THREADS; ++t)
                    {
                        CHECK_CALL(clEnqueueSVMUnmap(queue, olds[t], 0, NULL, NULL));
                        CHECK_CALL(clEnqueueSVMUnmap(queue, finals[t], 0, NULL, NULL));
                    }
                    if (inSvm)
                        CHECK_CALL(clEnqueueSVMUnmap(queue, counters, 0, NULL, NULL));
                    CHECK_CALL(clFinish(queue));
                }
                if (failures > 20)
                    variant = ATOMIC_VARIANTS; /* enough said */
            }
    free(seen);
    for (int t = 0; t < ATOMIC_THREADS; ++t)
    {
        clSVMFree(context, olds[t]);
        clSVMFree(context, finals[t]);
    }
    clSVMFree(context, counters);
    if (buffer != NULL)
        CHECK_CALL(clReleaseMemObject(buffer));
    if (queue != NULL)
        CHECK_CALL(clReleaseCommandQueue(queue));
    CHECK_CALL(clReleaseProgram(program));
}

/* Shared ----------------------------------------------------------------- */

enum
{
    SHARED_THREADS = 8,
    SHARED_LAUNCHES = 1500
};

static const char* kSharedSource =
    "kernel void bump(global int* counter) { counter[0] += 1; }\n"
    "kernel void add(global int* counter) { atomic_inc(counter); }\n"
    "kernel void order(global int* last, global int* wrong, int thread, int step) {\n"
    "  if (last[thread] != step - 1) atomic_inc(wrong);\n"
    "  last[thread] = step;\n"
    "}\n";

struct SharedRun
{
    cl_command_queue inOrder;
    cl_command_queue outOfOrder;
    cl_program program;
    cl_mem counters; /* bumped in order */
    cl_mem added;    /* added to out of order */
    cl_mem last;     /* each thread's last step run on the in-order queue */
    cl_mem wrong;    /* steps that ran out of their thread's order */
    atomic_int callbacks;
    atomic_int wrongStatus;
    atomic_int bumps;
    atomic_int adds;
};

static void CL_CALLBACK SharedCallback(cl_event event, cl_int status, void* data)
{
    (void)event;
    struct SharedRun* run = data;
    if (status != CL_COMPLETE)
        atomic_fetch_add(&run->wrongStatus, 1);
    atomic_fetch_add(&run->callbacks, 1);
}

static void* SharedWork(void* argument)
{
    struct NumberedThread* self = argument;
    struct SharedRun* run = self->run;
    /* A kernel per thread: arguments are set per kernel object. */
    cl_kernel bump = NewKernel(run->program, "bump");
    cl_kernel add = NewKernel(run->program, "add");
    cl_kernel order = NewKernel(run->program, "order");
    if (bump == NULL || add == NULL || order == NULL)
        return NULL;
    CHECK_CALL(clSetKernelArg(bump, 0, sizeof(cl_mem), &run->counters));
    CHECK_CALL(clSetKernelArg(add, 0, sizeof(cl_mem), &run->added));
    CHECK_CALL(clSetKernelArg(order, 0, sizeof(cl_mem), &run->last));
    CHECK_CALL(clSetKernelArg(order, 1, sizeof(cl_mem), &run->wrong));
    CHECK_CALL(clSetKernelArg(order, 2, sizeof(cl_int), &self->id));
    cl_int error = CL_INVALID_VALUE;
    const size_t one = 1;
    for (int i = 0; i < SHARED_LAUNCHES; ++i)
    {
        cl_event event = NULL;
        const int withEvent = i % 8 == 0;
        CHECK_CALL(clEnqueueNDRangeKernel(run->inOrder, bump, 1, NULL, &one, NULL, 0, NULL,
                                          withEvent ? &event : NULL));
        atomic_fetch_add(&run->bumps, 1);
        /* The in-order queue runs each thread's launches in the order that
         * thread enqueued them, among the other threads' launches. */
        const cl_int step = i + 1;
        CHECK_CALL(clSetKernelArg(order, 3, sizeof(cl_int), &step));
        CHECK_CALL(clEnqueueNDRangeKernel(run->inOrder, order, 1, NULL, &one, NULL, 0, NULL, NULL));
        if (event != NULL)
        {
            if (i % 16 == 0)
                CHECK_CALL(clSetEventCallback(event, CL_COMPLETE, SharedCallback, run));
            /* Released while the launch may still wait or run. */
            CHECK_CALL(clReleaseEvent(event));
        }
        if (i % 64 == 0)
            CHECK_CALL(clEnqueueMarkerWithWaitList(run->inOrder, 0, NULL, NULL));
        if (i % 96 == 0)
            CHECK_CALL(clEnqueueBarrierWithWaitList(run->outOfOrder, 0, NULL, NULL));

        if (i % 32 == 0)
        {
            /* A launch held by a user event, set from this thread after the
             * enqueue and released at once. */
            cl_event gate = clCreateUserEvent(context, &error);
            CHECK(gate != NULL, "thread %d: user event: %d", self->id, error);
            if (gate == NULL)
                break;
            CHECK_CALL(clEnqueueNDRangeKernel(run->outOfOrder, add, 1, NULL, &one, NULL, 1, &gate,
                                              NULL));
            atomic_fetch_add(&run->adds, 1);
            CHECK_CALL(clSetUserEventStatus(gate, CL_COMPLETE));
            CHECK_CALL(clReleaseEvent(gate));
        }
        else
        {
            CHECK_CALL(
                clEnqueueNDRangeKernel(run->outOfOrder, add, 1, NULL, &one, NULL, 0, NULL, NULL));
            atomic_fetch_add(&run->adds, 1);
        }
    }
    CHECK_CALL(clReleaseKernel(bump));
    CHECK_CALL(clReleaseKernel(add));
    CHECK_CALL(clReleaseKernel(order));
    return NULL;
}

static void Shared(void)
{
    struct SharedRun run;
    memset(&run, 0, sizeof(run));
    run.inOrder = NewQueue(0);
    run.outOfOrder = NewQueue(CL_QUEUE_OUT_OF_ORDER_EXEC_MODE_ENABLE);
    run.program = BuildFromSource(context, device, kSharedSource, "");
    cl_int error = CL_INVALID_VALUE;
    cl_int zero = 0;
    run.counters = clCreateBuffer(context, CL_MEM_READ_WRITE | CL_MEM_COPY_HOST_PTR, sizeof(zero),
                                  &zero, &error);
    run.added = clCreateBuffer(context, CL_MEM_READ_WRITE | CL_MEM_COPY_HOST_PTR, sizeof(zero),
                               &zero, &error);
    cl_int lastSteps[SHARED_THREADS] = {0};
    run.last = clCreateBuffer(context, CL_MEM_READ_WRITE | CL_MEM_COPY_HOST_PTR,
                              sizeof(lastSteps), lastSteps, &error);
    run.wrong = clCreateBuffer(context, CL_MEM_READ_WRITE | CL_MEM_COPY_HOST_PTR, sizeof(zero),
                               &zero, &error);
    CHECK(run.inOrder != NULL && run.outOfOrder != NULL && run.program != NULL &&
              run.counters != NULL && run.added != NULL && run.last != NULL && run.wrong != NULL,
          "shared: set-up (%d)", error);
    if (run.inOrder == NULL || run.outOfOrder == NULL || run.program == NULL ||
        run.counters == NULL || run.added == NULL || run.last == NULL || run.wrong == NULL)
        return;
    pthread_t threads[SHARED_THREADS];
    struct NumberedThread selves[SHARED_THREADS];
    StartNumberedThreads(threads, selves, SHARED_THREADS, SharedWork, &run);
    for (int t = 0; t < SHARED_THREADS; ++t)
        pthread_join(threads[t], NULL);
    CHECK_CALL(clFinish(run.outOfOrder));
    CHECK_CALL(clFinish(run.inOrder));
    cl_int got[2] = {-1, -1};
    CHECK_CALL(clEnqueueReadBuffer(run.inOrder, run.counters, CL_TRUE, 0, sizeof(cl_int), &got[0],
                                   0, NULL, NULL));
    CHECK_CALL(clEnqueueReadBuffer(run.inOrder, run.added, CL_TRUE, 0, sizeof(cl_int), &got[1], 0,
                                   NULL, NULL));
    CHECK(got[0] == atomic_load(&run.bumps), "in-order bumps %d, not %d", got[0],
          atomic_load(&run.bumps));
    CHECK(got[1] == atomic_load(&run.adds), "out-of-order adds %d, not %d", got[1],
          atomic_load(&run.adds));
    cl_int wrong = -1;
    CHECK_CALL(clEnqueueReadBuffer(run.inOrder, run.last, CL_TRUE, 0, sizeof(lastSteps), lastSteps,
                                   0, NULL, NULL));
    CHECK_CALL(clEnqueueReadBuffer(run.inOrder, run.wrong, CL_TRUE, 0, sizeof(wrong), &wrong, 0,
                                   NULL, NULL));
    CHECK(wrong == 0, "%d in-order launches ran out of their thread's order", wrong);
    for (int t = 0; t < SHARED_THREADS; ++t)
        CHECK(lastSteps[t] == SHARED_LAUNCHES, "thread %d: last step %d, not %d", t, lastSteps[t],
              SHARED_LAUNCHES);
    const int callbacks = SHARED_THREADS * ((SHARED_LAUNCHES + 15) / 16);
    CHECK(atomic_load(&run.callbacks) == callbacks, "callbacks %d, not %d",
          atomic_load(&run.callbacks), callbacks);
    CHECK(atomic_load(&run.wrongStatus) == 0, "callbacks with a status other than complete");
    CHECK_CALL(clReleaseMemObject(run.counters));
    CHECK_CALL(clReleaseMemObject(run.added));
    CHECK_CALL(clReleaseMemObject(run.last));
    CHECK_CALL(clReleaseMemObject(run.wrong));
    CHECK_CALL(clReleaseProgram(run.program));
    CHECK_CALL(clReleaseCommandQueue(run.outOfOrder));
    CHECK_CALL(clReleaseCommandQueue(run.inOrder));
}

/* Registrations ---------------------------------------------------------- */

enum
{
    REG_BUILDERS = 6,
    REG_RELEASERS = 3,
    REG_ROUNDS = 6,
    REG_ITEMS = 256,
    /* The hand-over ring between builders and releasers. */
    REG_RING = 64,
    REG_EXIT_CHILDREN = 4,
    /* How many hand-overs the children that leave amid builds wait for. */
    REG_EXIT_AFTER = 4
};

/* The helper is its own compilation unit on the compile-and-link road. */
static const char* kHelperSource = "int twice_plus(int x, int k) { return 2 * x + k; }\n";
static const char* kUserSource =
    "int twice_plus(int x, int k);\n"
    "kernel void use(global int* out, int k) {\n"
    "  out[get_global_id(0)] = twice_plus((int)get_global_id(0), k);\n"
    "}\n";
static const char* kWholeSource =
    "int twice_plus(int x, int k) { return 2 * x + k; }\n"
    "kernel void use(global int* out, int k) {\n"
    "  out[get_global_id(0)] = twice_plus((int)get_global_id(0), k);\n"
    "}\n";

/* A built program, a kernel of it and its pending launch. */
struct Built
{
    cl_program program;
    cl_kernel kernel;
    cl_event launched;
    cl_mem out;
    int k;
};

struct Registrations
{
    cl_command_queue queue;
    pthread_mutex_t lock;
    pthread_cond_t changed;
    struct Built ring[REG_RING];
    int head, tail;
    int buildersLeft;
    atomic_int handed;
    int rounds;
};

static cl_program CompileOne(const char* source, const char* options, int* ok)
{
    cl_int error = CL_INVALID_VALUE;
    cl_program program = clCreateProgramWithSource(context, 1, &source, NULL, &error);
    CHECK(program != NULL, "program: %d", error);
    if (program == NULL)
    {
        *ok = 0;
        return NULL;
    }
    error = clCompileProgram(program, 1, &device, options, 0, NULL, NULL, NULL, NULL);
    CHECK(error == CL_SUCCESS, "clCompileProgram with \"%s\": %d", options, error);
    *ok = *ok && error == CL_SUCCESS;
    return program;
}

/* A program by one of four roads, by `way`: built from one source, without
 * and with -g; or its two units compiled and linked, without and with -g,
 * the units released right after the link. Null after a failed check. */
static cl_program BuildByWay(int way)
{
    const char* options = way % 2 != 0 ? "-g -cl-opt-disable" : "";
    if (way < 2)
        return BuildFromSource(context, device, kWholeSource, options);
    int ok = 1;
    cl_program units[2] = {CompileOne(kHelperSource, options, &ok),
                           CompileOne(kUserSource, options, &ok)};
    cl_program linked = NULL;
    if (ok)
    {
        cl_int error = CL_INVALID_VALUE;
        /* Debug information is a compile option only. */
        linked = clLinkProgram(context, 1, &device, "", 2, units, NULL, NULL, &error);
        CHECK(linked != NULL && error == CL_SUCCESS, "clLinkProgram of units compiled with \"%s\": %d",
              options, error);
    }
    for (int i = 0; i < 2; ++i)
        if (units[i] != NULL)
            CHECK_CALL(clReleaseProgram(units[i]));
    return linked;
}

static void* RegistrationBuilder(void* argument)
{
    struct NumberedThread* self = argument;
    struct Registrations* run = self->run;
    const size_t items = REG_ITEMS;
    for (int round = 0; round < run->rounds; ++round)
    {
        const int way = (self->id + round) % 4;
        struct Built built = {BuildByWay(way), NULL, NULL, NULL, self->id * 1000 + round};
        if (built.program == NULL)
            break;
        built.kernel = NewKernel(built.program, "use");
        cl_int error = CL_INVALID_VALUE;
        built.out = clCreateBuffer(context, CL_MEM_READ_WRITE, REG_ITEMS * sizeof(cl_int), NULL,
                                   &error);
        CHECK(built.out != NULL, "buffer: %d", error);
        if (built.kernel == NULL || built.out == NULL)
            break;
        CHECK_CALL(clSetKernelArg(built.kernel, 0, sizeof(cl_mem), &built.out));
        CHECK_CALL(clSetKernelArg(built.kernel, 1, sizeof(cl_int), &built.k));
        CHECK_CALL(clEnqueueNDRangeKernel(run->queue, built.kernel, 1, NULL, &items, NULL, 0, NULL,
                                          &built.launched));
        CHECK_CALL(clFlush(run->queue));
        pthread_mutex_lock(&run->lock);
        while ((run->tail + 1) % REG_RING == run->head)
            pthread_cond_wait(&run->changed, &run->lock);
        run->ring[run->tail] = built;
        run->tail = (run->tail + 1) % REG_RING;
        atomic_fetch_add(&run->handed, 1);
        pthread_cond_broadcast(&run->changed);
        pthread_mutex_unlock(&run->lock);
    }
    pthread_mutex_lock(&run->lock);
    --run->buildersLeft;
    pthread_cond_broadcast(&run->changed);
    pthread_mutex_unlock(&run->lock);
    return NULL;
}

/* Takes what the builders finish and lets it go, in one of three orders:
 * kernel and program while the launch may still wait or run, then the
 * result; the program first, then the kernel, after the launch; the result
 * read through the kernel's launch event before anything goes. */
static void* RegistrationReleaser(void* argument)
{
    struct Registrations* run = argument;
    int taken = 0;
    for (;;)
    {
        pthread_mutex_lock(&run->lock);
        while (run->head == run->tail && run->buildersLeft > 0)
            pthread_cond_wait(&run->changed, &run->lock);
        if (run->head == run->tail)
        {
            pthread_mutex_unlock(&run->lock);
            return NULL;
        }
        struct Built built = run->ring[run->head];
        run->head = (run->head + 1) % REG_RING;
        pthread_cond_broadcast(&run->changed);
        pthread_mutex_unlock(&run->lock);

        const int order = taken++ % 3;
        if (order == 0)
        {
            CHECK_CALL(clReleaseKernel(built.kernel));
            CHECK_CALL(clReleaseProgram(built.program));
        }
        CHECK_CALL(clWaitForEvents(1, &built.launched));
        if (order == 1)
        {
            CHECK_CALL(clReleaseProgram(built.program));
            CHECK_CALL(clReleaseKernel(built.kernel));
        }
        cl_int out[REG_ITEMS];
        const cl_int read = clEnqueueReadBuffer(run->queue, built.out, CL_TRUE, 0, sizeof(out),
                                                out, 1, &built.launched, NULL);
        CHECK(read == CL_SUCCESS, "reading program %d's result: %d", built.k, read);
        for (int i = 0; i < REG_ITEMS && read == CL_SUCCESS; ++i)
            if (out[i] != 2 * i + built.k)
            {
                CHECK(0, "program %d: item %d is %d, not %d", built.k, i, out[i], 2 * i + built.k);
                break;
            }
        if (order == 2)
        {
            CHECK_CALL(clReleaseKernel(built.kernel));
            CHECK_CALL(clReleaseProgram(built.program));
        }
        CHECK_CALL(clReleaseEvent(built.launched));
        CHECK_CALL(clReleaseMemObject(built.out));
    }
}

/* REG_BUILDERS threads build programs by every road, with and without -g,
 * while REG_RELEASERS threads let go of the finished ones. */
static void RegistrationRun(struct Registrations* run, int rounds, int releasers)
{
    memset(run, 0, sizeof(*run));
    pthread_mutex_init(&run->lock, NULL);
    pthread_cond_init(&run->changed, NULL);
    run->rounds = rounds;
    run->buildersLeft = REG_BUILDERS;
    run->queue = NewQueue(CL_QUEUE_OUT_OF_ORDER_EXEC_MODE_ENABLE);
    pthread_t builders[REG_BUILDERS], takers[REG_RELEASERS];
    struct NumberedThread selves[REG_BUILDERS];
    StartNumberedThreads(builders, selves, REG_BUILDERS, RegistrationBuilder, run);
    for (int r = 0; r < releasers; ++r)
        CHECK(pthread_create(&takers[r], NULL, RegistrationReleaser, run) == 0, "releaser %d", r);
    for (int b = 0; b < REG_BUILDERS; ++b)
        pthread_join(builders[b], NULL);
    for (int r = 0; r < releasers; ++r)
        pthread_join(takers[r], NULL);
}

/* A child that builds as the run above and leaves the process with exit, by
 * `child`: even children once every builder has finished, holding what the
 * releasers have not taken (they stop half-way) and the launches pending;
 * odd children from a thread of their own while the builders still build. */
static int RegistrationExitChild(int child)
{
    cl_uint count = 0;
    CHECK_CALL(clGetPlatformIDs(1, &platform, &count));
    if (count == 0 || clGetDeviceIDs(platform, CL_DEVICE_TYPE_CPU, 1, &device, NULL) != CL_SUCCESS)
        return 1;
    cl_int error = CL_INVALID_VALUE;
    context = clCreateContext(NULL, 1, &device, NULL, NULL, &error);
    if (context == NULL)
        return 1;
    static struct Registrations run;
    if (child % 2 == 0)
    {
        /* No releaser: everything built stays held. */
        RegistrationRun(&run, REG_ROUNDS, 0);
        return failures == 0 ? 0 : 1;
    }
    memset(&run, 0, sizeof(run));
    pthread_mutex_init(&run.lock, NULL);
    pthread_cond_init(&run.changed, NULL);
    run.rounds = 1000;
    run.buildersLeft = REG_BUILDERS;
    run.queue = NewQueue(CL_QUEUE_OUT_OF_ORDER_EXEC_MODE_ENABLE);
    static struct NumberedThread selves[REG_BUILDERS];
    pthread_t builders[REG_BUILDERS];
    StartNumberedThreads(builders, selves, REG_BUILDERS, RegistrationBuilder, &run);
    /* Left running when the process leaves, never joined. */
    for (int b = 0; b < REG_BUILDERS; ++b)
        pthread_detach(builders[b]);
    pthread_t taker;
    CHECK(pthread_create(&taker, NULL, RegistrationReleaser, &run) == 0, "releaser");
    pthread_detach(taker);
    while (atomic_load(&run.handed) < REG_EXIT_AFTER)
        usleep(1000);
    const int status = failures == 0 ? 0 : 1;
    /* What the library answers the threads once the process leaves is not
     * judged: only that it leaves. */
    if (freopen("/dev/null", "w", stderr) == NULL)
        return 1;
    return status;
}

/* The children first, before this process opens the platform; then the run
 * in this process. Each child must leave with status 0 within a guard, with
 * freed memory filled so that a read of it goes astray. */
static int Registrations(void)
{
    fflush(NULL);
    pid_t children[REG_EXIT_CHILDREN];
    for (int c = 0; c < REG_EXIT_CHILDREN; ++c)
    {
        children[c] = fork();
        if (children[c] == 0)
        {
            setenv("MALLOC_PERTURB_", "165", 1);
            /* exit, not _exit: the library's teardown is what runs here. */
            exit(RegistrationExitChild(c));
        }
        CHECK(children[c] > 0, "fork of child %d", c);
    }
    for (int c = 0; c < REG_EXIT_CHILDREN; ++c)
    {
        if (children[c] <= 0)
            continue;
        int status = 0, waited = 0;
        for (int tenth = 0; tenth < 1200 && waited == 0; ++tenth)
        {
            waited = waitpid(children[c], &status, WNOHANG);
            if (waited == 0)
                usleep(100000);
        }
        if (waited == 0)
        {
            CHECK(0, "child %d (%s) still runs after 120 s", c,
                  c % 2 ? "leaving amid builds" : "leaving holding its programs");
            kill(children[c], SIGKILL);
            waitpid(children[c], &status, 0);
            continue;
        }
        CHECK(WIFEXITED(status) && WEXITSTATUS(status) == 0, "child %d (%s): status %#x", c,
              c % 2 ? "leaving amid builds" : "leaving holding its programs", status);
    }

    cl_uint count = 0;
    CHECK_CALL(clGetPlatformIDs(1, &platform, &count));
    if (count == 0 || clGetDeviceIDs(platform, CL_DEVICE_TYPE_CPU, 1, &device, NULL) != CL_SUCCESS)
        return 1;
    cl_int error = CL_INVALID_VALUE;
    context = clCreateContext(NULL, 1, &device, NULL, NULL, &error);
    CHECK(context != NULL, "context: %d", error);
    if (context == NULL)
        return 1;
    struct Registrations run;
    RegistrationRun(&run, RoundsOr(REG_ROUNDS), REG_RELEASERS);
    CHECK(atomic_load(&run.handed) == REG_BUILDERS * run.rounds, "%d of %d programs built",
          atomic_load(&run.handed), REG_BUILDERS * run.rounds);
    CHECK_CALL(clReleaseCommandQueue(run.queue));
    CHECK_CALL(clReleaseContext(context));
    if (failures == 0)
        printf("all checks passed\n");
    return failures == 0 ? 0 : 1;
}

/* Waiters ---------------------------------------------------------------- */

enum
{
    WAITER_THREADS = 24,
    WAITER_ROUNDS = 24,
    WAITER_ITEMS = 64,
    /* The slots of the counts buffer: each thread's launches on its own
     * queue, and its gated launches on the shared out-of-order queue. */
    OWN_SLOT = 0,
    GATED_SLOT = WAITER_THREADS,
    WAITER_SLOTS = 2 * WAITER_THREADS,
    /* Seconds without any thread moving on before the watchdog ends the
     * process. */
    WAITER_STALL_SECONDS = 60
};

static const char* kWaiterSource =
    "kernel void add(global int* counts, int slot) { atomic_inc(&counts[slot]); }\n"
    "kernel void spawn(global int* counts, int slot) {\n"
    "  enqueue_kernel(get_default_queue(), CLK_ENQUEUE_FLAGS_WAIT_KERNEL, ndrange_1D(64),\n"
    "                 ^{ atomic_inc(&counts[slot]); });\n"
    "}\n"
    "kernel void step(global int* last, global int* wrong, int thread, int step) {\n"
    "  if (last[thread] != step - 1) atomic_inc(wrong);\n"
    "  last[thread] = step;\n"
    "}\n";

struct WaiterRun
{
    cl_context context;
    cl_device_id device;
    cl_program program;
    cl_command_queue sharedInOrder;
    cl_command_queue sharedOutOfOrder;
    /* The default on-device queue; null when the device has none. */
    cl_command_queue onDevice;
    cl_mem counts;
    cl_mem last;
    cl_mem wrong;
    int rounds;
    pthread_barrier_t round;
    /* Each thread's gate and the launch it holds, this round. */
    cl_event gates[WAITER_THREADS];
    cl_event gated[WAITER_THREADS];
    /* Where each thread is, for the watchdog: its round times 16 plus the
     * step in the round. */
    atomic_int where[WAITER_THREADS];
    atomic_int moves;
    atomic_int done;
};

/* Ends the process, naming where every thread was, when no thread of the
 * run moved on for WAITER_STALL_SECONDS: a wait that never returns cannot be
 * joined. */
static void* WaiterWatchdog(void* argument)
{
    struct WaiterRun* run = argument;
    int seen = -1;
    int still = 0;
    while (!atomic_load(&run->done))
    {
        sleep(1);
        const int moves = atomic_load(&run->moves);
        still = moves == seen ? still + 1 : 0;
        seen = moves;
        if (still < WAITER_STALL_SECONDS)
            continue;
        fprintf(stderr, "FAILED waiters: no thread moved on for %d s; round.step of each thread:",
                WAITER_STALL_SECONDS);
        for (int t = 0; t < WAITER_THREADS; ++t)
        {
            const int where = atomic_load(&run->where[t]);
            fprintf(stderr, " %d.%d", where / 16, where % 16);
        }
        fprintf(stderr, "\n");
        abort();
    }
    return NULL;
}

static void WaiterAt(struct WaiterRun* run, int thread, int round, int step)
{
    atomic_store(&run->where[thread], round * 16 + step);
    atomic_fetch_add(&run->moves, 1);
}

/* How the threads wait in `round`: 0 to 3 in turn, and every eighth round
 * 4, in which the gates fail instead. */
static int WaiterRoundKind(int round)
{
    return round % 8 == 6 ? 4 : round % 4;
}

/* The rounds of a run whose gates fail. */
static int FailedWaiterRounds(int rounds)
{
    int failed = 0;
    for (int round = 1; round <= rounds; ++round)
        failed += WaiterRoundKind(round) == 4;
    return failed;
}

/* One application thread of the run. Each round it launches on its own
 * queue (in-order for even threads, out-of-order for odd ones) and on the
 * shared in-order queue, and puts a launch on the shared out-of-order queue
 * behind a user event of its own, with a marker of its own queue behind that
 * launch. Once every thread has done so, the gates open and the threads wait
 * in one of four ways, by round: a chain in which each thread waits for the
 * previous thread's gated launch before it opens its own gate; each opening
 * the next thread's gate and waiting for another's launch and its own
 * marker; a barrier of the shared in-order queue behind the next thread's
 * launch, waited for by a blocking read; a clFinish of the shared
 * out-of-order queue; and every eighth round each fails its gate and waits
 * for another's failed launch. Then each reads its own count back. Every fourth
 * thread's own launch enqueues its work on the device instead, when the
 * device has a queue there. */
static void* WaiterWork(void* argument)
{
    struct NumberedThread* self = argument;
    struct WaiterRun* run = self->run;
    const int t = self->id;
    const int next = (t + 1) % WAITER_THREADS;
    cl_command_queue own =
        NewQueueOf(run->context, t % 2 != 0 ? CL_QUEUE_OUT_OF_ORDER_EXEC_MODE_ENABLE : 0);
    cl_kernel addOwn =
        NewKernel(run->program, t % 4 == 3 && run->onDevice != NULL ? "spawn" : "add");
    cl_kernel addGated = NewKernel(run->program, "add");
    cl_kernel step = NewKernel(run->program, "step");
    const cl_int ownSlot = OWN_SLOT + t, gatedSlot = GATED_SLOT + t;
    CHECK_CALL(clSetKernelArg(addOwn, 0, sizeof(cl_mem), &run->counts));
    CHECK_CALL(clSetKernelArg(addOwn, 1, sizeof(cl_int), &ownSlot));
    CHECK_CALL(clSetKernelArg(addGated, 0, sizeof(cl_mem), &run->counts));
    CHECK_CALL(clSetKernelArg(addGated, 1, sizeof(cl_int), &gatedSlot));
    CHECK_CALL(clSetKernelArg(step, 0, sizeof(cl_mem), &run->last));
    CHECK_CALL(clSetKernelArg(step, 1, sizeof(cl_mem), &run->wrong));
    CHECK_CALL(clSetKernelArg(step, 2, sizeof(cl_int), &t));
    const size_t items = WAITER_ITEMS, one = 1;
    cl_int error = CL_INVALID_VALUE;
    for (int round = 1; round <= run->rounds; ++round)
    {
        WaiterAt(run, t, round, 0);
        cl_event added = NULL, marked = NULL;
        CHECK_CALL(clEnqueueNDRangeKernel(own, addOwn, 1, NULL,
                                          t % 4 == 3 && run->onDevice != NULL ? &one : &items, NULL,
                                          0, NULL, &added));
        const cl_int s = round;
        CHECK_CALL(clSetKernelArg(step, 3, sizeof(cl_int), &s));
        CHECK_CALL(clEnqueueNDRangeKernel(run->sharedInOrder, step, 1, NULL, &one, NULL, 0, NULL,
                                          NULL));
        cl_event gate = clCreateUserEvent(run->context, &error);
        CHECK(gate != NULL, "thread %d round %d: user event: %d", t, round, error);
        cl_event gated = NULL;
        CHECK_CALL(clEnqueueNDRangeKernel(run->sharedOutOfOrder, addGated, 1, NULL, &items, NULL, 1,
                                          &gate, &gated));
        CHECK_CALL(clEnqueueMarkerWithWaitList(own, 1, &gated, &marked));
        run->gates[t] = gate;
        run->gated[t] = gated;
        WaiterAt(run, t, round, 1);
        pthread_barrier_wait(&run->round);
        WaiterAt(run, t, round, 2);

        switch (WaiterRoundKind(round))
        {
        case 4:
        {
            /* Every gate fails: the launches behind them, and the markers
             * behind those, fail without running. */
            CHECK_CALL(clSetUserEventStatus(gate, -1));
            WaiterAt(run, t, round, 3);
            const cl_int waited = clWaitForEvents(1, &run->gated[next]);
            CHECK(waited == CL_EXEC_STATUS_ERROR_FOR_EVENTS_IN_WAIT_LIST,
                  "thread %d round %d: a wait for a launch behind a failed gate answers %d", t, round,
                  waited);
            break;
        }
        case 0:
            if (t > 0)
                CHECK_CALL(clWaitForEvents(1, &run->gated[t - 1]));
            WaiterAt(run, t, round, 3);
            CHECK_CALL(clSetUserEventStatus(gate, CL_COMPLETE));
            break;
        case 1:
        {
            CHECK_CALL(clSetUserEventStatus(run->gates[next], CL_COMPLETE));
            WaiterAt(run, t, round, 3);
            const cl_event both[2] = {run->gated[(t + 2) % WAITER_THREADS], marked};
            CHECK_CALL(clWaitForEvents(2, both));
            break;
        }
        case 2:
        {
            CHECK_CALL(clEnqueueBarrierWithWaitList(run->sharedInOrder, 1, &run->gated[next], NULL));
            CHECK_CALL(clSetUserEventStatus(gate, CL_COMPLETE));
            WaiterAt(run, t, round, 3);
            cl_int wrong = -1;
            CHECK_CALL(clEnqueueReadBuffer(run->sharedInOrder, run->wrong, CL_TRUE, 0,
                                           sizeof(wrong), &wrong, 0, NULL, NULL));
            CHECK(wrong == 0, "thread %d round %d: %d launches out of their thread's order", t,
                  round, wrong);
            break;
        }
        default:
            CHECK_CALL(clSetUserEventStatus(gate, CL_COMPLETE));
            WaiterAt(run, t, round, 3);
            CHECK_CALL(clFinish(run->sharedOutOfOrder));
            break;
        }
        WaiterAt(run, t, round, 4);

        /* The own count, behind the own launch: an out-of-order queue's read
         * waits only for what it names. */
        cl_int count = -1;
        if (round % 3 == 0)
            CHECK_CALL(clFinish(own));
        CHECK_CALL(clEnqueueReadBuffer(own, run->counts, CL_TRUE, ownSlot * sizeof(cl_int),
                                       sizeof(count), &count, 1, &added, NULL));
        CHECK(count == round * WAITER_ITEMS, "thread %d round %d: own count %d, not %d", t, round,
              count, round * WAITER_ITEMS);
        WaiterAt(run, t, round, 5);
        /* Every thread is done with this round's events before any goes. */
        pthread_barrier_wait(&run->round);
        const cl_int markerWait = clWaitForEvents(1, &marked);
        CHECK(markerWait == (WaiterRoundKind(round) == 4 ? CL_EXEC_STATUS_ERROR_FOR_EVENTS_IN_WAIT_LIST
                                                         : CL_SUCCESS),
              "thread %d round %d: the wait for its marker answers %d", t, round, markerWait);
        CHECK_CALL(clReleaseEvent(added));
        CHECK_CALL(clReleaseEvent(marked));
        CHECK_CALL(clReleaseEvent(gated));
        CHECK_CALL(clReleaseEvent(gate));
    }
    WaiterAt(run, t, run->rounds + 1, 0);
    CHECK_CALL(clFinish(own));
    CHECK_CALL(clReleaseKernel(addOwn));
    CHECK_CALL(clReleaseKernel(addGated));
    CHECK_CALL(clReleaseKernel(step));
    CHECK_CALL(clReleaseCommandQueue(own));
    return NULL;
}

/* WAITER_THREADS application threads on one device of one core. */
static void WaitersOn(cl_device_id on, const char* name)
{
    struct WaiterRun run;
    memset(&run, 0, sizeof(run));
    run.device = on;
    run.rounds = RoundsOr(WAITER_ROUNDS);
    cl_int error = CL_INVALID_VALUE;
    run.context = clCreateContext(NULL, 1, &on, NULL, NULL, &error);
    CHECK(run.context != NULL, "%s: context: %d", name, error);
    if (run.context == NULL)
        return;
    /* The queues and kernels below are the run's device's. */
    const cl_device_id saved = device;
    device = on;
    run.program = BuildFromSource(run.context, on, kWaiterSource, "-cl-std=CL2.0");
    run.sharedInOrder = NewQueueOf(run.context, 0);
    cl_device_device_enqueue_capabilities enqueue = 0;
    CHECK_CALL(clGetDeviceInfo(on, CL_DEVICE_DEVICE_ENQUEUE_CAPABILITIES, sizeof(enqueue), &enqueue,
                               NULL));
    if ((enqueue & CL_DEVICE_QUEUE_SUPPORTED) != 0)
        run.onDevice = NewQueueOf(run.context, CL_QUEUE_ON_DEVICE | CL_QUEUE_ON_DEVICE_DEFAULT |
                                                   CL_QUEUE_OUT_OF_ORDER_EXEC_MODE_ENABLE);
    run.sharedOutOfOrder = NewQueueOf(run.context, CL_QUEUE_OUT_OF_ORDER_EXEC_MODE_ENABLE);
    cl_int zeros[WAITER_SLOTS] = {0};
    run.counts = clCreateBuffer(run.context, CL_MEM_READ_WRITE | CL_MEM_COPY_HOST_PTR,
                                sizeof(zeros), zeros, &error);
    run.last = clCreateBuffer(run.context, CL_MEM_READ_WRITE | CL_MEM_COPY_HOST_PTR,
                              WAITER_THREADS * sizeof(cl_int), zeros, &error);
    run.wrong = clCreateBuffer(run.context, CL_MEM_READ_WRITE | CL_MEM_COPY_HOST_PTR,
                               sizeof(cl_int), zeros, &error);
    if (run.program != NULL && run.sharedInOrder != NULL && run.sharedOutOfOrder != NULL &&
        run.counts != NULL && run.last != NULL && run.wrong != NULL)
    {
        pthread_barrier_init(&run.round, NULL, WAITER_THREADS);
        pthread_t watchdog;
        CHECK(pthread_create(&watchdog, NULL, WaiterWatchdog, &run) == 0, "watchdog");
        pthread_t threads[WAITER_THREADS];
        struct NumberedThread selves[WAITER_THREADS];
        StartNumberedThreads(threads, selves, WAITER_THREADS, WaiterWork, &run);
        for (int t = 0; t < WAITER_THREADS; ++t)
            pthread_join(threads[t], NULL);
        CHECK_CALL(clFinish(run.sharedOutOfOrder));
        CHECK_CALL(clFinish(run.sharedInOrder));
        atomic_store(&run.done, 1);
        pthread_join(watchdog, NULL);
        pthread_barrier_destroy(&run.round);

        cl_int counts[WAITER_SLOTS], last[WAITER_THREADS], wrong = -1;
        CHECK_CALL(clEnqueueReadBuffer(run.sharedInOrder, run.counts, CL_TRUE, 0, sizeof(counts),
                                       counts, 0, NULL, NULL));
        CHECK_CALL(clEnqueueReadBuffer(run.sharedInOrder, run.last, CL_TRUE, 0, sizeof(last), last,
                                       0, NULL, NULL));
        CHECK_CALL(clEnqueueReadBuffer(run.sharedInOrder, run.wrong, CL_TRUE, 0, sizeof(wrong),
                                       &wrong, 0, NULL, NULL));
        const int all = run.rounds * WAITER_ITEMS;
        const int gatedRan = (run.rounds - FailedWaiterRounds(run.rounds)) * WAITER_ITEMS;
        for (int t = 0; t < WAITER_THREADS; ++t)
        {
            CHECK(counts[OWN_SLOT + t] == all, "%s: thread %d: own count %d, not %d", name, t,
                  counts[OWN_SLOT + t], all);
            CHECK(counts[GATED_SLOT + t] == gatedRan, "%s: thread %d: gated count %d, not %d", name,
                  t, counts[GATED_SLOT + t], gatedRan);
            CHECK(last[t] == run.rounds, "%s: thread %d: last step %d, not %d", name, t, last[t],
                  run.rounds);
        }
        CHECK(wrong == 0, "%s: %d launches out of their thread's order", name, wrong);
    }
    else
        CHECK(0, "%s: set-up (%d)", name, error);
    if (run.counts != NULL)
        clReleaseMemObject(run.counts);
    if (run.last != NULL)
        clReleaseMemObject(run.last);
    if (run.wrong != NULL)
        clReleaseMemObject(run.wrong);
    if (run.sharedInOrder != NULL)
        clReleaseCommandQueue(run.sharedInOrder);
    if (run.sharedOutOfOrder != NULL)
        clReleaseCommandQueue(run.sharedOutOfOrder);
    if (run.onDevice != NULL)
        clReleaseCommandQueue(run.onDevice);
    if (run.program != NULL)
        clReleaseProgram(run.program);
    clReleaseContext(run.context);
    device = saved;
}

/* The run on the device when it has one compute unit (a process of one
 * worker), else on the first and the last sub-device of one compute unit
 * each: the first lets application threads join its arena, the others do
 * not. */
static void Waiters(void)
{
    cl_uint units = 0;
    CHECK_CALL(clGetDeviceInfo(device, CL_DEVICE_MAX_COMPUTE_UNITS, sizeof(units), &units, NULL));
    if (units <= 1)
    {
        WaitersOn(device, "the device");
        return;
    }
    const cl_device_partition_property equally[] = {CL_DEVICE_PARTITION_EQUALLY, 1, 0};
    cl_device_id subs[64];
    cl_uint count = 0;
    CHECK_CALL(clCreateSubDevices(device, equally, 64, subs, &count));
    CHECK(count >= 2 && count <= 64, "%u sub-devices of one unit", count);
    if (count < 2 || count > 64)
        return;
    WaitersOn(subs[0], "the first sub-device");
    WaitersOn(subs[count - 1], "the last sub-device");
    for (cl_uint i = 0; i < count; ++i)
        CHECK_CALL(clReleaseDevice(subs[i]));
}

int main(int argc, char** argv)
{
    if (argc != 2)
    {
        fprintf(
            stderr,
            "usage: %s threads|chain|events|release|exits|binaries|builds|replays|sizes|atomics|"
            "shared|waiters|registrations\n",
            argv[0]);
        return 2;
    }
    /* Before the platform opens: the children open their own. */
    if (strcmp(argv[1], "exits") == 0)
        return Exits();
    if (strcmp(argv[1], "registrations") == 0)
        return Registrations();
    cl_uint count = 0;
    CHECK_CALL(clGetPlatformIDs(1, &platform, &count));
    CHECK(count >= 1, "no platform");
    if (count == 0)
        return 1;
    CHECK_CALL(clGetDeviceIDs(platform, CL_DEVICE_TYPE_CPU, 1, &device, NULL));
    cl_int error = CL_INVALID_VALUE;
    context = clCreateContext(NULL, 1, &device, NULL, NULL, &error);
    CHECK(context != NULL, "context: %d", error);
    if (context == NULL)
        return 1;
    const char* mode = argv[1];
    if (strcmp(mode, "threads") == 0)
        Threads();
    else if (strcmp(mode, "chain") == 0)
        Chain();
    else if (strcmp(mode, "events") == 0)
        Events();
    else if (strcmp(mode, "release") == 0)
        Release();
    else if (strcmp(mode, "binaries") == 0)
        Binaries();
    else if (strcmp(mode, "builds") == 0)
        Builds();
    else if (strcmp(mode, "replays") == 0)
        Replays();
    else if (strcmp(mode, "sizes") == 0)
        Sizes();
    else if (strcmp(mode, "atomics") == 0)
        Atomics();
    else if (strcmp(mode, "shared") == 0)
        Shared();
    else if (strcmp(mode, "waiters") == 0)
        Waiters();
    else
    {
        fprintf(stderr, "unknown mode %s\n", mode);
        return 2;
    }
    CHECK_CALL(clReleaseContext(context));
    if (failures == 0)
        printf("all checks passed\n");
    return failures == 0 ? 0 : 1;
}
