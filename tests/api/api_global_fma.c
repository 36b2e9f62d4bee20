/* Kernels built with -cl-fast-relaxed-math through the ICD loader alone, with
 * the library's real back end: a degree-8 Horner polynomial, a dot product, a
 * 3x3 stencil and a product that feeds two sums match a host reference in
 * double precision within what reassociation and contraction may change. A
 * program with a fast division computes its results too. Run once with the
 * multiply-add rewriting on (the default) and once, in a process of its own,
 * with it off ("-do-x86-global-fma=false"): both must hold.
 *
 * The code generator fuses neither use of the shared product on its own (a
 * multiply, an add and a subtract); the rewriting gives two fused
 * multiply-adds. The first argument says which the assembly dumped for that
 * kernel must show: "fused" or "unfused".
 *
 * A loop accumulating products is checked alike (with the advanced
 * optimisations its multiply-add chain may be split). Random kernels (sums, differences, products, negations and fma calls over
 * loaded values, with shared subexpressions and a second output reading an
 * intermediate) are checked the same way against a host evaluation.
 *
 * Exit status 0 when every check holds, 77 when the requested processor tier
 * cannot run here. */

#define _DEFAULT_SOURCE

#include <CL/cl.h>

#include <dirent.h>
#include <math.h>
#include <stdio.h>
#include <stdlib.h>
#include <string.h>
#include <unistd.h>

#include "CChecks.h"

/* Builds kernels with relaxed math, runs them on one context and queue held in file-scope
   variables, and compares their outputs with double-precision values worked out on the host. Each
   reference carries the summed magnitudes of its terms, from which Close derives the tolerance.
   main points the assembly dump at a temporary directory before the first OpenCL call, and
   CountListing empties that directory after each build, so the counts for the shared product come
   from its own build. Inputs and random kernels draw on the same seed, so the order of the draws
   fixes both. */
static const char* kKernels =
    "kernel void horner(global const float* x, constant float* c, global float* out) {\n"
    "  size_t i = get_global_id(0);\n"
    "  float v = x[i], r = c[8];\n"
    "  for (int k = 7; k >= 0; --k)\n"
    "    r = r * v + c[k];\n"
    "  out[i] = r;\n"
    "}\n"
    "kernel void dot8(global const float* a, constant float* b, global float* out) {\n"
    "  size_t i = get_global_id(0);\n"
    "  float s = 0.0f;\n"
    "  for (int k = 0; k < 8; ++k)\n"
    "    s += a[8 * i + k] * b[k];\n"
    "  out[i] = s;\n"
    "}\n"
    "kernel void stencil(global const float* in, constant float* w, global float* out) {\n"
    "  int x = (int)get_global_id(0), y = (int)get_global_id(1);\n"
    "  int width = (int)get_global_size(0), height = (int)get_global_size(1);\n"
    "  float s = 0.0f;\n"
    "  for (int dy = -1; dy <= 1; ++dy)\n"
    "    for (int dx = -1; dx <= 1; ++dx) {\n"
    "      int xx = clamp(x + dx, 0, width - 1), yy = clamp(y + dy, 0, height - 1);\n"
    "      s += w[(dy + 1) * 3 + dx + 1] * in[yy * width + xx];\n"
    "    }\n"
    "  out[y * width + x] = s;\n"
    "}\n"
    /* A loop-carried chain of multiply-adds (run-time trip count). */
    "kernel void accumulate(global const float* a, constant float* b, global float* out) {\n"
    "  size_t i = get_global_id(0);\n"
    "  float s = 0.0f;\n"
    "  for (int k = 0; k < 40 + (int)(i & 7); ++k)\n"
    "    s += a[(i + (size_t)k) & 65535] * b[k & 7];\n"
    "  out[i] = s;\n"
    "}\n";

/* One product read by two sums. */
static const char* kShared =
    "kernel void shared(global const float* a, global const float* b, global const float* c,\n"
    "                   global const float* d, global float* s, global float* t) {\n"
    "  size_t i = get_global_id(0);\n"
    "  float m = a[i] * b[i];\n"
    "  s[i] = m + c[i];\n"
    "  t[i] = m - d[i];\n"
    "}\n";

