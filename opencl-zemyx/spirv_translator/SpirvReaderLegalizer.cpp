#include "SpirvReaderLegalizer.h"

#include <cstring>
#include <map>
#include <unordered_map>
#include <unordered_set>

namespace Zemyx::OpenCL::SpirvTranslator {

namespace {

constexpr size_t kHeaderWords = 5;
constexpr size_t kBoundWord = 3;
constexpr uint32_t kOpenCLPrintf = 184;

enum Opcode : uint32_t {
  OpExtInstImport = 11,
  OpExtInst = 12,
  OpTypeBool = 20,
  OpTypeInt = 21,
  OpTypeFloat = 22,
  OpTypeArray = 28,
  OpTypePointer = 32,
  OpConstantFalse = 42,
  OpConstant = 43,
  OpConstantNull = 46,
  OpSpecConstantOp = 52,
  OpVariable = 59,
  OpAccessChain = 65,
  OpInBoundsAccessChain = 66,
  OpPtrAccessChain = 67,
  OpInBoundsPtrAccessChain = 70,
  OpCopyObject = 83,
  OpBitcast = 124,
};

uint32_t Instruction(uint32_t opcode, uint32_t wordCount) { return wordCount << 16 | opcode; }

/// Opcodes whose first two operands are a result type and a result id, among
/// those that can make the format operand of printf.
bool HasTypedResult(uint32_t opcode)
{
  switch (opcode) {
  case OpSpecConstantOp:
  case OpVariable:
  case OpAccessChain:
  case OpInBoundsAccessChain:
  case OpPtrAccessChain:
  case OpInBoundsPtrAccessChain:
  case OpCopyObject:
  case OpBitcast:
    return true;
  default:
    return false;
  }
}

bool IsOpenCLImport(const uint32_t* instruction, uint32_t wordCount)
{
  static constexpr char kName[] = "OpenCL.std";
  return wordCount >= 3 && (wordCount - 2) * sizeof(uint32_t) > sizeof(kName) - 1 &&
         std::memcmp(instruction + 2, kName, sizeof(kName)) == 0;
}

struct PointerType {
  uint32_t storage;
  uint32_t pointee;
};

} // namespace

bool LegalizeForReader(const uint32_t* words, size_t count, std::vector<uint32_t>& legalized)
{
  legalized.clear();
  if (!words || count < kHeaderWords)
    return false;
  // Result id of each scalar type: its width in words, 0 for a boolean.
  std::unordered_map<uint32_t, uint32_t> scalarWords;
  std::unordered_set<uint32_t> byteTypes;
  std::unordered_map<uint32_t, uint32_t> arrayElements;
  std::unordered_map<uint32_t, PointerType> pointers;
  std::map<std::pair<uint32_t, uint32_t>, uint32_t> pointerIds;
  std::unordered_map<uint32_t, uint32_t> valueTypes;
  std::unordered_set<uint32_t> openCLImports;
  // printf calls whose format operand points to a byte array rather than to
  // a byte, as clang-22 writes them: by word index, the byte pointer type the
  // format is cast to (its storage class and pointee).
  std::unordered_map<size_t, std::pair<uint32_t, uint32_t>> printfCasts;
  bool nullScalars = false;
  for (size_t index = kHeaderWords; index < count;) {
    const uint32_t* instruction = words + index;
    const uint32_t opcode = instruction[0] & 0xffff;
    const uint32_t wordCount = instruction[0] >> 16;
    if (wordCount == 0 || wordCount > count - index)
      return false;
    if ((opcode == OpTypeInt || opcode == OpTypeFloat) && wordCount >= 3) {
      scalarWords[instruction[1]] = instruction[2] > 32 ? 2 : 1;
      if (opcode == OpTypeInt && instruction[2] == 8)
        byteTypes.insert(instruction[1]);
    } else if (opcode == OpTypeBool && wordCount >= 2) {
      scalarWords[instruction[1]] = 0;
    } else if (opcode == OpTypeArray && wordCount >= 4) {
      arrayElements[instruction[1]] = instruction[2];
    } else if (opcode == OpTypePointer && wordCount >= 4) {
      pointers[instruction[1]] = {instruction[2], instruction[3]};
      pointerIds.emplace(std::make_pair(instruction[2], instruction[3]), instruction[1]);
    } else if (opcode == OpConstantNull && wordCount == 3 && scalarWords.count(instruction[1])) {
      nullScalars = true;
    } else if (opcode == OpExtInstImport && IsOpenCLImport(instruction, wordCount)) {
      openCLImports.insert(instruction[1]);
    } else if (HasTypedResult(opcode) && wordCount >= 3) {
      valueTypes[instruction[2]] = instruction[1];
    } else if (opcode == OpExtInst && wordCount >= 6 && openCLImports.count(instruction[3]) &&
               instruction[4] == kOpenCLPrintf) {
      auto type = valueTypes.find(instruction[5]);
      auto pointer = type != valueTypes.end() ? pointers.find(type->second) : pointers.end();
      auto array = pointer != pointers.end() ? arrayElements.find(pointer->second.pointee) : arrayElements.end();
      if (array != arrayElements.end() && byteTypes.count(array->second))
        printfCasts[index] = {pointer->second.storage, array->second};
    }
    index += wordCount;
  }
  if (!nullScalars && printfCasts.empty())
    return false;

  uint32_t bound = words[kBoundWord];
  // Byte pointer types the casts need that the module lacks, declared right
  // after their byte type.
  std::unordered_map<uint32_t, std::vector<std::pair<uint32_t, uint32_t>>> newPointers;
  for (const auto& [index, type] : printfCasts) {
    if (pointerIds.count(type))
      continue;
    if (bound == UINT32_MAX)
      return false;
    pointerIds[type] = bound;
    newPointers[type.second].push_back({type.first, bound++});
  }

  legalized.reserve(count + count / 8);
  legalized.assign(words, words + kHeaderWords);
  for (size_t index = kHeaderWords; index < count;) {
    const uint32_t* instruction = words + index;
    const uint32_t opcode = instruction[0] & 0xffff;
    const uint32_t wordCount = instruction[0] >> 16;
    auto scalar = opcode == OpConstantNull && wordCount == 3 ? scalarWords.find(instruction[1]) : scalarWords.end();
    auto cast = printfCasts.find(index);
    if (scalar != scalarWords.end()) {
      if (scalar->second == 0) {
        legalized.insert(legalized.end(), {Instruction(OpConstantFalse, 3), instruction[1], instruction[2]});
      } else {
        // The literal of a zero is zero words, also for a 16-bit float, whose
        // high bits are zero.
        legalized.insert(legalized.end(),
                         {Instruction(OpConstant, 3 + scalar->second), instruction[1], instruction[2]});
        legalized.insert(legalized.end(), scalar->second, 0u);
      }
    } else if (cast != printfCasts.end()) {
      if (bound == UINT32_MAX)
        return false;
      const uint32_t format = bound++;
      legalized.insert(legalized.end(),
                       {Instruction(OpBitcast, 4), pointerIds[cast->second], format, instruction[5]});
      const size_t start = legalized.size();
      legalized.insert(legalized.end(), instruction, instruction + wordCount);
      legalized[start + 5] = format;
    } else {
      legalized.insert(legalized.end(), instruction, instruction + wordCount);
      if (opcode == OpTypeInt && wordCount >= 3) {
        auto added = newPointers.find(instruction[1]);
        if (added != newPointers.end())
          for (const auto& [storage, id] : added->second)
            legalized.insert(legalized.end(), {Instruction(OpTypePointer, 4), id, storage, instruction[1]});
      }
    }
    index += wordCount;
  }
  legalized[kBoundWord] = bound;
  return true;
}

} // namespace Zemyx::OpenCL::SpirvTranslator
