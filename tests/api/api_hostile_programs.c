/* Programs that used to crash, corrupt or stall the application, through the
 * ICD loader alone, over the library's real build road. Each case runs in a
 * child process of this test: it sets the limits it needs, creates and
 * builds one program (from source, SPIR-V or a binary), checks the codes and
 * the build log, and runs the kernels of those that build. A case that
 * crashes or hangs fails that case, not the run. The fixtures folder is
 * argv[1]. Exit status 0 when every case holds. */

#include <CL/cl.h>

#include <poll.h>
#include <pthread.h>
#include <signal.h>
#include <stdint.h>
#include <stdio.h>
#include <stdlib.h>
#include <string.h>
#include <sys/resource.h>
#include <sys/stat.h>
#include <sys/syscall.h>
#include <sys/types.h>
#include <sys/wait.h>
#include <unistd.h>

#include "CChecks.h"

typedef enum
{
    FROM_SOURCE,
    FROM_IL,
    FROM_BINARY
} Kind;

typedef struct Case Case;
struct Case
{
    const char* name;
    Kind kind;
    char* bytes;
    size_t size;
    /* "KEY=VALUE" settings of the child, null-ended. */
    const char* env[4];
    cl_int create;
    cl_int build;
    /* A piece of the build log, or null. */
    const char* log;
    /* Runs the built program; null when the case only builds. */
    void (*run)(cl_context, cl_device_id, cl_command_queue, cl_program);
    /* A hard CPU-time limit the child inherits from its host (a shell's
       ulimit), seconds; 0 for none. */
    rlim_t hardCpuSeconds;
    /* The build options, or null for none. */
    const char* options;
    /* Compiled with clCompileProgram instead of built; `build` is then the
       compile's answer. */
    int compileOnly;
};

static const char* fixtures;

/* --- building the inputs --------------------------------------------------------------------- */

static char* ReadFixture(const char* name, size_t* size)
{
    char path[4096];
    snprintf(path, sizeof(path), "%s/%s", fixtures, name);
    FILE* file = fopen(path, "rb");
    if (file == NULL)
    {
        fprintf(stderr, "cannot read the fixture %s\n", path);
        exit(2);
    }
    fseek(file, 0, SEEK_END);
    long length = ftell(file);
    fseek(file, 0, SEEK_SET);
    char* bytes = malloc((size_t)length + 1);
    if (bytes == NULL || fread(bytes, 1, (size_t)length, file) != (size_t)length)
        exit(2);
    fclose(file);
    bytes[length] = '\0';
    *size = (size_t)length;
    return bytes;
}

/* A text of at most `capacity` bytes, grown as it is written. */
typedef struct
{
    char* text;
    size_t size;
    size_t capacity;
} Text;

static void Append(Text* text, const char* piece)
{
    size_t length = strlen(piece);
    if (text->size + length + 1 > text->capacity)
    {
        text->capacity = 2 * (text->size + length + 1);
        text->text = realloc(text->text, text->capacity);
        if (text->text == NULL)
            exit(2);
    }
    memcpy(text->text + text->size, piece, length + 1);
    text->size += length;
}

static void Source(Case* c, Text* text)
{
    c->kind = FROM_SOURCE;
    c->bytes = text->text;
    c->size = text->size;
}

static void Parentheses(Case* c, int depth)
{
    Text text = {0};
    Append(&text, "kernel void k(global int* o) { o[0] = ");
    for (int i = 0; i < depth; ++i)
        Append(&text, "(");
    Append(&text, "1");
    for (int i = 0; i < depth; ++i)
        Append(&text, ")");
    Append(&text, "; }\n");
    Source(c, &text);
}

static void ChainedIfs(Case* c, int count)
{
    Text text = {0};
    char line[96];
    Append(&text, "kernel void k(global int* o, int x) { int r = 0;\n");
    for (int i = 0; i < count; ++i)
    {
        snprintf(line, sizeof(line), "%sif (x == %d) r = %d;\n", i ? "else " : "", i, i + 1);
        Append(&text, line);
    }
    Append(&text, "o[0] = r; }\n");
    Source(c, &text);
}

