#pragma once

// The object of a cached executable is handed to the JIT's linker, which
// trusts it: a relocation or symbol that points outside its section makes the
// linker write outside the memory it placed. The container's checksum only
// shows that bytes were not damaged on the way; an application can hand over
// a container whose object was changed and summed again. The check below
// refuses, before the linker sees it, any object the linker could not place
// within its own sections.

#include <cstddef>
#include <string>

namespace Zemyx::OpenCL::DeviceBackend {

/// True when `data` is a 64-bit little-endian x86-64 relocatable object whose
/// section table, sections, symbols, names and relocations all lie within the
/// object, whose every relocation is of a kind the back end's code generator
/// writes and lies within its target section, whose placed sections and
/// common symbols have a power-of-two alignment of at most a page and fit in
/// 2 GiB together, and whose unwind records (`.eh_frame`) the unwinder can
/// walk: records that fill the section, FDEs naming a CIE before them,
/// augmentations, encodings and call-frame instructions the code generator
/// writes, each FDE covering code within an executable section. Otherwise
/// false, with the first fault in `why`.
bool CheckJITObject(const char* data, size_t size, std::string& why);

} // namespace Zemyx::OpenCL::DeviceBackend