/* A fast division keeps the rewriting away from the whole program. */
static const char* kDivision =
    "kernel void with_division(global const float* a, global const float* b,\n"
    "                          global const float* c, global float* out) {\n"
    "  size_t i = get_global_id(0);\n"
    "  out[i] = a[i] * b[i] + c[i] * a[i] + c[i] / (2.0f + b[i]);\n"
    "}\n";

/* The one-dimensional kernels and the 256 x 256 stencil cover the same number of items and share
   buffers of one size. The accumulate kernel has ITEMS - 1 written into its source as the mask
   65535, so ITEMS must stay a power of two and change together with that text. */
enum
{
    ITEMS = 1 << 16,
    WIDTH = 256,
    HEIGHT = ITEMS / WIDTH
};

/* main sets these three before the first call of Build, Buffer or Run, which use them without a
   check. */
static cl_context context;
static cl_device_id device;
static cl_command_queue queue;

/* State of the generator behind both NextValue and Pick. An extra draw anywhere changes all inputs
   and random kernels that come after it. */
static unsigned seed = 12345u;
/* Deterministic values in [-1, 1]. */
static float NextValue(void)
{
    /* Unsigned arithmetic wraps modulo 2^32, as the generator needs. The upper 24 bits divided by
       2^23 give [0, 2), and subtracting 1 gives [-1, 1), so 1 itself does not occur. The results
       are multiples of 2^-23, which a float holds exactly. */
    seed = seed * 1664525u + 1013904223u;
    return (float)((double)(seed >> 8) / (double)(1u << 23) - 1.0);
}

static cl_program Build(const char* source)
{
    /* OpenCL error codes are zero or negative, so 1 stands for a code that the call did not write,
       and the check below would report it. */
    cl_int error = 1;
    cl_program program = clCreateProgramWithSource(context, 1, &source, NULL, &error);
    CHECK(program != NULL && error == CL_SUCCESS, "clCreateProgramWithSource: %d", error);
    if (program == NULL)
        return NULL;
    /* Relaxed math is what permits the compiler to reassociate and contract, so every kernel here
       gets this option. On failure the log is printed, the program released and NULL returned, and
       callers skip the runs that need it. */
    error = clBuildProgram(program, 1, &device, "-cl-fast-relaxed-math", NULL, NULL);
    if (error != CL_SUCCESS)
    {
        char log[4096] = "";
        clGetProgramBuildInfo(program, device, CL_PROGRAM_BUILD_LOG, sizeof(log) - 1, log, NULL);
        CHECK(0, "clBuildProgram: %d\n%s", error, log);
        clReleaseProgram(program);
        return NULL;
    }
    return program;
}

/* The count is in floats, not bytes. Without host data the copy flag must stay out, because OpenCL
   rejects it together with a NULL pointer. The cast only removes const for the API's sake; the
   data is read, not written. The caller releases the buffer. */
static cl_mem Buffer(const float* host, size_t count, cl_mem_flags flags)
{
    cl_int error = 1;
    cl_mem buffer = clCreateBuffer(context, flags | (host ? CL_MEM_COPY_HOST_PTR : 0),
                                   count * sizeof(float), (void*)host, &error);
    CHECK(buffer != NULL && error == CL_SUCCESS, "clCreateBuffer: %d", error);
    return buffer;
}

/* Runs `name` of `program` over `global` (one or two dimensions) with the
 * buffers as arguments in order; the last `outputs` are read back. */
static void Run(cl_program program, const char* name, const size_t* global, cl_uint dims,
                cl_mem* args, cl_uint count, cl_uint outputs, float** results)
{
    cl_int error = 1;
    cl_kernel kernel = clCreateKernel(program, name, &error);
    CHECK(kernel != NULL && error == CL_SUCCESS, "clCreateKernel %s: %d", name, error);
    if (kernel == NULL)
        return;
    for (cl_uint i = 0; i < count; ++i)
        CHECK_CALL(clSetKernelArg(kernel, i, sizeof(cl_mem), &args[i]));
    /* No local size is given, so the runtime picks the grouping; these kernels do not depend on
       it. */
    CHECK_CALL(clEnqueueNDRangeKernel(queue, kernel, dims, NULL, global, NULL, 0, NULL, NULL));
    /* The outputs sit at the end of the argument list. For the shared kernel, with 6 arguments and
       2 outputs, args[4] goes to results[0] and args[5] to results[1]. Each read takes ITEMS
       floats whatever the kernel, so both the buffer and the host array must be that long. The
       reads block, so the results are complete on return. */
    for (cl_uint o = 0; o < outputs; ++o)
        CHECK_CALL(clEnqueueReadBuffer(queue, args[count - outputs + o], CL_TRUE, 0,
                                       ITEMS * sizeof(float), results[o], 0, NULL, NULL));
    clReleaseKernel(kernel);
}