/* Forty doublings of a statement: 2^40 copies. */
static void MacroBomb(Case* c)
{
    Text text = {0};
    char line[96];
    Append(&text, "#define D0(x) x x\n");
    for (int i = 1; i <= 40; ++i)
    {
        snprintf(line, sizeof(line), "#define D%d(x) D%d(D%d(x))\n", i, i - 1, i - 1);
        Append(&text, line);
    }
    Append(&text, "kernel void k(global int* o) { int a = 0; D40(a++;) o[0] = a; }\n");
    Source(c, &text);
}

/* `count` constants of C++ for OpenCL, each a constant evaluation of a
   loop of `steps` iterations: work for the front end's processor alone
   (about half a second each), in a few megabytes. */
static void ConstantEvaluations(Case* c, int count, int steps)
{
    Text text = {0};
    char line[128];
    Append(&text, "constexpr ulong spin(ulong n, ulong s) {\n"
                  "  for (ulong i = 0; i < n; ++i) s = s * 6364136223846793005UL + i;\n"
                  "  return s;\n}\n");
    for (int i = 0; i < count; ++i)
    {
        snprintf(line, sizeof(line), "constexpr ulong v%d = spin(%d, %d);\n", i, steps, i);
        Append(&text, line);
    }
    snprintf(line, sizeof(line), "kernel void k(global ulong* o) { o[0] = v0 + v%d; }\n", count - 1);
    Append(&text, line);
    Source(c, &text);
}

static void PrintfArguments(Case* c, int count)
{
    Text text = {0};
    Append(&text, "kernel void k(global int* o) { int a = o[0]; printf(\"");
    for (int i = 0; i < count; ++i)
        Append(&text, "%d ");
    Append(&text, "\\n\"");
    for (int i = 0; i < count; ++i)
        Append(&text, ", a");
    Append(&text, "); }\n");
    Source(c, &text);
}

static void Literal(Case* c, const char* text)
{
    Text copy = {0};
    Append(&copy, text);
    Source(c, &copy);
}

/* SPIR-V edits on a copy of a fixture's words. */
typedef struct
{
    uint32_t* words;
    size_t count;
} Module;

static Module ReadModule(const char* name)
{
    size_t size = 0;
    char* bytes = ReadFixture(name, &size);
    Module module = {(uint32_t*)bytes, size / 4};
    return module;
}

static void Take(Case* c, Module module)
{
    c->kind = FROM_IL;
    c->bytes = (char*)module.words;
    c->size = module.count * 4;
}

/* A copy of `module` with every instruction with `opcode` replaced by
   `replacement` (its words, `length` of them; none deletes it); `module`
   is freed. */
static Module ReplaceInstructions(Module module, uint32_t opcode, const uint32_t* replacement, size_t length)
{
    Module out = {malloc(module.count * 4 * 2 + 16), 5};
    memcpy(out.words, module.words, 5 * 4);
    for (size_t i = 5; i < module.count;)
    {
        size_t count = module.words[i] >> 16;
        if (count == 0)
            break;
        if ((module.words[i] & 0xffff) == opcode)
        {
            memcpy(out.words + out.count, replacement, length * 4);
            out.count += length;
        }
        else
        {
            memcpy(out.words + out.count, module.words + i, count * 4);
            out.count += count;
        }
        i += count;
    }
    free(module.words);
    return out;
}

/* Ends the module before its first function: its entry points stay. */
static Module CutBeforeFunctions(Module module)
{
    for (size_t i = 5; i < module.count;)
    {
        size_t count = module.words[i] >> 16;
        if ((module.words[i] & 0xffff) == 54 || count == 0)
        {
            module.count = i;
            break;
        }
        i += count;
    }
    return module;
}

/* The capability `which` declared as Kernel instead. */
static Module DropCapability(Module module, uint32_t which)
{
    for (size_t i = 5; i < module.count;)
    {
        size_t count = module.words[i] >> 16;
        if (count == 0)
            break;
        if ((module.words[i] & 0xffff) == 17 && count == 2 && module.words[i + 1] == which)
            module.words[i + 1] = 6;
        i += count;
    }
    return module;
}

