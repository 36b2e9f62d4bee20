#include "SafeString.h"

#include <cerrno>
#include <cstdio>
#include <cstring>

namespace Zemyx::OpenCL::Utils
{

namespace
{
int Fail(int code)
{
    errno = code;
    return code;
}
} // namespace

int safeStrCpy(char* dst, size_t size, const char* src)
{
    errno = 0;
    if (dst == nullptr || src == nullptr)
        return Fail(EINVAL);
    // strnlen never reads past size characters of an unterminated source.
    size_t length = size == 0 ? 0 : strnlen(src, size);
    if (size == 0 || length >= size)
        return Fail(ERANGE);
    memcpy(dst, src, length);
    memset(dst + length, 0, size - length);
    return 0;
}

int safeStrNCpy(char* dst, size_t size, const char* src, size_t count)
{
    errno = 0;
    if (dst == nullptr || src == nullptr)
        return Fail(EINVAL);
    size_t length = strnlen(src, count);
    if (size == 0 || length >= size)
        return Fail(ERANGE);
    memcpy(dst, src, length);
    dst[length] = '\0';
    return 0;
}

int safeStrCat(char* dst, size_t size, const char* src)
{
    errno = 0;
    if (dst == nullptr || src == nullptr)
        return Fail(EINVAL);
    if (size == 0)
        return Fail(ERANGE);
    size_t existing = strnlen(dst, size);
    if (existing == size)
        return Fail(ERANGE);
    size_t room = size - existing;
    size_t length = strnlen(src, room);
    if (length >= room)
        return Fail(ERANGE);
    memcpy(dst + existing, src, length);
    dst[existing + length] = '\0';
    return 0;
}

int safeVStrPrintf(char* buf, size_t size, const char* fmt, va_list args)
{
    errno = 0;
    if (buf == nullptr || fmt == nullptr)
    {
        errno = EINVAL;
        return -1;
    }
    if (size == 0)
    {
        errno = ERANGE;
        return -1;
    }
    return vsnprintf(buf, size, fmt, args);
}

int safeStrPrintf(char* buf, size_t size, const char* fmt, ...)
{
    va_list args;
    va_start(args, fmt);
    int result = safeVStrPrintf(buf, size, fmt, args);
    va_end(args);
    return result;
}

int safeMemCpy(void* dst, size_t size, const void* src, size_t count)
{
    errno = 0;
    if (dst == nullptr || src == nullptr)
        return Fail(EINVAL);
    if (count == 0 || count > size)
        return Fail(ERANGE);
    if (dst != src)
        memmove(dst, src, count);
    return 0;
}

char* safe_strtok(char* text, const char* delims, char** state)
{
    errno = 0;
    if (state == nullptr || delims == nullptr || (text == nullptr && *state == nullptr))
    {
        errno = EINVAL;
        return nullptr;
    }
    return strtok_r(text, delims, state);
}

} // namespace Zemyx::OpenCL::Utils
