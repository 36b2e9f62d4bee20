// Kernel printf: a format string and a packed argument buffer. The input is
// the format, a zero byte, then the argument records; the buffer's stated
// size is the size the kernel side writes, here the real one.
#include "RuntimeBuiltins.h"

#include <cstddef>
#include <cstdint>
#include <cstring>
#include <string>
#include <vector>

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size)
{
  const char* bytes = reinterpret_cast<const char*>(data);
  const char* zero = static_cast<const char*>(std::memchr(bytes, 0, size));
  if (!zero)
    return 0;
  std::string format(bytes, zero);
  // A string conversion follows an address from the buffer, which only the
  // kernel side can make valid: it prints as an integer here.
  for (char& c : format)
    if (c == 's')
      c = 'd';
  std::vector<char> args(zero + 1, bytes + size);
  if (args.size() < 4)
    args.resize(4);
  const uint32_t total = static_cast<uint32_t>(args.size());
  std::memcpy(args.data(), &total, sizeof(total));

  char text[4096];
  int length = __opencl_snprintf(text, sizeof(text), format.c_str(), args.data());
  if (length >= 0 && std::memchr(text, 0, sizeof(text)) == nullptr)
    __builtin_trap();
  __opencl_snprintf(nullptr, 0, format.c_str(), args.data());
  return 0;
}