/* Every "vector_add" of the module (its entry point, its name) with a
   control byte for its underscore. */
static Module ControlByteName(Module module)
{
    char* bytes = (char*)module.words;
    for (size_t i = 0; i + 10 <= module.count * 4; ++i)
        if (memcmp(bytes + i, "vector_add", 10) == 0)
            bytes[i + 6] = '\x02';
    return module;
}

static Module WithBound(Module module, uint32_t bound)
{
    module.words[3] = bound;
    return module;
}

/* --- runs of the programs that build --------------------------------------------------------- */

static cl_kernel Kernel(cl_program program, const char* name)
{
    cl_int error = CL_SUCCESS;
    cl_kernel kernel = clCreateKernel(program, name, &error);
    CHECK(kernel != NULL && error == CL_SUCCESS, "clCreateKernel(%s): %d", name, error);
    return kernel;
}

static void RunAndRead(cl_context context, cl_command_queue queue, cl_kernel kernel, cl_mem* buffers,
                       cl_uint count, size_t global, size_t local)
{
    for (cl_uint i = 0; i < count; ++i)
        CHECK_CALL(clSetKernelArg(kernel, i, sizeof(cl_mem), &buffers[i]));
    (void)context;
    CHECK_CALL(clEnqueueNDRangeKernel(queue, kernel, 1, NULL, &global, local ? &local : NULL, 0, NULL, NULL));
    CHECK_CALL(clFinish(queue));
}

static void RunWritesOne(cl_context context, cl_device_id device, cl_command_queue queue, cl_program program)
{
    (void)device;
    cl_int value = 0, error = CL_SUCCESS;
    cl_mem out = clCreateBuffer(context, CL_MEM_READ_WRITE | CL_MEM_COPY_HOST_PTR, sizeof(value), &value, &error);
    cl_kernel kernel = Kernel(program, "k");
    if (kernel == NULL || out == NULL)
        return;
    RunAndRead(context, queue, kernel, &out, 1, 1, 0);
    CHECK_CALL(clEnqueueReadBuffer(queue, out, CL_TRUE, 0, sizeof(value), &value, 0, NULL, NULL));
    CHECK(value == 1, "the kernel wrote %d, not 1", value);
    clReleaseKernel(kernel);
    clReleaseMemObject(out);
}

static void RunChain(cl_context context, cl_device_id device, cl_command_queue queue, cl_program program)
{
    (void)device;
    cl_int value = 0, error = CL_SUCCESS, x = 4321;
    cl_mem out = clCreateBuffer(context, CL_MEM_READ_WRITE | CL_MEM_COPY_HOST_PTR, sizeof(value), &value, &error);
    cl_kernel kernel = Kernel(program, "k");
    if (kernel == NULL || out == NULL)
        return;
    CHECK_CALL(clSetKernelArg(kernel, 1, sizeof(x), &x));
    RunAndRead(context, queue, kernel, &out, 1, 1, 0);
    CHECK_CALL(clEnqueueReadBuffer(queue, out, CL_TRUE, 0, sizeof(value), &value, 0, NULL, NULL));
    CHECK(value == x + 1, "the chain gave %d, not %d", value, x + 1);
    clReleaseKernel(kernel);
    clReleaseMemObject(out);
}

/* The SPIR 1.2 kernels without "opencl.ocl.version": a swizzle and a
   local-size query. */