/* Reassociation and contraction change a sum of products by a few rounding
 * errors of the sum of its terms' magnitudes. */
static int Close(float got, double want, double magnitude)
{
    /* The bound scales with the terms, not with the result, because terms that cancel leave a
       small result with errors of the terms' size. The factor 1.1920929e-7 is the float epsilon,
       so a magnitude of 8 allows about 3.05e-5. The tiny constant keeps the bound above zero when
       the terms are all zero. A NaN compares false and so counts as wrong. */
    return fabs((double)got - want) <= 32.0 * 1.1920929e-7 * magnitude + 1e-30;
}

/* Shared by all kernels: after five messages the rest are only counted, so one bad kernel cannot
   flood the output. */
static int wrongShown = 0;
static void Compare(const char* kernel, size_t i, float got, double want, double magnitude)
{
    if (Close(got, want, magnitude))
        return;
    ++failures;
    if (wrongShown++ < 5)
        fprintf(stderr, "FAILED %s item %zu: %.9g, reference %.9g (terms up to %.3g)\n", kernel,
                i, (double)got, want, magnitude);
}

/* Counts, in every ".s" listing of `dir`, the fused multiply-adds and the
 * plain multiplies; every file is removed. */
static int CountListing(const char* dir, int* fmas, int* muls)
{
    /* The number of listings is returned apart from the two counts, so that a build which dumped
       nothing can be told from one whose listing has no such instructions. */
    int listings = 0;
    *fmas = *muls = 0;
    DIR* d = opendir(dir);
    if (d == NULL)
        return 0;
    struct dirent* entry;
    while ((entry = readdir(d)) != NULL)
    {
        /* Passes over the directory's own "." and ".." entries, and over any other name that
           begins with a dot. */
        if (entry->d_name[0] == '.')
            continue;
        char path[4096];
        snprintf(path, sizeof(path), "%s/%s", dir, entry->d_name);
        const size_t length = strlen(entry->d_name);
        if (length > 2 && strcmp(entry->d_name + length - 2, ".s") == 0)
        {
            ++listings;
            FILE* file = fopen(path, "r");
            char line[1024];
            while (file != NULL && fgets(line, sizeof(line), file) != NULL)
            {
                /* Only the start of the mnemonic is compared, after the indentation. That takes in
                   the operand orders and widths alike: vfmadd213ss and vfmadd231ps both count as
                   fused, vmulss and vmulps both as multiplies. Labels and directives fall through. */
                const char* op = line + strspn(line, " \t");
                if (strncmp(op, "vfmadd", 6) == 0 || strncmp(op, "vfmsub", 6) == 0 ||
                    strncmp(op, "vfnmadd", 7) == 0 || strncmp(op, "vfnmsub", 7) == 0)
                    ++*fmas;
                else if (strncmp(op, "vmulp", 5) == 0 || strncmp(op, "vmuls", 5) == 0)
                    ++*muls;
            }
            if (file != NULL)
                fclose(file);
        }
        /* Removes other dumped files as well as listings. The next count then sees new files only,
           and the final rmdir finds the directory empty. */
        unlink(path);
    }
    closedir(d);
    return listings;
}

/* The random kernels read 6 * 4096 = 24576 floats, which must fit in the array that main passes
   in; it holds 8 * 65536. */
enum
{
    RANDOM_KERNELS = 48,
    RANDOM_INPUTS = 6,
    RANDOM_STEPS = 12,
    RANDOM_ITEMS = 4096
};

/* One step of a random kernel: t = op(a, b, c) over earlier values (inputs
 * first, then steps). */
