#pragma once

#include <cstddef>
#include <cstdint>
#include <vector>

namespace Zemyx::OpenCL::SpirvTranslator {

/// Rewrites valid SPIR-V constructs that the reader cannot take into
/// equivalent forms it can: a null constant of a scalar type (which the
/// reader asserts on, although SPIR-V allows it and clang writes it for
/// every comparison with zero) becomes the zero constant of that type, or
/// OpConstantFalse for a boolean; the format operand of a printf that points
/// to a byte array (clang writes one array type per format length, and the
/// reader declares printf once, with the first call's type) is cast to a
/// pointer to a byte, as the extended instruction set asks. Of SPIR-V 1.4,
/// which the reader does not know: pointer comparisons and differences
/// become integer arithmetic on the addresses, a copy of a pointee (which
/// the reader takes for no version) becomes a load and a store, sized copies
/// keep one set of memory operands, and string annotations on types and members, which describe
/// nothing the reader needs, are dropped. `words` is a whole module in host
/// byte
/// order. Returns false, leaving `legalized` empty, when nothing needs a
/// change or the module is malformed; the reader then sees the module as it
/// came and refuses it if it must.
bool LegalizeForReader(const uint32_t* words, size_t count, std::vector<uint32_t>& legalized);

/// True when the module (whole, in host byte order) holds an instruction of
/// the device-side enqueue family: a kernel or marker enqueue, a range built
/// for one, a device queue or event instruction, or a block query. The
/// reader can give those only OpenCL 2.0 built-in calls.
bool UsesDeviceEnqueue(const uint32_t* words, size_t count);

} // namespace Zemyx::OpenCL::SpirvTranslator
