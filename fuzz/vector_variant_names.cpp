// Vector-variant names ("vector-variants" is application input): what
// decodes encodes into a canonical name that decodes into the same record,
// and whose canonical name is itself.
#include "Utils/VFABIDemangle.h"

#include <cstddef>
#include <cstdint>
#include <string>

using namespace llvm;

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size)
{
  const StringRef name(reinterpret_cast<const char*>(data), size);
  std::optional<VFInfo> info = CompilationUtils::demangleForVFABI(name);
  if (!info)
    return 0;
  (void)CompilationUtils::isZemyxVFABIMangling(*info);
  (void)CompilationUtils::hasPackedMask(*info);
  const std::string canonical = CompilationUtils::mangleVectorVariant(*info);
  std::optional<VFInfo> again = CompilationUtils::demangleForVFABI(canonical);
  if (!again || again->ISA != info->ISA || !(again->Shape == info->Shape) ||
      again->ScalarName != info->ScalarName || again->VectorName != info->VectorName ||
      CompilationUtils::mangleVectorVariant(*again) != canonical)
    __builtin_trap();
  return 0;
}