typedef struct
{
    /* Operands are indices into one numbering: 0 to 5 are the inputs and 6 + j is the result of
       step j, so 8 means t2. Operations with two operands leave c unused. */
    int op, a, b, c;
} Step;

/* The position in this table is the op number, and the switch in Evaluate must give the same
   formula for each. Formats with two operands are still passed three; the surplus one is ignored
   by snprintf. */
static const char* const kOps[] = {"%s * %s", "%s + %s", "%s - %s", "-(%s * %s)",
                                   "fma(%s, %s, %s)", "%s * %s + %s", "%s * %s - %s",
                                   "%s - %s * %s"};
enum
{
    /* Must match the number of entries in kOps, since Pick(NUM_OPS) indexes that table directly. */
    NUM_OPS = 8
};

/* RandomSource fills both arrays while it writes the source text, and Evaluate replays them on the
   host, so the source has to be generated first. */
static Step steps[RANDOM_KERNELS][RANDOM_STEPS];
static int sideOutput[RANDOM_KERNELS];

static unsigned Pick(unsigned n)
{
    seed = seed * 1664525u + 1013904223u;
    /* The low bits of such a generator repeat after short periods, so they are dropped before the
       remainder is taken. The result lies in 0 to n - 1, and n must not be zero. */
    return (seed >> 8) % n;
}

/* Turns an index into kernel text: 2 becomes "in[6 * i + 2]" and 7 becomes "t1". Each item owns
   six consecutive floats, the layout that Evaluate reads too. */
static void ValueName(char* out, size_t size, int v)
{
    if (v < RANDOM_INPUTS)
        snprintf(out, size, "in[%d * i + %d]", RANDOM_INPUTS, v);
    else
        snprintf(out, size, "t%d", v - RANDOM_INPUTS);
}

/* The program of all random kernels. */
static char* RandomSource(void)
{
    /* A kernel's text stays well under 3 KB, so the 48 of them fill only a fraction of this 1 MiB.
       The caller frees it. */
    const size_t size = 1 << 20;
    char* source = malloc(size);
    size_t used = 0;
    for (int k = 0; k < RANDOM_KERNELS; ++k)
    {
        used += (size_t)snprintf(source + used, size - used,
                                 "kernel void random%d(global const float* in, global float* out, "
                                 "global float* side) {\n  size_t i = get_global_id(0);\n",
                                 k);
        for (int j = 0; j < RANDOM_STEPS; ++j)
        {
            Step* st = &steps[k][j];
            /* The number of values defined before step j. Operands are drawn below this limit, so
               a step refers only to inputs and earlier steps and the generated declarations are in
               a valid order. */
            const int values = RANDOM_INPUTS + j;
            /* Mostly the latest values, so that the steps form trees. */
            st->op = (int)Pick(NUM_OPS);
            /* One of the three newest values: for step 0 that is input 3, 4 or 5, for step 5 it is
               t2, t3 or t4. The other two operands may be any earlier value, even the same one
               twice, which produces the shared subexpressions. */
            st->a = values - 1 - (int)Pick(values < 3 ? values : 3);
            st->b = (int)Pick(values);
            st->c = (int)Pick(values);
            char a[32], b[32], c[32], text[160];
            ValueName(a, sizeof(a), st->a);
            ValueName(b, sizeof(b), st->b);
            ValueName(c, sizeof(c), st->c);
            snprintf(text, sizeof(text), kOps[st->op], a, b, c);
            used += (size_t)snprintf(source + used, size - used, "  float t%d = %s;\n", j, text);
        }
        /* Draws from steps 0 to 10, so the side output is never the final step, which already goes
           to out. It keeps an intermediate alive that a fusion might otherwise absorb. */
        sideOutput[k] = (int)Pick(RANDOM_STEPS - 1);
        used += (size_t)snprintf(source + used, size - used,
                                 "  out[i] = t%d;\n  side[i] = t%d;\n}\n", RANDOM_STEPS - 1,
                                 sideOutput[k]);
    }
    return source;
}