static void RunSpirWithoutVersion(cl_context context, cl_device_id device, cl_command_queue queue,
                                  cl_program program)
{
    (void)device;
    enum
    {
        N = 8
    };
    cl_float in[4 * N], out[4 * N];
    cl_uint sizes[N];
    for (int i = 0; i < 4 * N; ++i)
        in[i] = (cl_float)i;
    cl_int error = CL_SUCCESS;
    cl_mem buffers[2] = {
        clCreateBuffer(context, CL_MEM_READ_ONLY | CL_MEM_COPY_HOST_PTR, sizeof(in), in, &error),
        clCreateBuffer(context, CL_MEM_WRITE_ONLY, sizeof(out), NULL, &error)};
    cl_mem sizeBuffer = clCreateBuffer(context, CL_MEM_WRITE_ONLY, sizeof(sizes), NULL, &error);
    cl_kernel swizzle = Kernel(program, "swizzle");
    cl_kernel local = Kernel(program, "sizes");
    if (swizzle == NULL || local == NULL)
        return;
    RunAndRead(context, queue, swizzle, buffers, 2, N, 2);
    CHECK_CALL(clEnqueueReadBuffer(queue, buffers[1], CL_TRUE, 0, sizeof(out), out, 0, NULL, NULL));
    for (int i = 0; i < N; ++i)
        for (int j = 0; j < 4; ++j)
            CHECK(out[4 * i + j] == in[4 * i + 3 - j], "swizzle: lane %d of %d is %g", j, i, out[4 * i + j]);
    RunAndRead(context, queue, local, &sizeBuffer, 1, N, 4);
    CHECK_CALL(clEnqueueReadBuffer(queue, sizeBuffer, CL_TRUE, 0, sizeof(sizes), sizes, 0, NULL, NULL));
    for (int i = 0; i < N; ++i)
        CHECK(sizes[i] == 4, "get_local_size(0) in item %d is %u", i, sizes[i]);
    clReleaseKernel(swizzle);
    clReleaseKernel(local);
    clReleaseMemObject(buffers[0]);
    clReleaseMemObject(buffers[1]);
    clReleaseMemObject(sizeBuffer);
}

static void RunControlByteName(cl_context context, cl_device_id device, cl_command_queue queue,
                               cl_program program)
{
    (void)device;
    enum
    {
        N = 16
    };
    cl_float a[N], b[N], c[N];
    for (int i = 0; i < N; ++i)
        a[i] = (cl_float)i, b[i] = (cl_float)(2 * i), c[i] = -1.0f;
    cl_int error = CL_SUCCESS;
    cl_mem buffers[3] = {clCreateBuffer(context, CL_MEM_READ_ONLY | CL_MEM_COPY_HOST_PTR, sizeof(a), a, &error),
                         clCreateBuffer(context, CL_MEM_READ_ONLY | CL_MEM_COPY_HOST_PTR, sizeof(b), b, &error),
                         clCreateBuffer(context, CL_MEM_WRITE_ONLY, sizeof(c), NULL, &error)};
    cl_kernel kernel = Kernel(program, "vector\x02" "add");
    if (kernel == NULL)
        return;
    RunAndRead(context, queue, kernel, buffers, 3, N, 4);
    CHECK_CALL(clEnqueueReadBuffer(queue, buffers[2], CL_TRUE, 0, sizeof(c), c, 0, NULL, NULL));
    for (int i = 0; i < N; ++i)
        CHECK(c[i] == a[i] + b[i], "item %d: %g", i, c[i]);
    clReleaseKernel(kernel);
    for (int i = 0; i < 3; ++i)
        clReleaseMemObject(buffers[i]);
}

static void RunUndefDouble(cl_context context, cl_device_id device, cl_command_queue queue, cl_program program)
{
    cl_double values[16] = {0};
    cl_int error = CL_SUCCESS;
    cl_mem out = clCreateBuffer(context, CL_MEM_READ_WRITE, sizeof(values), NULL, &error);
    cl_kernel kernel = Kernel(program, "undef_double_simple");
    (void)device;
    if (kernel == NULL || out == NULL)
        return;
    RunAndRead(context, queue, kernel, &out, 1, 16, 4);
    CHECK_CALL(clEnqueueReadBuffer(queue, out, CL_TRUE, 0, sizeof(values), values, 0, NULL, NULL));
    clReleaseKernel(kernel);
    clReleaseMemObject(out);
}

/* --- one case in a child --------------------------------------------------------------------- */

/* Creates and builds the case's program in `context`, checks what the
   case expects, and runs the program when it built. */
