#include "builder/JITObjectCheck.h"

#include <llvm/BinaryFormat/ELF.h>
#include <llvm/Object/ELF.h>
#include <llvm/Support/Error.h>

#include <cstdint>
#include <vector>

namespace Zemyx::OpenCL::DeviceBackend {

namespace {

using ELF64 = llvm::object::ELFFile<llvm::object::ELF64LE>;
using Section = ELF64::Elf_Shdr;

constexpr uint64_t kMaxAlignment = 4096;

/// Bytes a relocation of `type` writes; 0 for kinds the code generator of
/// the back end never writes (thread-local ones among them: its code uses
/// emulated thread-local storage).
unsigned relocationWidth(uint32_t type) {
  switch (type) {
  case llvm::ELF::R_X86_64_NONE:
    return 0;
  case llvm::ELF::R_X86_64_64:
  case llvm::ELF::R_X86_64_PC64:
  case llvm::ELF::R_X86_64_GOTOFF64:
  case llvm::ELF::R_X86_64_GOTPC64:
    return 8;
  case llvm::ELF::R_X86_64_PC32:
  case llvm::ELF::R_X86_64_PLT32:
  case llvm::ELF::R_X86_64_32:
  case llvm::ELF::R_X86_64_32S:
  case llvm::ELF::R_X86_64_GOTPCREL:
  case llvm::ELF::R_X86_64_GOTPCRELX:
  case llvm::ELF::R_X86_64_REX_GOTPCRELX:
  case llvm::ELF::R_X86_64_GOTPC32:
    return 4;
  default:
    return UINT32_MAX;
  }
}

bool fail(std::string& why, std::string text) {
  why = std::move(text);
  return false;
}

bool failWith(std::string& why, const char* what, llvm::Error error) {
  return fail(why, std::string(what) + ": " + llvm::toString(std::move(error)));
}

bool isPowerOfTwoOrZero(uint64_t value) { return (value & (value - 1)) == 0; }

/// An alignment the linker can compute with: a power of two up to a page;
/// 0 ("none") only where the linker does not place the bytes.
bool isPlaceableAlignment(uint64_t value, bool placed) {
  if (value == 0)
    return !placed;
  return value <= kMaxAlignment && isPowerOfTwoOrZero(value);
}

/// The symbols of `symtab` lie within their sections; their names within
/// the symbol table's string table.
bool checkSymbols(const ELF64& file, const Section& symtab, llvm::ArrayRef<Section> sections,
                  size_t& count, std::string& why) {
  auto symbols = file.symbols(&symtab);
  if (!symbols)
    return failWith(why, "symbol table", symbols.takeError());
  auto strings = file.getStringTableForSymtab(symtab, sections);
  if (!strings)
    return failWith(why, "symbol names", strings.takeError());
  count = symbols->size();
  for (const auto& symbol : *symbols) {
    if (auto name = symbol.getName(*strings); !name)
      return failWith(why, "symbol name", name.takeError());
    const uint16_t index = symbol.st_shndx;
    // The code generator writes no thread-local (emulated instead) and no
    // indirect symbols; a common one lives in no section.
    switch (symbol.getType()) {
    case llvm::ELF::STT_NOTYPE:
    case llvm::ELF::STT_OBJECT:
    case llvm::ELF::STT_FUNC:
    case llvm::ELF::STT_SECTION:
    case llvm::ELF::STT_FILE:
      break;
    case llvm::ELF::STT_COMMON:
      if (index == llvm::ELF::SHN_COMMON)
        break;
      [[fallthrough]];
    default:
      return fail(why, "a symbol of a kind the code generator does not write (" +
                           std::to_string(symbol.getType()) + ")");
    }
    if (index == llvm::ELF::SHN_UNDEF || index == llvm::ELF::SHN_ABS)
      continue;
    if (index == llvm::ELF::SHN_COMMON) {
      if (!isPlaceableAlignment(symbol.st_value, true))
        return fail(why, "a common symbol without an alignment up to a page");
      continue;
    }
    if (index >= sections.size())
      return fail(why, "a symbol names a section the object does not have");
    const Section& home = sections[index];
    if (symbol.st_value > home.sh_size || symbol.st_size > home.sh_size - symbol.st_value)
      return fail(why, "a symbol lies outside its section");
  }
  return true;
}

} // namespace

bool CheckJITObject(const char* data, size_t size, std::string& why) {
  auto created = ELF64::create(llvm::StringRef(data, size));
  if (!created)
    return failWith(why, "not an object", created.takeError());
  const ELF64& file = *created;
  const auto& header = file.getHeader();
  if (header.getFileClass() != llvm::ELF::ELFCLASS64 ||
      header.getDataEncoding() != llvm::ELF::ELFDATA2LSB)
    return fail(why, "not a 64-bit little-endian object");
  if (header.e_type != llvm::ELF::ET_REL || header.e_machine != llvm::ELF::EM_X86_64)
    return fail(why, "not a relocatable x86-64 object");

  auto table = file.sections();
  if (!table)
    return failWith(why, "section table", table.takeError());
  const llvm::ArrayRef<Section> sections = *table;

  // Every section's bytes and name lie within the object; symbol tables are
  // read once each and their sizes kept for the relocations.
  std::vector<size_t> symbolCounts(sections.size(), SIZE_MAX);
  for (size_t i = 0; i < sections.size(); ++i) {
    const Section& section = sections[i];
    if (auto name = file.getSectionName(section); !name)
      return failWith(why, "section name", name.takeError());
    if (!isPlaceableAlignment(section.sh_addralign, (section.sh_flags & llvm::ELF::SHF_ALLOC) != 0))
      return fail(why, "a section without an alignment up to a page");
    if (section.sh_type != llvm::ELF::SHT_NOBITS)
      if (auto contents = file.getSectionContents(section); !contents)
        return failWith(why, "section contents", contents.takeError());
    if (section.sh_type == llvm::ELF::SHT_SYMTAB_SHNDX)
      return fail(why, "extended section indexes");
    if (section.sh_flags & llvm::ELF::SHF_TLS)
      return fail(why, "a thread-local section (the code uses emulated thread-local storage)");
    if (section.sh_type == llvm::ELF::SHT_SYMTAB &&
        !checkSymbols(file, section, sections, symbolCounts[i], why))
      return false;
  }

  for (const Section& section : sections) {
    if (section.sh_type == llvm::ELF::SHT_REL)
      return fail(why, "relocations without addends");
    if (section.sh_type != llvm::ELF::SHT_RELA)
      continue;
    if (section.sh_link >= sections.size() || symbolCounts[section.sh_link] == SIZE_MAX)
      return fail(why, "relocations without their symbol table");
    if (section.sh_info == 0 || section.sh_info >= sections.size())
      return fail(why, "relocations of a section the object does not have");
    const Section& target = sections[section.sh_info];
    if (target.sh_type == llvm::ELF::SHT_NOBITS || target.sh_type == llvm::ELF::SHT_RELA)
      return fail(why, "relocations of a section without contents");
    auto relocations = file.relas(section);
    if (!relocations)
      return failWith(why, "relocations", relocations.takeError());
    const size_t symbols = symbolCounts[section.sh_link];
    for (const auto& relocation : *relocations) {
      const unsigned width = relocationWidth(relocation.getType(false));
      if (width == UINT32_MAX)
        return fail(why, "a relocation of a kind the code generator does not write (" +
                             std::to_string(relocation.getType(false)) + ")");
      if (relocation.getSymbol(false) >= symbols)
        return fail(why, "a relocation names a symbol the object does not have");
      if (relocation.r_offset > target.sh_size || width > target.sh_size - relocation.r_offset)
        return fail(why, "a relocation lies outside its section");
    }
  }
  return true;
}

} // namespace Zemyx::OpenCL::DeviceBackend