/* The host's value and magnitude of step `last` of kernel `k` for item `i`. */
static void Evaluate(int k, const float* in, size_t i, int last, double* value, double* magnitude)
{
    /* Both arrays use the index numbering of Step, so operands can be looked up without telling
       inputs from steps. */
    double v[RANDOM_INPUTS + RANDOM_STEPS], m[RANDOM_INPUTS + RANDOM_STEPS];
    for (int j = 0; j < RANDOM_INPUTS; ++j)
    {
        v[j] = in[RANDOM_INPUTS * i + (size_t)j];
        m[j] = fabs(v[j]);
    }
    for (int j = 0; j <= last; ++j)
    {
        const Step* st = &steps[k][j];
        const double a = v[st->a], b = v[st->b], c = v[st->c];
        const double ma = m[st->a], mb = m[st->b], mc = m[st->c];
        double r = 0, mr = 0;
        /* Magnitudes add even where values subtract: with a = b = 1, a - b is 0 but its magnitude
           is 2, and the tolerance still covers the rounding of both operands. The fma call and the
           written-out a * b + c share a case, as they differ only by a rounding. */
        switch (st->op)
        {
        case 0: r = a * b; mr = ma * mb; break;
        case 1: r = a + b; mr = ma + mb; break;
        case 2: r = a - b; mr = ma + mb; break;
        case 3: r = -(a * b); mr = ma * mb; break;
        case 4: case 5: r = a * b + c; mr = ma * mb + mc; break;
        case 6: r = a * b - c; mr = ma * mb + mc; break;
        default: r = a - b * c; mr = ma + mb * mc; break;
        }
        v[RANDOM_INPUTS + j] = r;
        m[RANDOM_INPUTS + j] = mr;
    }
    *value = v[RANDOM_INPUTS + last];
    *magnitude = m[RANDOM_INPUTS + last];
}

static void CheckRandomKernels(const float* input)
{
    char* source = RandomSource();
    cl_program program = Build(source);
    /* The program object keeps its own copy of the source, so the text can go whether or not the
       build succeeded. */
    free(source);
    if (program == NULL)
        return;
    float* out = malloc(RANDOM_ITEMS * sizeof(float));
    float* side = malloc(RANDOM_ITEMS * sizeof(float));
    cl_int error = 1;
    cl_mem in = clCreateBuffer(context, CL_MEM_READ_ONLY | CL_MEM_COPY_HOST_PTR,
                               RANDOM_INPUTS * RANDOM_ITEMS * sizeof(float), (void*)input, &error);
    CHECK(in != NULL && error == CL_SUCCESS, "clCreateBuffer: %d", error);
    /* One pair of output buffers serves all the random kernels. This works because each kernel's
       results are read back with blocking calls before the next kernel is started. */
    cl_mem outputs[2] = {
        clCreateBuffer(context, CL_MEM_WRITE_ONLY, RANDOM_ITEMS * sizeof(float), NULL, &error),
        clCreateBuffer(context, CL_MEM_WRITE_ONLY, RANDOM_ITEMS * sizeof(float), NULL, &error)};
    const size_t items = RANDOM_ITEMS;
    for (int k = 0; k < RANDOM_KERNELS && in != NULL && outputs[0] != NULL && outputs[1] != NULL;
         ++k)
    {
        char name[32];
        snprintf(name, sizeof(name), "random%d", k);
        cl_kernel kernel = clCreateKernel(program, name, &error);
        CHECK(kernel != NULL && error == CL_SUCCESS, "clCreateKernel %s: %d", name, error);
        if (kernel == NULL)
            continue;
        CHECK_CALL(clSetKernelArg(kernel, 0, sizeof(cl_mem), &in));
        CHECK_CALL(clSetKernelArg(kernel, 1, sizeof(cl_mem), &outputs[0]));
        CHECK_CALL(clSetKernelArg(kernel, 2, sizeof(cl_mem), &outputs[1]));
        CHECK_CALL(clEnqueueNDRangeKernel(queue, kernel, 1, NULL, &items, NULL, 0, NULL, NULL));
        CHECK_CALL(clEnqueueReadBuffer(queue, outputs[0], CL_TRUE, 0, RANDOM_ITEMS * sizeof(float),
                                       out, 0, NULL, NULL));
        CHECK_CALL(clEnqueueReadBuffer(queue, outputs[1], CL_TRUE, 0, RANDOM_ITEMS * sizeof(float),
                                       side, 0, NULL, NULL));
        clReleaseKernel(kernel);
        for (size_t i = 0; i < RANDOM_ITEMS; ++i)
        {
            double want, magnitude;
            /* The host replays the steps twice per item, once to the end for out and once up to
               the recorded step for side. */
            Evaluate(k, input, i, RANDOM_STEPS - 1, &want, &magnitude);
            Compare(name, i, out[i], want, magnitude);
            Evaluate(k, input, i, sideOutput[k], &want, &magnitude);
            Compare(name, i, side[i], want, magnitude);
        }
    }
    for (int o = 0; o < 2; ++o)
        if (outputs[o] != NULL)
            clReleaseMemObject(outputs[o]);
    if (in != NULL)
        clReleaseMemObject(in);
    clReleaseProgram(program);
    free(out);
    free(side);
}

