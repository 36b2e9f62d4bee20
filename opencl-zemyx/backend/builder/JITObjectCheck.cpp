#include "builder/JITObjectCheck.h"

#include <llvm/BinaryFormat/ELF.h>
#include <llvm/Object/ELF.h>
#include <llvm/Support/Error.h>

#include <cstdint>
#include <cstring>
#include <map>
#include <string_view>
#include <vector>

namespace Zemyx::OpenCL::DeviceBackend {

namespace {

using ELF64 = llvm::object::ELFFile<llvm::object::ELF64LE>;
using Section = ELF64::Elf_Shdr;

constexpr uint64_t kMaxAlignment = 4096;
// The JIT's code reaches its data PC-relatively (small code model): the
// sections of one object never span more than 2 GiB.
constexpr uint64_t kMaxPlacedBytes = uint64_t(1) << 31;

/// Adds `size` bytes aligned to `alignment` (a power of two, at most a page)
/// to the bytes placed so far; false once they exceed what the code reaches.
bool place(uint64_t& placed, uint64_t size, uint64_t alignment) {
  if (alignment > 1)
    placed = (placed + alignment - 1) & ~(alignment - 1);
  if (size > kMaxPlacedBytes || placed > kMaxPlacedBytes - size)
    return false;
  placed += size;
  return true;
}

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

/// Relocations that write a symbol's address and nothing else (what debug
/// information uses); every other kind may make the linker add a stub or a
/// table entry in the relocated section.
bool isPlainAddress(uint32_t type) {
  return type == llvm::ELF::R_X86_64_NONE || type == llvm::ELF::R_X86_64_64 ||
         type == llvm::ELF::R_X86_64_32 || type == llvm::ELF::R_X86_64_32S;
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
                  size_t& count, uint64_t& placed, std::string& why) {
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
    // The linker places the section a section symbol names without asking
    // whether there is one.
    if (symbol.getType() == llvm::ELF::STT_SECTION &&
        (index == llvm::ELF::SHN_UNDEF || index >= sections.size()))
      return fail(why, "a section symbol without its section");
    if (index == llvm::ELF::SHN_UNDEF || index == llvm::ELF::SHN_ABS)
      continue;
    if (index == llvm::ELF::SHN_COMMON) {
      if (!isPlaceableAlignment(symbol.st_value, true))
        return fail(why, "a common symbol without an alignment up to a page");
      if (!place(placed, symbol.st_size, symbol.st_value))
        return fail(why, "sections and common symbols larger than the code can reach");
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

/// Reads the little-endian fields of one unwind record without leaving it.
class RecordReader {
public:
  RecordReader(const uint8_t* begin, const uint8_t* end) : m_at(begin), m_end(end) {}

  bool done() const { return m_at == m_end; }
  size_t left() const { return static_cast<size_t>(m_end - m_at); }
  const uint8_t* at() const { return m_at; }

  bool skip(size_t bytes) {
    if (bytes > left())
      return false;
    m_at += bytes;
    return true;
  }
  bool fixed(unsigned bytes, uint64_t& value) {
    if (bytes > left())
      return false;
    value = 0;
    for (unsigned i = 0; i < bytes; ++i)
      value |= uint64_t(m_at[i]) << (8 * i);
    m_at += bytes;
    return true;
  }
  bool uleb(uint64_t& value) {
    value = 0;
    for (unsigned shift = 0; shift < 64; shift += 7) {
      if (done())
        return false;
      const uint8_t byte = *m_at++;
      value |= uint64_t(byte & 0x7F) << shift;
      if (!(byte & 0x80))
        return true;
    }
    return false; // longer than any 64-bit value
  }
  bool sleb() {
    uint64_t ignored;
    return uleb(ignored); // same length rule; the value is not needed
  }
  bool string(const char*& text) {
    const void* nul = std::memchr(m_at, 0, left());
    if (!nul)
      return false;
    text = reinterpret_cast<const char*>(m_at);
    m_at = static_cast<const uint8_t*>(nul) + 1;
    return true;
  }

private:
  const uint8_t* m_at;
  const uint8_t* m_end;
};

// The unwinder keeps 17 register columns on x86-64 (rax … r15 and the return
// address); it asserts on any other when it reads one.
constexpr uint64_t kLastUnwindRegister = 16;

/// Bytes of an address encoded with `encoding`, for the encodings the code
/// generator writes (absolute or PC-relative, 4 or 8 bytes, nothing
/// indirect); 0 for any other, which the unwinder may abort on.
unsigned encodedAddressWidth(uint8_t encoding) {
  if ((encoding & 0x70) != 0x00 && (encoding & 0x70) != 0x10) // absptr, pcrel
    return 0;
  switch (encoding & 0x8F) {
  case 0x00: // absptr
  case 0x04: // udata8
  case 0x0C: // sdata8
    return 8;
  case 0x03: // udata4
  case 0x0B: // sdata4
    return 4;
  default:
    return 0;
  }
}

/// A DWARF expression of a call-frame instruction: known operations whose
/// operands lie within it, registers the unwinder has, no branches.
bool checkFrameExpression(RecordReader& record) {
  uint64_t length = 0, value = 0;
  if (!record.uleb(length) || length > record.left() || length > 64)
    return false;
  RecordReader expression(record.at(), record.at() + length);
  record.skip(length);
  while (!expression.done()) {
    uint64_t op = 0;
    expression.fixed(1, op);
    bool known = true;
    if (op >= 0x30 && op <= 0x4F) // lit0 … lit31
      continue;
    if (op >= 0x50 && op <= 0x6F) { // reg0 … reg31
      known = op - 0x50 <= kLastUnwindRegister;
    } else if (op >= 0x70 && op <= 0x8F) { // breg0 … breg31
      known = op - 0x70 <= kLastUnwindRegister && expression.sleb();
    } else {
      switch (op) {
      case 0x06: case 0x12: case 0x13: case 0x14: case 0x16: case 0x17: // deref dup drop over swap rot
      case 0x19: case 0x1A: case 0x1B: case 0x1C: case 0x1D: case 0x1E: // abs and div minus mod mul
      case 0x1F: case 0x20: case 0x21: case 0x22: case 0x24: case 0x25: // neg not or plus shl shr
      case 0x26: case 0x27: case 0x29: case 0x2A: case 0x2B: case 0x2C: // shra xor eq ge gt le
      case 0x2D: case 0x2E: case 0x96:                                  // lt ne nop
        break;
      case 0x08: case 0x09: case 0x15: case 0x94: // const1u const1s pick deref_size
        known = expression.skip(1);
        break;
      case 0x0A: case 0x0B: // const2u const2s
        known = expression.skip(2);
        break;
      case 0x0C: case 0x0D: // const4u const4s
        known = expression.skip(4);
        break;
      case 0x03: case 0x0E: case 0x0F: // addr const8u const8s
        known = expression.skip(8);
        break;
      case 0x10: case 0x23: // constu plus_uconst
        known = expression.uleb(value);
        break;
      case 0x11: // consts
        known = expression.sleb();
        break;
      case 0x90: // regx
        known = expression.uleb(value) && value <= kLastUnwindRegister;
        break;
      case 0x92: // bregx
        known = expression.uleb(value) && value <= kLastUnwindRegister && expression.sleb();
        break;
      default:
        known = false;
      }
    }
    if (!known)
      return false;
  }
  return true;
}

/// Call-frame instructions of a CIE or FDE, `depth` the remembered states
/// so far: known instructions, operands within the record, registers the
/// unwinder has, every restored state remembered before.
bool checkFrameInstructions(RecordReader record, unsigned& depth) {
  auto reg = [&record] {
    uint64_t value = 0;
    return record.uleb(value) && value <= kLastUnwindRegister;
  };
  auto uleb = [&record] {
    uint64_t value = 0;
    return record.uleb(value);
  };
  while (!record.done()) {
    uint64_t op = 0;
    record.fixed(1, op);
    bool known = true;
    switch (op & 0xC0) {
    case 0x40: // advance_loc
      continue;
    case 0x80: // offset: register in the low bits, then its offset
      known = (op & 0x3F) <= kLastUnwindRegister && uleb();
      break;
    case 0xC0: // restore
      known = (op & 0x3F) <= kLastUnwindRegister;
      break;
    default:
      switch (op) {
      case 0x00: // nop
        break;
      case 0x02: known = record.skip(1); break; // advance_loc1
      case 0x03: known = record.skip(2); break; // advance_loc2
      case 0x04: known = record.skip(4); break; // advance_loc4
      case 0x05: case 0x14: case 0x2F: // offset_extended val_offset GNU_negative_offset_extended
        known = reg() && uleb();
        break;
      case 0x06: case 0x07: case 0x08: case 0x0D: // restore_extended undefined same_value def_cfa_register
        known = reg();
        break;
      case 0x09: // register
        known = reg() && reg();
        break;
      case 0x0A: // remember_state
        ++depth;
        break;
      case 0x0B: // restore_state
        known = depth > 0;
        --depth;
        break;
      case 0x0C: // def_cfa
        known = reg() && uleb();
        break;
      case 0x0E: case 0x2E: // def_cfa_offset GNU_args_size
        known = uleb();
        break;
      case 0x0F: // def_cfa_expression
        known = checkFrameExpression(record);
        break;
      case 0x10: case 0x16: // expression val_expression
        known = reg() && checkFrameExpression(record);
        break;
      case 0x11: case 0x12: case 0x15: // offset_extended_sf def_cfa_sf val_offset_sf
        known = reg() && record.sleb();
        break;
      case 0x13: // def_cfa_offset_sf
        known = record.sleb();
        break;
      default: // set_loc and anything else
        known = false;
      }
    }
    if (!known)
      return false;
  }
  return true;
}

/// What a CIE tells the FDEs that name it.
struct CommonInformation {
  uint8_t addressEncoding = 0; // absptr unless 'R' says otherwise
  bool augmentationData = false; // 'z': FDEs carry an augmentation length
  unsigned rememberedStates = 0;
};

/// A symbol's section and value as a relocation at `offset` of `relocations`
/// names them.
struct RelocatedAddress {
  uint32_t type = 0;
  uint16_t section = 0;
  uint64_t value = 0;
  int64_t addend = 0;
};

/// The unwind records of `.eh_frame` (`sections[index]`): the unwinder walks
/// them as soon as anything in the process unwinds, and again when the
/// program is released, so they must be records it reads safely. The
/// records fill the section exactly (the linker adds the terminator), each
/// FDE names a CIE before it, augmentations and encodings are the ones the
/// code generator writes, call-frame instructions are well formed, and each
/// FDE covers a range of code within an executable section through one
/// relocation of its start; no other byte of the section is relocated.
bool checkUnwindRecords(const ELF64& file, llvm::ArrayRef<Section> sections, size_t index,
                        std::string& why) {
  const Section& frames = sections[index];
  if (frames.sh_type == llvm::ELF::SHT_NOBITS)
    return fail(why, "unwind records without contents");
  auto contents = file.getSectionContents(frames);
  if (!contents)
    return failWith(why, "unwind records", contents.takeError());

  // Relocations of the section, by offset; the symbol tables were checked.
  std::map<uint64_t, RelocatedAddress> relocated;
  for (const Section& section : sections) {
    if (section.sh_type != llvm::ELF::SHT_RELA || section.sh_info != index)
      continue;
    auto relocations = file.relas(section);
    auto symbols = file.symbols(&sections[section.sh_link]);
    if (!relocations || !symbols) {
      llvm::consumeError(relocations.takeError());
      llvm::consumeError(symbols.takeError());
      return fail(why, "relocations of the unwind records");
    }
    for (const auto& relocation : *relocations) {
      const auto& symbol = (*symbols)[relocation.getSymbol(false)];
      RelocatedAddress address{relocation.getType(false), symbol.st_shndx, symbol.st_value,
                               relocation.r_addend};
      if (!relocated.emplace(relocation.r_offset, address).second)
        return fail(why, "one field of the unwind records relocated twice");
    }
  }

  const uint8_t* begin = contents->data();
  const uint8_t* end = begin + contents->size();
  std::map<uint64_t, CommonInformation> cies; // by offset in the section
  size_t fieldsRelocated = 0;
  RecordReader records(begin, end);
  while (!records.done()) {
    const uint64_t recordOffset = records.at() - begin;
    uint64_t length = 0, id = 0;
    if (!records.fixed(4, length))
      return fail(why, "an unwind record cut short");
    if (length == 0 || length == 0xFFFFFFFF || length > records.left() || length < 4)
      return fail(why, "an unwind record whose length leaves its section");
    RecordReader record(records.at(), records.at() + length);
    records.skip(length);
    const uint64_t idOffset = record.at() - begin;
    record.fixed(4, id);

    if (id == 0) { // CIE
      CommonInformation cie;
      uint64_t version = 0, returnRegister = 0, augmentationLength = 0;
      const char* augmentation = nullptr;
      if (!record.fixed(1, version) || (version != 1 && version != 3) ||
          !record.string(augmentation))
        return fail(why, "an unwind CIE of a version or augmentation the unwinder cannot read");
      const std::string_view text(augmentation);
      if (!text.empty() && (text[0] != 'z' || text.find_first_not_of("RS", 1) != std::string_view::npos))
        return fail(why, "an unwind CIE augmentation the code generator does not write (" +
                             std::string(text) + ")");
      if (!record.sleb() || !record.sleb() || // code and data alignment
          !(version == 1 ? record.fixed(1, returnRegister) : record.uleb(returnRegister)) ||
          returnRegister > kLastUnwindRegister)
        return fail(why, "an unwind CIE with a return register the unwinder does not have");
      if (!text.empty()) {
        cie.augmentationData = true;
        if (!record.uleb(augmentationLength) || augmentationLength > record.left())
          return fail(why, "an unwind CIE augmentation longer than its record");
        RecordReader data(record.at(), record.at() + augmentationLength);
        record.skip(augmentationLength);
        for (char letter : text.substr(1)) {
          uint64_t encoding = 0;
          if (letter == 'R' && (!data.fixed(1, encoding) ||
                                encodedAddressWidth(static_cast<uint8_t>(encoding)) == 0))
            return fail(why, "an unwind CIE with an address encoding the unwinder cannot read");
          cie.addressEncoding = static_cast<uint8_t>(encoding);
        }
      }
      if (!checkFrameInstructions(record, cie.rememberedStates))
        return fail(why, "unwind instructions the unwinder cannot follow");
      cies[recordOffset] = cie;
      continue;
    }

    // FDE: the CIE pointer counts back from its own field.
    if (id > idOffset)
      return fail(why, "an unwind FDE whose CIE lies before its section");
    auto cie = cies.find(idOffset - id);
    if (cie == cies.end())
      return fail(why, "an unwind FDE whose CIE pointer names no CIE before it");
    const uint8_t encoding = cie->second.addressEncoding;
    const unsigned width = encodedAddressWidth(encoding);
    const uint64_t startOffset = record.at() - begin;
    uint64_t start = 0, range = 0, augmentationLength = 0;
    if (!record.fixed(width, start) || !record.fixed(width, range))
      return fail(why, "an unwind FDE cut short");
    if (cie->second.augmentationData &&
        (!record.uleb(augmentationLength) || !record.skip(augmentationLength)))
      return fail(why, "an unwind FDE augmentation longer than its record");
    unsigned depth = cie->second.rememberedStates;
    if (!checkFrameInstructions(record, depth))
      return fail(why, "unwind instructions the unwinder cannot follow");

    // The start is the relocated address of code; the range stays within
    // the code's section.
    auto address = relocated.find(startOffset);
    if (address == relocated.end())
      return fail(why, "an unwind FDE for code the object does not relocate");
    ++fieldsRelocated;
    const bool pcRelative = (encoding & 0x70) == 0x10;
    const uint32_t expectedType =
        width == 4 ? (pcRelative ? llvm::ELF::R_X86_64_PC32 : llvm::ELF::R_X86_64_32)
                   : (pcRelative ? llvm::ELF::R_X86_64_PC64 : llvm::ELF::R_X86_64_64);
    const RelocatedAddress& code = address->second;
    if (code.type != expectedType || code.section == llvm::ELF::SHN_UNDEF ||
        code.section >= sections.size() ||
        (sections[code.section].sh_flags & (llvm::ELF::SHF_ALLOC | llvm::ELF::SHF_EXECINSTR)) !=
            (llvm::ELF::SHF_ALLOC | llvm::ELF::SHF_EXECINSTR))
      return fail(why, "an unwind FDE for something other than the object's code");
    const uint64_t codeSize = sections[code.section].sh_size;
    const uint64_t first = code.value + static_cast<uint64_t>(code.addend);
    if (code.addend < 0 ? 0 - static_cast<uint64_t>(code.addend) > code.value : first < code.value)
      return fail(why, "an unwind FDE for code before its section");
    if (first > codeSize || range > codeSize - first)
      return fail(why, "an unwind FDE for code outside its section");
  }
  if (fieldsRelocated != relocated.size())
    return fail(why, "a relocation of the unwind records outside the starts of their FDEs");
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
  uint64_t placed = 0; // bytes the linker places, zero-filled ones included
  for (size_t i = 0; i < sections.size(); ++i) {
    const Section& section = sections[i];
    if (auto name = file.getSectionName(section); !name)
      return failWith(why, "section name", name.takeError());
    const bool allocated = (section.sh_flags & llvm::ELF::SHF_ALLOC) != 0;
    if (!isPlaceableAlignment(section.sh_addralign, allocated))
      return fail(why, "a section without an alignment up to a page");
    if (allocated && !place(placed, section.sh_size, section.sh_addralign))
      return fail(why, "sections and common symbols larger than the code can reach");
    if (section.sh_type != llvm::ELF::SHT_NOBITS)
      if (auto contents = file.getSectionContents(section); !contents)
        return failWith(why, "section contents", contents.takeError());
    if (section.sh_type == llvm::ELF::SHT_SYMTAB_SHNDX)
      return fail(why, "extended section indexes");
    if (section.sh_flags & llvm::ELF::SHF_TLS)
      return fail(why, "a thread-local section (the code uses emulated thread-local storage)");
    if (section.sh_type == llvm::ELF::SHT_SYMTAB &&
        !checkSymbols(file, section, sections, symbolCounts[i], placed, why))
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
    // The linker does not place a section that is not allocated (debug
    // information) but still writes the stubs and table entries of its
    // relocations there: only plain addresses are let through.
    const bool placedTarget = (target.sh_flags & llvm::ELF::SHF_ALLOC) != 0;
    auto relocations = file.relas(section);
    if (!relocations)
      return failWith(why, "relocations", relocations.takeError());
    const size_t symbols = symbolCounts[section.sh_link];
    for (const auto& relocation : *relocations) {
      const unsigned width = relocationWidth(relocation.getType(false));
      if (width == UINT32_MAX)
        return fail(why, "a relocation of a kind the code generator does not write (" +
                             std::to_string(relocation.getType(false)) + ")");
      if (!placedTarget && !isPlainAddress(relocation.getType(false)))
        return fail(why, "a relocation needing a stub in a section the linker does not place");
      if (relocation.getSymbol(false) >= symbols)
        return fail(why, "a relocation names a symbol the object does not have");
      if (relocation.r_offset > target.sh_size || width > target.sh_size - relocation.r_offset)
        return fail(why, "a relocation lies outside its section");
    }
  }

  // The linker hands sections of this name to the unwinder.
  for (size_t i = 0; i < sections.size(); ++i)
    if (auto name = file.getSectionName(sections[i]); name && *name == ".eh_frame")
      if (!checkUnwindRecords(file, sections, i, why))
        return false;
  return true;
}

} // namespace Zemyx::OpenCL::DeviceBackend