static void CheckCase(cl_context context, cl_device_id device, cl_command_queue queue, const Case* c)
{
    cl_int error = CL_SUCCESS;
    cl_program program = NULL;
    cl_int status = CL_SUCCESS;
    switch (c->kind)
    {
    case FROM_SOURCE:
    {
        const char* text = c->bytes;
        program = clCreateProgramWithSource(context, 1, &text, &c->size, &error);
        break;
    }
    case FROM_IL:
        program = clCreateProgramWithIL(context, c->bytes, c->size, &error);
        break;
    case FROM_BINARY:
    {
        const unsigned char* binary = (const unsigned char*)c->bytes;
        program = clCreateProgramWithBinary(context, 1, &device, &c->size, &binary, &status, &error);
        break;
    }
    }
    CHECK(error == c->create, "%s: creation answered %d, not %d", c->name, error, c->create);
    if (c->kind == FROM_BINARY)
        CHECK(status == c->create, "%s: the binary's status is %d, not %d", c->name, status, c->create);
    if (program == NULL)
        return;

    const char* options = c->options ? c->options : "";
    error = c->compileOnly ? clCompileProgram(program, 1, &device, options, 0, NULL, NULL, NULL, NULL)
                           : clBuildProgram(program, 1, &device, options, NULL, NULL);
    size_t length = 0;
    clGetProgramBuildInfo(program, device, CL_PROGRAM_BUILD_LOG, 0, NULL, &length);
    char* log = calloc(1, length + 1);
    clGetProgramBuildInfo(program, device, CL_PROGRAM_BUILD_LOG, length, log, NULL);
    CHECK(error == c->build, "%s: %s answered %d, not %d; log:\n%s", c->name,
          c->compileOnly ? "clCompileProgram" : "clBuildProgram", error, c->build, log);
    if (c->log)
        CHECK(strstr(log, c->log) != NULL, "%s: the build log lacks \"%s\":\n%s", c->name, c->log, log);
    cl_build_status built = CL_BUILD_NONE;
    clGetProgramBuildInfo(program, device, CL_PROGRAM_BUILD_STATUS, sizeof(built), &built, NULL);
    CHECK((error == CL_SUCCESS) == (built == CL_BUILD_SUCCESS), "%s: build status %d after %d", c->name, built,
          error);
    if (error == CL_SUCCESS && c->run && !c->compileOnly)
        c->run(context, device, queue, program);
    free(log);
    clReleaseProgram(program);
}

static cl_device_id device;

/* The cases eight application threads build at once, each in a context of
   its own, twice over. */
static const Case* threadCases[3];

static void* BuildInThread(void* argument)
{
    (void)argument;
    cl_int error = CL_SUCCESS;
    cl_context context = clCreateContext(NULL, 1, &device, NULL, NULL, &error);
    cl_command_queue queue = clCreateCommandQueueWithProperties(context, device, NULL, &error);
    CHECK(context != NULL && queue != NULL, "a thread's context: %d", error);
    for (int round = 0; round < 2 && context && queue; ++round)
        for (int i = 0; i < 3; ++i)
            CheckCase(context, device, queue, threadCases[i]);
    clReleaseCommandQueue(queue);
    clReleaseContext(context);
    return NULL;
}

static void ManyThreadsAtOnce(cl_context context, cl_device_id unused, cl_command_queue queue, cl_program program)
{
    (void)context, (void)unused, (void)queue, (void)program;
    pthread_t threads[8];
    for (int i = 0; i < 8; ++i)
        CHECK(pthread_create(&threads[i], NULL, BuildInThread, NULL) == 0, "pthread_create %d", i);
    for (int i = 0; i < 8; ++i)
        pthread_join(threads[i], NULL);
}