int main(int argc, char** argv)
{
    /* The argument only chooses what the listing of the shared kernel must show; nothing here
       turns the rewriting on or off, so it has to agree with how the process was started. */
    const int fused = argc > 1 && strcmp(argv[1], "fused") == 0;
    if (argc < 2 || (!fused && strcmp(argv[1], "unfused") != 0))
    {
        fprintf(stderr, "usage: api_global_fma fused|unfused\n");
        return 1;
    }
    const char* tier = getenv("CL_CONFIG_CPU_TARGET_ARCH");
    /* Checked before the temporary directory exists, so the skip leaves nothing behind. */
    if (tier != NULL && strcmp(tier, "tarvo4") == 0 && !__builtin_cpu_supports("avx512f"))
    {
        printf("global fma: no AVX-512 here, tier %s skipped\n", tier);
        return 77;
    }
    /* mkdtemp replaces the X characters in place, so this must be a writable array and not a
       pointer to a literal. */
    char dir[] = "/tmp/zemyx-global-fma-XXXXXX";
    if (mkdtemp(dir) == NULL)
    {
        perror("mkdtemp");
        return 1;
    }
    char prefix[64];
    /* The trailing slash makes the prefix a directory, so the dumped files land inside it, where
       CountListing looks. */
    snprintf(prefix, sizeof(prefix), "%s/", dir);
    /* Set ahead of the first OpenCL call, so the values are in place whenever the library reads
       them. The last argument overrides settings inherited from the caller. */
    setenv("CL_CONFIG_DUMP_ASM", "1", 1);
    setenv("CL_CONFIG_DUMP_FILE_NAME_PREFIX", prefix, 1);

    cl_platform_id platform = NULL;
    cl_uint count = 0;
    if (clGetPlatformIDs(1, &platform, &count) != CL_SUCCESS || count == 0 ||
        clGetDeviceIDs(platform, CL_DEVICE_TYPE_CPU, 1, &device, NULL) != CL_SUCCESS)
    {
        fprintf(stderr, "no platform or CPU device through the loader\n");
        rmdir(dir);
        return 1;
    }
    cl_int error = 1;
    context = clCreateContext(NULL, 1, &device, NULL, NULL, &error);
    CHECK(context != NULL && error == CL_SUCCESS, "clCreateContext: %d", error);
    queue = clCreateCommandQueueWithProperties(context, device, NULL, &error);
    CHECK(queue != NULL && error == CL_SUCCESS, "queue: %d", error);
    if (failures != 0)
        return 1;

    /* Eight values per item because dot8 reads a[8 * i + k]. The other kernels use parts of the
       same array: the first ITEMS floats, or the second ITEMS as the input d of the shared kernel. */
    float* x = malloc(8 * ITEMS * sizeof(float));
    float* y = malloc(ITEMS * sizeof(float));
    float* z = malloc(ITEMS * sizeof(float));
    float* r0 = malloc(ITEMS * sizeof(float));
    float* r1 = malloc(ITEMS * sizeof(float));
    float coefficients[9], weights[9], b8[8];
    for (size_t i = 0; i < 8 * (size_t)ITEMS; ++i)
        x[i] = NextValue();
    for (size_t i = 0; i < ITEMS; ++i)
    {
        y[i] = NextValue();
        z[i] = NextValue();
    }
    for (int k = 0; k < 9; ++k)
    {
        coefficients[k] = NextValue();
        weights[k] = NextValue();
    }
    for (int k = 0; k < 8; ++k)
        b8[k] = NextValue();

    const size_t items = ITEMS, plane[2] = {WIDTH, HEIGHT};
    cl_program program = Build(kKernels);
    int fmas = 0, muls = 0;
    /* These counts are not checked. The call clears the directory, without which the listings of
       this program would be counted with those of the shared kernel. */
    CountListing(dir, &fmas, &muls);
    if (program != NULL)
    {
        /* The output buffer in args[2] stays for all four kernels, while the two inputs are
           released and replaced between runs. */
        cl_mem args[3] = {Buffer(x, ITEMS, CL_MEM_READ_ONLY), Buffer(coefficients, 9, CL_MEM_READ_ONLY),
                          Buffer(NULL, ITEMS, CL_MEM_WRITE_ONLY)};
        Run(program, "horner", &items, 1, args, 3, 1, &r0);
        for (size_t i = 0; i < ITEMS; ++i)
        {
            /* The magnitude follows the same Horner recurrence with absolute values, which bounds
               the sum of all the expanded terms. */
            double want = coefficients[8], magnitude = fabs(coefficients[8]);
            for (int k = 7; k >= 0; --k)
            {
                want = want * x[i] + coefficients[k];
                magnitude = magnitude * fabs(x[i]) + fabs(coefficients[k]);
            }
            Compare("horner", i, r0[i], want, magnitude);
        }
        clReleaseMemObject(args[0]);
        clReleaseMemObject(args[1]);

        args[0] = Buffer(x, 8 * ITEMS, CL_MEM_READ_ONLY);
        args[1] = Buffer(b8, 8, CL_MEM_READ_ONLY);
        Run(program, "dot8", &items, 1, args, 3, 1, &r0);
        for (size_t i = 0; i < ITEMS; ++i)
        {
            double want = 0, magnitude = 0;
            for (int k = 0; k < 8; ++k)
            {
                /* The cast comes before the multiplication. A product of two floats needs at most
                   48 significant bits, so in double it is exact and only the additions round. */
                want += (double)x[8 * i + k] * b8[k];
                magnitude += fabs((double)x[8 * i + k] * b8[k]);
            }
            Compare("dot8", i, r0[i], want, magnitude);
        }
        clReleaseMemObject(args[0]);
        clReleaseMemObject(args[1]);

        args[0] = Buffer(y, ITEMS, CL_MEM_READ_ONLY);
        args[1] = Buffer(weights, 9, CL_MEM_READ_ONLY);
        Run(program, "stencil", plane, 2, args, 3, 1, &r0);
        for (int row = 0; row < HEIGHT; ++row)
            for (int column = 0; column < WIDTH; ++column)
            {
                double want = 0, magnitude = 0;
                for (int dy = -1; dy <= 1; ++dy)
                    for (int dx = -1; dx <= 1; ++dx)
                    {
                        int xx = column + dx, yy = row + dy;
                        /* Repeats the kernel's clamp, so border items read edge values several
                           times: at row 0, column 0, four of the nine terms read y[0]. */
                        xx = xx < 0 ? 0 : xx >= WIDTH ? WIDTH - 1 : xx;
                        yy = yy < 0 ? 0 : yy >= HEIGHT ? HEIGHT - 1 : yy;
                        const double term = (double)weights[(dy + 1) * 3 + dx + 1] * y[yy * WIDTH + xx];
                        want += term;
                        magnitude += fabs(term);
                    }
                Compare("stencil", (size_t)row * WIDTH + column, r0[row * WIDTH + column], want,
                        magnitude);
            }
        clReleaseMemObject(args[0]);
        clReleaseMemObject(args[1]);

        args[0] = Buffer(x, ITEMS, CL_MEM_READ_ONLY);
        args[1] = Buffer(b8, 8, CL_MEM_READ_ONLY);
        Run(program, "accumulate", &items, 1, args, 3, 1, &r0);
        for (size_t i = 0; i < ITEMS; ++i)
        {
            double want = 0, magnitude = 0;
            /* The trip count runs from 40 to 47 with the item and the index wraps at the end of
               the buffer, so item 65535 reads x[65535] and then x[0]. Both must match the kernel's
               text. */
            for (int k = 0; k < 40 + (int)(i & 7); ++k)
            {
                const double term = (double)x[(i + (size_t)k) & 65535] * b8[k & 7];
                want += term;
                magnitude += fabs(term);
            }
            Compare("accumulate", i, r0[i], want, magnitude);
        }
        for (int i = 0; i < 3; ++i)
            clReleaseMemObject(args[i]);
        clReleaseProgram(program);
    }

    program = Build(kShared);
    /* Counted straight after the build and before any run. With the rewriting, two forms of the
       body give 4 fused and 0 plain multiplies, which passes; 3 fused, or any multiply left over,
       does not. */
    const int listings = CountListing(dir, &fmas, &muls);
    CHECK(listings > 0, "the build dumped no assembly listing under %s", dir);
    printf("shared: %d fma, %d mul\n", fmas, muls);
    /* The listing holds the kernel's body once per form: the scalar one, and
     * the vector one when the vectoriser widens it. Each has its own two
     * uses of the product. */
    if (fused)
        CHECK(fmas >= 2 && fmas % 2 == 0 && muls == 0,
              "the shared product is not in two fused multiply-adds");
    else
        CHECK(fmas == 0 && muls >= 1, "the shared product is fused without the rewriting");
    if (program != NULL)
    {
        cl_mem args[6] = {Buffer(x, ITEMS, CL_MEM_READ_ONLY),  Buffer(y, ITEMS, CL_MEM_READ_ONLY),
                          Buffer(z, ITEMS, CL_MEM_READ_ONLY),  Buffer(x + ITEMS, ITEMS, CL_MEM_READ_ONLY),
                          Buffer(NULL, ITEMS, CL_MEM_WRITE_ONLY), Buffer(NULL, ITEMS, CL_MEM_WRITE_ONLY)};
        float* outputs[2] = {r0, r1};
        Run(program, "shared", &items, 1, args, 6, 2, outputs);
        for (size_t i = 0; i < ITEMS; ++i)
        {
            /* d is the second stretch of x, matching the x + ITEMS buffer given as the fourth
               argument. The difference may cancel, so its tolerance comes from |m| + |d| and not
               from the result. */
            const double m = (double)x[i] * y[i], d = x[ITEMS + i];
            Compare("shared sum", i, r0[i], m + z[i], fabs(m) + fabs(z[i]));
            Compare("shared difference", i, r1[i], m - d, fabs(m) + fabs(d));
        }
        for (int i = 0; i < 6; ++i)
            clReleaseMemObject(args[i]);
        clReleaseProgram(program);
    }

    program = Build(kDivision);
    CountListing(dir, &fmas, &muls);
    if (program != NULL)
    {
        cl_mem args[4] = {Buffer(x, ITEMS, CL_MEM_READ_ONLY), Buffer(y, ITEMS, CL_MEM_READ_ONLY),
                          Buffer(z, ITEMS, CL_MEM_READ_ONLY), Buffer(NULL, ITEMS, CL_MEM_WRITE_ONLY)};
        Run(program, "with_division", &items, 1, args, 4, 1, &r0);
        for (size_t i = 0; i < ITEMS; ++i)
        {
            const double a = x[i], b = y[i], c = z[i];
            /* b lies in [-1, 1), so the divisor stays between 1 and 3 and the quotient is finite. */
            const double q = c / (2.0 + b);
            /* A relaxed division is good to a few ulp of its quotient. */
            Compare("with_division", i, r0[i], a * b + c * a + q,
                    fabs(a * b) + fabs(c * a) + 16.0 * fabs(q));
        }
        for (int i = 0; i < 4; ++i)
            clReleaseMemObject(args[i]);
        clReleaseProgram(program);
    }
    CheckRandomKernels(x);
    /* This last count is printed for information only, but the removal that goes with it is what
       lets rmdir succeed. */
    CountListing(dir, &fmas, &muls);
    printf("random kernels: %d fma, %d mul\n", fmas, muls);
    rmdir(dir);

    free(x);
    free(y);
    free(z);
    free(r0);
    free(r1);
    clReleaseCommandQueue(queue);
    clReleaseContext(context);
    if (failures == 0)
        printf("global fma: PASSED\n");
    return failures == 0 ? 0 : 1;
}
