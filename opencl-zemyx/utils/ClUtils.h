#pragma once

#include <CL/cl.h>

#include <sched.h>

#include <cstddef>
#include <cstdint>
#include <string>
#include <vector>

// Free helpers shared by the whole runtime: names for messages, pixel sizes,
// pitched region copies, pattern fills, half conversion, string splitting,
// warnings and thread affinity.

/// The processor set of the affinity helpers: 1024 bits, handed to the system
/// as 128 bytes.
using affinityMask_t = cpu_set_t;

/// Name of an OpenCL or framework error code; "Unknown Error Code" for any
/// other value. The returned text is static.
const char* ClErrTxt(int code);

/// OpenCL name of an image channel order, or "Not Recognized".
std::string channelOrderToString(cl_channel_order order);

/// OpenCL name of an image channel data type, or "Not Recognized".
std::string channelTypeToString(cl_channel_type type);

/// Prints "SYCL CPU RT Warning: <text>" and a line feed to standard error.
void reportWarning(const std::string& text);

/// Bytes per pixel of an image format; 0 for a null format or a combination
/// of order and type that has no pixel size.
cl_ulong clGetPixelBytesCount(const cl_image_format* format);

/// A one- to three-dimensional pitched copy. Pitches are in bytes; region[0]
/// is the width in bytes, region[1] the height in rows, region[2] the depth in
/// slices.
struct SMemCpyParams
{
    cl_uint uiDimCount;
    const cl_char* pSrc;
    size_t vSrcPitch[2];
    cl_char* pDst;
    size_t vDstPitch[2];
    size_t vRegion[3];
};

/// Copies the region row by row. For one dimension the result is that of the
/// row copy (safeMemCpy, so a width of 0 gives ERANGE); otherwise 0.
int clCopyMemoryRegion(SMemCpyParams* params);

/// Fills dst[dstSize] with repeats of pattern[patternSize], in phase from
/// dst; a last partial repeat is cut at dstSize. Allocates nothing; large
/// fills stream past the caches.
void CopyPattern(const void* pattern, size_t patternSize, void* dst, size_t dstSize);

/// The same fill, streaming past the caches when `stream` whatever its size:
/// for one piece of a large fill that several threads share.
void CopyPattern(const void* pattern, size_t patternSize, void* dst, size_t dstSize, bool stream);

/// Half-precision bits of f, rounded to nearest even.
cl_ushort float2half_rte(float f);

/// Appends every non-empty piece of text between delimiters.
void SplitString(const std::string& text, char delimiter, std::vector<std::string>& pieces);

/// Appends every piece, empty ones too; as with a line reader, a trailing
/// delimiter gives no final empty piece and an empty text gives none.
void SplitStringAllowEmpty(const std::string& text, char delimiter,
                           std::vector<std::string>& pieces);

/// The non-empty pieces of text between delimiters.
std::vector<std::string> SplitString(const std::string& text, char delimiter);

/// sched_getaffinity of the thread (kernel thread id, 0 for the caller) into
/// mask; returns the system call's result.
int clGetThreadAffinityMask(affinityMask_t* mask, pid_t threadId);

/// Binds the thread to one processor. A processor number beyond the mask gives
/// an empty set, which the system refuses (-1, EINVAL).
int clSetThreadAffinityToCore(unsigned processor, pid_t threadId);

/// Binds the thread back to the processors the process was allowed when the
/// library was loaded.
int clResetThreadAffinityMask(pid_t threadId);

/// Writes the numbers of the processors in mask, ascending, until capacity
/// numbers are written. True when exactly capacity numbers were written.
bool clTranslateAffinityMask(const affinityMask_t* mask, unsigned* processors, size_t capacity);

/// NUMA-local allocation is not used; always false.
bool clIsNumaAvailable();

/// Does nothing; see clIsNumaAvailable.
void clNUMASetLocalNodeAlloc();