static int RunCase(const Case* c)
{
    for (int i = 0; i < 4 && c->env[i]; ++i)
        putenv((char*)c->env[i]);
    const struct rlimit hard = {c->hardCpuSeconds, c->hardCpuSeconds};
    if (c->hardCpuSeconds != 0 && setrlimit(RLIMIT_CPU, &hard) != 0)
        return 1;
    cl_platform_id platform = NULL;
    cl_uint count = 0;
    if (clGetPlatformIDs(1, &platform, &count) != CL_SUCCESS || count == 0 ||
        clGetDeviceIDs(platform, CL_DEVICE_TYPE_CPU, 1, &device, NULL) != CL_SUCCESS)
    {
        fprintf(stderr, "no platform or CPU device through the loader\n");
        return 1;
    }
    cl_int error = CL_SUCCESS;
    cl_context context = clCreateContext(NULL, 1, &device, NULL, NULL, &error);
    cl_command_queue queue = clCreateCommandQueueWithProperties(context, device, NULL, &error);
    if (context == NULL || queue == NULL)
        return 1;
    CheckCase(context, device, queue, c);
    clReleaseCommandQueue(queue);
    clReleaseContext(context);
    return failures == 0 ? 0 : 1;
}

/* Starts the case in a child process. */
static pid_t Start(const Case* c)
{
    fflush(NULL);
    pid_t child = fork();
    if (child == 0)
        _exit(RunCase(c));
    return child;
}

/* Waits for the case's child, at most `guard` seconds from now; 0 when it
   ended well. */
static int Finish(pid_t child, const Case* c, int guard)
{
    if (child < 0)
        return 1;
    int pidfd = (int)syscall(SYS_pidfd_open, child, 0);
    if (pidfd >= 0)
    {
        struct pollfd entry = {pidfd, POLLIN, 0};
        if (poll(&entry, 1, guard * 1000) != 1)
        {
            fprintf(stderr, "FAILED %s: still running after %d s\n", c->name, guard);
            kill(child, SIGKILL);
        }
        close(pidfd);
    }
    int status = 0;
    if (waitpid(child, &status, 0) != child)
        return 1;
    if (WIFSIGNALED(status))
    {
        fprintf(stderr, "FAILED %s: the application died with signal %d\n", c->name, WTERMSIG(status));
        return 1;
    }
    if (WEXITSTATUS(status) != 0)
        fprintf(stderr, "FAILED %s\n", c->name);
    return WEXITSTATUS(status);
}

