/*
 * Turns an object file in memory into a text listing. dumpObject parses the buffer, sets up a
 * Disassembler for the object's target, then lets the print functions append headers, symbols,
 * code and relocations to one string, which goes to the stream at the end. The ObjectDump
 * constructor registers the x86 target that the set-up looks up, so it has to run first. LLVM's
 * Expected results must be checked and their errors taken, which is why failures are consumed even
 * where they are ignored.
 */
#include "compiler/ObjectDump.h"

#include <llvm/ADT/SmallString.h>
#include <llvm/MC/MCAsmInfo.h>
#include <llvm/MC/MCContext.h>
#include <llvm/MC/MCDisassembler/MCDisassembler.h>
#include <llvm/MC/MCInst.h>
#include <llvm/MC/MCInstPrinter.h>
#include <llvm/MC/MCInstrInfo.h>
#include <llvm/MC/MCRegisterInfo.h>
#include <llvm/MC/MCSubtargetInfo.h>
#include <llvm/MC/MCTargetOptions.h>
#include <llvm/MC/TargetRegistry.h>
#include <llvm/Object/ELFObjectFile.h>
#include <llvm/Object/ObjectFile.h>
#include <llvm/Support/Format.h>
#include <llvm/Support/MemoryBuffer.h>
#include <llvm/Support/TargetSelect.h>
#include <llvm/Support/raw_ostream.h>

#include <map>
#include <mutex>
#include <new>
#include <string>
#include <vector>

namespace Zemyx::OpenCL::DeviceBackend {

namespace {

// Held by dumpObject from start to end, including the final write to the stream.
std::mutex g_dumpMutex;

// An unreadable name gives an empty string, so one bad section does not end the dump.
std::string sectionName(const llvm::object::SectionRef& section) {
  llvm::Expected<llvm::StringRef> name = section.getName();
  if (!name) {
    llvm::consumeError(name.takeError());
    return std::string();
  }
  return name->str();
}

// An executable section counts even when it lacks the ELF flag for being loaded into memory.
bool isAllocated(const llvm::object::SectionRef& section) {
  if (llvm::object::ELFSectionRef(section).getFlags() & llvm::ELF::SHF_ALLOC)
    return true;
  return section.isText();
}

/// Everything the disassembler needs for one object's target.
struct Disassembler {
  // The order of the members matters: the later ones keep references to the earlier ones, and
  // members are destroyed in reverse, so the printer, the disassembler and the context go before
  // the tables they use.
  std::unique_ptr<llvm::MCRegisterInfo> registers;
  std::unique_ptr<llvm::MCAsmInfo> asmInfo;
  std::unique_ptr<llvm::MCSubtargetInfo> subtarget;
  std::unique_ptr<llvm::MCInstrInfo> instrInfo;
  std::unique_ptr<llvm::MCContext> context;
  std::unique_ptr<llvm::MCDisassembler> disassembler;
  std::unique_ptr<llvm::MCInstPrinter> printer;

