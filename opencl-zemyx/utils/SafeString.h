#pragma once

#include <cstdarg>
#include <cstddef>

// Bounds-checked string and memory functions. Each one sets errno to 0 on entry
// and, on failure, to the code it returns: EINVAL (22) for a null pointer,
// ERANGE (34) when the destination is too small. On failure the destination is
// left untouched.

namespace Zemyx::OpenCL::Utils
{

/// Copies src with its terminator into dst[size] and fills the rest of dst with
/// NUL bytes. Refuses (ERANGE) when size is 0 or src has size characters or more.
int safeStrCpy(char* dst, size_t size, const char* src);

/// Copies at most count characters of src and a terminator into dst[size].
/// Refuses (ERANGE) when size is 0 or those characters do not fit with the
/// terminator.
int safeStrNCpy(char* dst, size_t size, const char* src, size_t count);

/// Appends src to the text already in dst[size]. Refuses (ERANGE) when size is
/// 0, dst holds no terminator within size, or src does not fit completely.
int safeStrCat(char* dst, size_t size, const char* src);

/// vsnprintf into buf[size]; returns its result (the text is cut to size - 1
/// characters). A null buffer or format gives -1 with errno EINVAL, size 0
/// gives -1 with errno ERANGE.
int safeVStrPrintf(char* buf, size_t size, const char* fmt, va_list args);

/// Convenience form of safeVStrPrintf.
int safeStrPrintf(char* buf, size_t size, const char* fmt, ...)
    __attribute__((format(printf, 3, 4)));

/// Copies count bytes into dst[size]. Refuses (ERANGE) when count is 0 or
/// larger than size. Overlapping ranges are allowed.
int safeMemCpy(void* dst, size_t size, const void* src, size_t count);

/// strtok_r with argument checks: a null state or delimiter pointer, or a null
/// text without a saved position, gives null with errno EINVAL.
char* safe_strtok(char* text, const char* delims, char** state);

} // namespace Zemyx::OpenCL::Utils