int main(int argc, char** argv)
{
    if (argc != 2)
    {
        fprintf(stderr, "usage: api_hostile_programs <fixtures folder>\n");
        return 2;
    }
    fixtures = argv[1];
    char folder[] = "/tmp/zemyx-hostile-XXXXXX";
    if (mkdtemp(folder) == NULL)
        return 2;
    char fifo[64], fifoSource[160];
    snprintf(fifo, sizeof(fifo), "%s/header.fifo", folder);
    if (mkfifo(fifo, 0600) != 0)
        return 2;
    snprintf(fifoSource, sizeof(fifoSource), "#include \"%s\"\nkernel void k(global int* o) { o[0] = 1; }\n", fifo);

    const uint32_t noReturn[1] = {0};
    const uint32_t longNop[2] = {2u << 16, 0};
    const cl_int F = CL_BUILD_PROGRAM_FAILURE;
    static const char* const tightCpu[] = {"CL_CONFIG_BUILD_CPU_TIME=5", NULL};
    static const char* const tightCompile[] = {"CL_CONFIG_BUILD_CPU_TIME=3", "CL_CONFIG_BUILD_MEMORY=1G", NULL};
    static const char* const tightFrontEnd[] = {"CL_CONFIG_BUILD_CPU_TIME=4", NULL};

    Case cases[32];
    int n = 0;
#define CASE(label) (memset(&cases[n], 0, sizeof(Case)), cases[n].name = (label), &cases[n++])
    Case* c;

    /* Every module from outside is verified before any pass runs. */
    c = CASE("SPIR-V without its OpReturn");
    Take(c, ReplaceInstructions(ReadModule("vector_add.spv"), 253, noReturn, 0));
    c->build = F, c->log = "does not have terminator";
    threadCases[1] = c;
    c = CASE("SPIR-V with a long OpNop for its OpReturn");
    Take(c, ReplaceInstructions(ReadModule("vector_add.spv"), 253, longNop, 2));
    c->build = F, c->log = "does not have terminator";

    /* Names of any bytes build or are refused cleanly. */
    c = CASE("a kernel named byte 1");
    Take(c, ReadModule("kernel_byte_one.spv"));
    c->build = F, c->log = "which is no symbol name";
    c = CASE("a kernel named with a control byte");
    Take(c, ControlByteName(ReadModule("vector_add.spv")));
    c->run = RunControlByteName;
    c = CASE("an undefined double");
    Take(c, ReadModule("undef_double.spv"));
    c->run = RunUndefDouble;

    /* Deep sources do not overflow the application's stack. */
    c = CASE("2000 nested parentheses");
    Parentheses(c, 2000);
    c->run = RunWritesOne;
    threadCases[0] = c;
    c = CASE("10000 chained ifs");
    ChainedIfs(c, 10000);
    c->run = RunChain;
    c = CASE("3000 nested parentheses");
    Parentheses(c, 3000);
    c->build = F, c->log = "bracket nesting level exceeded maximum of 2048";

    /* Builds are bounded. */
    c = CASE("a macro of 2^40 copies");
    MacroBomb(c);
    memcpy(c->env, tightCompile, sizeof(tightCompile));
    c->build = F, c->log = "the OpenCL C front end exceeded its";
    c = CASE("unroll 100000000");
    Literal(c, "kernel void k(global int* o, int n) { int s = 0;\n#pragma unroll 100000000\n"
               "for (int i = 0; i < n; ++i) s += o[i] * i;\no[0] = s; }\n");
    c->build = F, c->log = "asks to be unrolled 100000000 times, more than the limit of 4096";
    c = CASE("an 8388608-bit integer without its capability");
    Take(c, DropCapability(ReadModule("huge_integer.spv"), 5844));
    c->build = F, c->log = "declares a 8388608-bit integer, which needs the ArbitraryPrecisionIntegersINTEL";
    c = CASE("an 8388608-bit integer with its capability");
    Take(c, ReadModule("huge_integer.spv"));
    memcpy(c->env, tightCpu, sizeof(tightCpu));
    c->build = F, c->log = "the device build exceeded its CPU-time limit of 5 s (CL_CONFIG_BUILD_CPU_TIME)";
    /* A build stopped at a limit the host set below the configured one
       judged nothing and fails as a build, saying so: both limits are
       named. */
    c = CASE("an 8388608-bit integer under a lower hard CPU limit");
    Take(c, ReadModule("huge_integer.spv"));
    memcpy(c->env, tightCpu, sizeof(tightCpu));
    c->hardCpuSeconds = 3;
    c->build = F, c->log = "the device build was stopped at a CPU-time limit of 3 s that the host set, below its "
                           "own of 5 s (CL_CONFIG_BUILD_CPU_TIME): the input was not judged";
    /* The same for the front end, compiled and built: constant evaluations
       of about 30 s in all, which stay far below the memory limit. */
    const char* frontEndStopped = "the OpenCL C front end was stopped at a CPU-time limit of 2 s that the host "
                                  "set, below its own of 4 s (CL_CONFIG_BUILD_CPU_TIME): the input was not judged";
    c = CASE("constant evaluations of 30 s, compiled");
    ConstantEvaluations(c, 64, 400000);
    c->options = "-cl-std=CLC++", c->compileOnly = 1;
    memcpy(c->env, tightFrontEnd, sizeof(tightFrontEnd));
    c->build = CL_COMPILE_PROGRAM_FAILURE, c->log = "the OpenCL C front end exceeded its CPU-time limit of 4 s "
                                                    "(CL_CONFIG_BUILD_CPU_TIME)";
    c = CASE("constant evaluations of 30 s under a lower hard CPU limit, compiled");
    ConstantEvaluations(c, 64, 400000);
    c->options = "-cl-std=CLC++", c->compileOnly = 1;
    memcpy(c->env, tightFrontEnd, sizeof(tightFrontEnd));
    c->hardCpuSeconds = 2;
    c->build = CL_COMPILE_PROGRAM_FAILURE, c->log = frontEndStopped;
    c = CASE("constant evaluations of 30 s under a lower hard CPU limit, built");
    ConstantEvaluations(c, 64, 400000);
    c->options = "-cl-std=CLC++";
    memcpy(c->env, tightFrontEnd, sizeof(tightFrontEnd));
    c->hardCpuSeconds = 2;
    c->build = F, c->log = frontEndStopped;
    c = CASE("a vector of 1048576 components without its capability");
    Take(c, DropCapability(ReadModule("huge_vector.spv"), 5619));
    c->build = F, c->log = "declares a vector of 1048576 components, which needs the VectorAnyINTEL";
    c = CASE("a vector of 1048576 components in OpenCL C");
    Literal(c, "typedef int v __attribute__((ext_vector_type(1048576)));\n"
               "kernel void k(global v* o) { o[0] = o[0] * o[1]; }\n");
    c->build = F, c->log = "a vector of 1048576 components, more than the 16 OpenCL C allows";
    c = CASE("printf with 10000 arguments");
    PrintfArguments(c, 10000);
    memcpy(c->env, tightCpu, sizeof(tightCpu));
    c->build = F, c->log = "exceeded its CPU-time limit of 5 s (CL_CONFIG_BUILD_CPU_TIME)";
    c = CASE("an include of a FIFO");
    Literal(c, fifoSource);
    c->build = F, c->log = "header.fifo";

    /* SPIR 1.2 kernels are kernels whatever metadata they lack. */
    c = CASE("SPIR 1.2 without opencl.ocl.version");
    c->kind = FROM_BINARY;
    c->bytes = ReadFixture("spir12_no_version.bc", &c->size);
    c->run = RunSpirWithoutVersion;

    /* Failures are not reported as success. */
    c = CASE("an entry point without a function");
    Take(c, CutBeforeFunctions(ReadModule("vector_add.spv")));
    c->build = F, c->log = "Kernel \"vector_add\" has no function body";
    c = CASE("an id bound of 0");
    Take(c, WithBound(ReadModule("vector_add.spv"), 0));
    c->build = F, c->log = "The id bound of the module (0)";
    c = CASE("an id bound of 0xffffffff");
    Take(c, WithBound(ReadModule("vector_add.spv"), 0xffffffffu));
    c->build = F, c->log = "The id bound of the module (4294967295)";
    /* A span of the second quarter flipped: the header and its triple read,
       the module does not. (The fixture's bytes hold the build's path, so a
       single flipped byte at a fixed place can land in a string and leave
       the module readable.) */
    c = CASE("bitcode the gate refuses");
    c->kind = FROM_BINARY;
    c->bytes = ReadFixture("spir12_no_version.bc", &c->size);
    for (size_t i = c->size / 4; i < c->size / 2; ++i)
        c->bytes[i] ^= (char)0xff;
    c->create = CL_INVALID_BINARY;

    /* Device limits hold. */
    c = CASE("a gibibyte of constant data");
    Literal(c, "__constant int c[1 << 28] = {1};\n"
               "kernel void k(global int* o) { o[get_global_id(0)] = c[get_global_id(0)]; }\n");
    c->build = F, c->log = "the program's constant data takes 1073741824 bytes, more than "
                           "CL_DEVICE_MAX_CONSTANT_BUFFER_SIZE (131072 bytes)";
    threadCases[2] = c;

    /* Many application threads at once: a good build, a module without a
       terminator and oversized constant data in each. */
    c = CASE("eight threads at once");
    Literal(c, "kernel void k(global int* o) { o[0] = 1; }\n");
    c->run = ManyThreadsAtOnce;

    /* Four cases at a time, each in its own process. */
    int failed = 0;
    for (int first = 0; first < n; first += 4)
    {
        pid_t children[4];
        const int batch = n - first < 4 ? n - first : 4;
        for (int i = 0; i < batch; ++i)
            children[i] = Start(&cases[first + i]);
        for (int i = 0; i < batch; ++i)
            failed += Finish(children[i], &cases[first + i], 600) != 0;
    }
    unlink(fifo);
    rmdir(folder);
    for (int i = 0; i < n; ++i)
        free(cases[i].bytes);
    if (failed == 0)
        printf("hostile programs: PASSED (%d cases)\n", n);
    return failed == 0 ? 0 : 1;
}
