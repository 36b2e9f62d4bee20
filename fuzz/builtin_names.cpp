// Built-in names: demangle in both readings; what demangles mangles back to a
// name that reads as the same descriptor.
#include "builtin_names/NameMangleAPI.h"

#include <cstddef>
#include <cstdint>
#include <string>

using namespace llvm;

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size)
{
  const StringRef name(reinterpret_cast<const char*>(data), size);
  if (NameMangleAPI::isMangledName(name))
    (void)NameMangleAPI::stripName(name);
  for (bool spir12 : {false, true}) {
    reflection::FunctionDescriptor fd = NameMangleAPI::demangle(name, spir12);
    if (fd.isNull())
      continue;
    const std::string again = NameMangleAPI::mangle(fd);
    reflection::FunctionDescriptor back = NameMangleAPI::demangle(again);
    if (back.isNull() || !(back == fd) || NameMangleAPI::mangle(back) != again)
      __builtin_trap();
  }
  return 0;
}