  // Builds the tools in order of dependence. After an error some members may be null, so the
  // object must not be used then.
  llvm::Error Create(const llvm::object::ObjectFile& object) {
    const llvm::Triple triple = object.makeTriple();
    std::string error;
    const llvm::Target* target = llvm::TargetRegistry::lookupTarget(triple, error);
    if (!target)
      return llvm::createStringError(llvm::inconvertibleErrorCode(), error);
    std::string features;
    // Unreadable features are no reason to fail; the subtarget is then created with none.
    if (auto subtargetFeatures = object.getFeatures())
      features = subtargetFeatures->getString();
    else
      llvm::consumeError(subtargetFeatures.takeError());
    llvm::MCTargetOptions options;
    registers.reset(target->createMCRegInfo(triple));
    // The assembler info is built from the register info, so it is left null when that is missing
    // and the joint test below reports it.
    if (registers)
      asmInfo.reset(target->createMCAsmInfo(*registers, triple, options));
    subtarget.reset(target->createMCSubtargetInfo(triple, "", features));
    instrInfo.reset(target->createMCInstrInfo());
    // Has to come before the context, disassembler and printer are made, because those dereference
    // these four.
    if (!registers || !asmInfo || !subtarget || !instrInfo)
      return llvm::createStringError(llvm::inconvertibleErrorCode(),
                                     "no disassembler for " + triple.str());
    context = std::make_unique<llvm::MCContext>(triple, asmInfo.get(), registers.get(),
                                                subtarget.get());
    disassembler.reset(target->createMCDisassembler(*subtarget, *context));
    printer.reset(target->createMCInstPrinter(triple, 0, *asmInfo, *instrInfo, *registers));
    if (!disassembler || !printer)
      return llvm::createStringError(llvm::inconvertibleErrorCode(),
                                     "no disassembler for " + triple.str());
    printer->setPrintImmHex(true);
    return llvm::Error::success();
  }
};

void printSectionHeaders(const llvm::object::ObjectFile& object, llvm::raw_ostream& out) {
  out << "Sections:\nIdx Name                 Size     VMA              Type\n";
  unsigned index = 0;
  for (const llvm::object::SectionRef& section : object.sections()) {
    std::string type;
    if (section.isText())
      type = "TEXT";
    else if (section.isBSS())
      type = "BSS";
    else if (section.isData())
      type = "DATA";
    // The temporary string from sectionName lives until the end of the whole statement, by which
    // time the formatted text has been written, so its c_str() is valid here. The type column
    // stays blank for sections that are neither code nor data, such as the symbol table.
    out << llvm::format("%3u %-20s %08llx %016llx %s\n", index++, sectionName(section).c_str(),
                        static_cast<unsigned long long>(section.getSize()),
                        static_cast<unsigned long long>(section.getAddress()), type.c_str());
  }
  out << "\n";
}

void printSymbolTable(const llvm::object::ObjectFile& object, llvm::raw_ostream& out) {
  out << "SYMBOL TABLE:\n";
  for (const llvm::object::SymbolRef& symbol : object.symbols()) {
    llvm::Expected<llvm::StringRef> name = symbol.getName();
    llvm::Expected<uint64_t> address = symbol.getAddress();
    llvm::Expected<uint32_t> flags = symbol.getFlags();
    llvm::Expected<llvm::object::SymbolRef::Type> type = symbol.getType();
    llvm::Expected<llvm::object::section_iterator> section = symbol.getSection();
    // A symbol with any unreadable part is left out whole. All five results are consumed, since
    // any of them may hold an error and a dropped one aborts in LLVM builds that check errors.
    if (!name || !address || !flags || !type || !section) {
      llvm::consumeError(name.takeError());
      llvm::consumeError(address.takeError());
      llvm::consumeError(flags.takeError());
      llvm::consumeError(type.takeError());
      llvm::consumeError(section.takeError());
      continue;
    }
    const char scope = (*flags & llvm::object::SymbolRef::SF_Global) ? 'g' : 'l';
    char kind = ' ';
    if (*type == llvm::object::SymbolRef::ST_Function)
      kind = 'F';
    else if (*type == llvm::object::SymbolRef::ST_Data)
      kind = 'O';
    else if (*type == llvm::object::SymbolRef::ST_File)
      kind = 'f';
    // A symbol without a section is undefined unless it is flagged absolute.
    std::string where = "*UND*";
    if (*section != object.section_end())
      where = sectionName(**section);
    else if (*flags & llvm::object::SymbolRef::SF_Absolute)
      where = "*ABS*";
    const uint64_t size = llvm::object::ELFSymbolRef(symbol).getSize();
    // The name is streamed and not passed to format, because a StringRef need not end in a zero
    // byte.
    out << llvm::format("%016llx %c     %c %-16s %016llx ", static_cast<unsigned long long>(*address),
                        scope, kind, where.c_str(), static_cast<unsigned long long>(size))
        << *name << "\n";
  }
  out << "\n";
}

// ELF keeps relocations in sections of their own that point to the section they apply to, so every
// section is searched for those that point at this one. The heading waits for the first record; a
// section without relocations prints nothing.
void printRelocations(const llvm::object::SectionRef& relocated,
                      const llvm::object::ObjectFile& object, llvm::raw_ostream& out) {
  bool header = false;
  for (const llvm::object::SectionRef& section : object.sections()) {
    llvm::Expected<llvm::object::section_iterator> target = section.getRelocatedSection();
    if (!target) {
      llvm::consumeError(target.takeError());
      continue;
    }
    // The end test must come first, as the end iterator must not be dereferenced.
    if (*target == object.section_end() || **target != relocated)
      continue;
    for (const llvm::object::RelocationRef& relocation : section.relocations()) {
      if (!header) {
        out << "RELOCATION RECORDS FOR [" << sectionName(relocated) << "]:\n"
            << "OFFSET           TYPE                     VALUE\n";
        header = true;
      }
      llvm::SmallString<32> type;
      relocation.getTypeName(type);
      std::string value;
      llvm::object::symbol_iterator symbol = relocation.getSymbol();
      // A relocation may have no symbol; its value is then the addend alone.
      if (symbol != object.symbol_end()) {
        if (llvm::Expected<llvm::StringRef> name = symbol->getName())
          value = name->str();
        else
          llvm::consumeError(name.takeError());
      }
      int64_t addend = 0;
      // Relocation sections of the kind without explicit addends return an error here, and the
      // addend stays 0.
      if (llvm::Expected<int64_t> read = llvm::object::ELFRelocationRef(relocation).getAddend())
        addend = *read;
      else
        llvm::consumeError(read.takeError());
      // Printed as sign and magnitude: an addend of -4 on symbol foo shows as foo-0x4, and 0 adds
      // nothing.
      if (addend > 0)
        value += llvm::formatv("+{0:x}", addend).str();
      else if (addend < 0)
        value += llvm::formatv("-{0:x}", -static_cast<uint64_t>(addend)).str();
      out << llvm::format("%016llx %-24s ", static_cast<unsigned long long>(relocation.getOffset()),
                          type.c_str())
          << value << "\n";
    }
  }
  if (header)
    out << "\n";
}

// Decodes the section from its first byte to its last, one instruction after another. Unreadable
// contents print nothing at all, not even the heading.
void disassembleSection(const llvm::object::SectionRef& section,
                        const llvm::object::ObjectFile& object, Disassembler& tools,
                        llvm::raw_ostream& out) {
  llvm::Expected<llvm::StringRef> contents = section.getContents();
  if (!contents) {
    llvm::consumeError(contents.takeError());
    return;
  }
  // Labels: the symbols defined in this section, by address.
  std::multimap<uint64_t, std::string> labels;
  // Several symbols can share an address, hence the multimap; each gets its own label line.
  // Symbols that are undefined, unnamed or unreadable are passed over.
  for (const llvm::object::SymbolRef& symbol : object.symbols()) {
    llvm::Expected<llvm::object::section_iterator> in = symbol.getSection();
    llvm::Expected<uint64_t> address = symbol.getAddress();
    llvm::Expected<llvm::StringRef> name = symbol.getName();
    if (in && address && name && *in != object.section_end() && **in == section &&
        !name->empty())
      labels.emplace(*address, name->str());
    // Run for every symbol, also the good ones: the condition above may stop early and leave later
    // results unchecked.
    llvm::consumeError(in.takeError());
    llvm::consumeError(address.takeError());
    llvm::consumeError(name.takeError());
  }

  out << "Disassembly of section " << sectionName(section) << ":\n";
  const uint64_t base = section.getAddress();
  const llvm::ArrayRef<uint8_t> bytes(reinterpret_cast<const uint8_t*>(contents->data()),
                                      contents->size());
  uint64_t index = 0;
  while (index < bytes.size()) {
    // Labels are looked up only where an instruction starts, by the section's address plus the
    // offset into it.
    auto [first, last] = labels.equal_range(base + index);
    for (auto label = first; label != last; ++label)
      out << "\n" << llvm::format("%016llx", static_cast<unsigned long long>(label->first))
          << " <" << label->second << ">:\n";
    llvm::MCInst instruction;
    uint64_t size = 0;
    const auto status = tools.disassembler->getInstruction(
        instruction, size, bytes.slice(index), base + index, llvm::nulls());
    out << llvm::format("%8llx:", static_cast<unsigned long long>(base + index));
    // Anything but full success, a soft failure included, is shown as unknown.
    if (status == llvm::MCDisassembler::Success) {
      tools.printer->printInst(&instruction, base + index, "", *tools.subtarget, out);
    } else {
      out << "\t<unknown>";
      // At least one byte must be consumed, or the loop would never end on bytes that do not
      // decode.
      if (size == 0)
        size = 1;
    }
    out << "\n";
    index += size;
  }
  out << "\n";
}

} // namespace

// The lookup in Disassembler::Create finds only registered targets. Registering them again with
// each further ObjectDump does no harm.
ObjectDump::ObjectDump() {
  LLVMInitializeX86TargetInfo();
  LLVMInitializeX86TargetMC();
  LLVMInitializeX86Disassembler();
}

// Parse and set-up errors return before the listing is started. The buffer must stay alive during
// the call, since the parsed object refers to its bytes and does not copy them.
llvm::Error ObjectDump::dumpObject(const llvm::MemoryBuffer* buffer, llvm::raw_ostream& out) {
  std::lock_guard<std::mutex> lock(g_dumpMutex);
  try {
    auto object = llvm::object::ObjectFile::createObjectFile(buffer->getMemBufferRef());
    if (!object)
      return object.takeError();
    Disassembler tools;
    if (llvm::Error error = tools.Create(**object))
      return error;
    // Built whole before anything reaches the stream.
    std::string listing;
    llvm::raw_string_ostream text(listing);
    text << buffer->getBufferIdentifier() << ":\tfile format " << (*object)->getFileFormatName()
         << "\n\n";
    printSectionHeaders(**object, text);
    printSymbolTable(**object, text);
    for (const llvm::object::SectionRef& section : (*object)->sections()) {
      // Sections such as .bss occupy no bytes in the file, so there is nothing to decode. Loaded
      // data sections do pass this test, and their bytes are decoded as if they were instructions.
      if (!isAllocated(section) || section.isVirtual() || section.getSize() == 0)
        continue;
      disassembleSection(section, **object, tools, text);
      printRelocations(section, **object, text);
    }
    // The first and only write to the caller's stream, so a failure before this point leaves it
    // untouched.
    out << listing;
    return llvm::Error::success();
  } catch (const std::bad_alloc&) {
    return llvm::createStringError(std::error_code(12, std::generic_category()), "out of memory");
  }
}

} // namespace Zemyx::OpenCL::DeviceBackend
