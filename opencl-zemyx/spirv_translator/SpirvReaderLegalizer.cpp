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
  OpUndef = 1,
  OpExtInstImport = 11,
  OpExtInst = 12,
  OpMemoryModel = 14,
  OpTypeBool = 20,
  OpTypeInt = 21,
  OpTypeFloat = 22,
  OpTypeVector = 23,
  OpTypeArray = 28,
  OpTypePointer = 32,
  OpConstantFalse = 42,
  OpConstant = 43,
  OpConstantNull = 46,
  OpSpecConstantOp = 52,
  OpFunction = 54,
  OpFunctionParameter = 55,
  OpFunctionCall = 57,
  OpVariable = 59,
  OpLoad = 61,
  OpStore = 62,
  OpCopyMemory = 63,
  OpCopyMemorySized = 64,
  OpAccessChain = 65,
  OpInBoundsAccessChain = 66,
  OpPtrAccessChain = 67,
  OpInBoundsPtrAccessChain = 70,
  OpCopyObject = 83,
  OpSConvert = 114,
  OpConvertPtrToU = 117,
  OpConvertUToPtr = 120,
  OpPtrCastToGeneric = 121,
  OpGenericCastToPtr = 122,
  OpGenericCastToPtrExplicit = 123,
  OpBitcast = 124,
  OpISub = 130,
  OpSDiv = 135,
  OpSelect = 169,
  OpIEqual = 170,
  OpINotEqual = 171,
  OpPhi = 245,
  OpPtrEqual = 401,
  OpPtrNotEqual = 402,
  OpPtrDiff = 403,
  OpDecorateString = 5632,
  OpMemberDecorateString = 5633,
};

constexpr uint32_t kUserSemantic = 5635;
/// OpTypeVoid to OpTypeForwardPointer: their first operand is the type.
constexpr uint32_t kFirstTypeOpcode = 19;
constexpr uint32_t kLastTypeOpcode = 39;

uint32_t Instruction(uint32_t opcode, uint32_t wordCount) { return wordCount << 16 | opcode; }

/// Opcodes whose first two operands are a result type and a result id, among
/// those that can make a pointer operand (of printf, of a pointer difference).
bool HasTypedResult(uint32_t opcode)
{
  switch (opcode) {
  case OpUndef:
  case OpFunctionParameter:
  case OpFunctionCall:
  case OpLoad:
  case OpPhi:
  case OpSelect:
  case OpConvertUToPtr:
  case OpPtrCastToGeneric:
  case OpGenericCastToPtr:
  case OpGenericCastToPtrExplicit:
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

/// Words of a memory-operand set (mask and the literals and ids its bits
/// take) starting at `operands`, at most `available`.
size_t MemoryOperandWords(const uint32_t* operands, size_t available)
{
  if (available == 0)
    return 0;
  const uint32_t mask = operands[0];
  size_t words = 1;
  for (uint32_t bit : {0x2u /* Aligned */, 0x8u /* MakePointerAvailable */, 0x10u /* MakePointerVisible */})
    if (mask & bit)
      ++words;
  return words <= available ? words : available;
}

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
  // Integer types by width (unsigned), sizes in bytes of the types a pointer
  // difference divides by, the pointer width of the module.
  std::map<uint32_t, uint32_t> unsignedInts;
  std::unordered_map<uint32_t, uint32_t> typeBytes;
  uint32_t pointerBits = 64;
  size_t firstFunction = 0;
  bool readerChanges = false; // pointer comparisons, 1.4 memory operands, annotations on types
  std::unordered_set<uint32_t> typeIds;
  for (size_t index = kHeaderWords; index < count;) {
    const uint32_t* instruction = words + index;
    const uint32_t opcode = instruction[0] & 0xffff;
    const uint32_t wordCount = instruction[0] >> 16;
    if (wordCount == 0 || wordCount > count - index)
      return false;
    if (opcode >= kFirstTypeOpcode && opcode <= kLastTypeOpcode && wordCount >= 2)
      typeIds.insert(instruction[1]);
    if ((opcode == OpTypeInt || opcode == OpTypeFloat) && wordCount >= 3) {
      scalarWords[instruction[1]] = instruction[2] > 32 ? 2 : 1;
      typeBytes[instruction[1]] = instruction[2] / 8;
      if (opcode == OpTypeInt && instruction[2] == 8)
        byteTypes.insert(instruction[1]);
      if (opcode == OpTypeInt && wordCount >= 4 && instruction[3] == 0)
        unsignedInts.emplace(instruction[2], instruction[1]);
    } else if (opcode == OpTypeVector && wordCount >= 4) {
      // Three-component vectors take the room of four.
      auto component = typeBytes.find(instruction[2]);
      if (component != typeBytes.end() && instruction[3] <= 16)
        typeBytes[instruction[1]] = component->second * (instruction[3] == 3 ? 4 : instruction[3]);
    } else if (opcode == OpMemoryModel && wordCount >= 3) {
      pointerBits = instruction[1] == 1 ? 32 : 64;
    } else if (opcode == OpFunction && firstFunction == 0) {
      firstFunction = index;
    } else if (opcode == OpPtrEqual || opcode == OpPtrNotEqual || opcode == OpPtrDiff) {
      readerChanges = true;
    } else if (opcode == OpCopyMemory || (opcode == OpCopyMemorySized && wordCount > 4)) {
      readerChanges = true;
    } else if ((opcode == OpDecorateString && wordCount >= 3 && instruction[2] == kUserSemantic) ||
               (opcode == OpMemberDecorateString && wordCount >= 4 && instruction[3] == kUserSemantic)) {
      readerChanges = true;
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
  if (!nullScalars && printfCasts.empty() && !readerChanges)
    return false;
  if (firstFunction == 0)
    firstFunction = count;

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

  // Pointer comparisons and differences go through integers of the pointer
  // width; the type and the element sizes they divide by are declared before
  // the first function.
  std::vector<uint32_t> declarations;
  uint32_t pointerInt = 0;
  std::map<uint32_t, uint32_t> sizeConstants;
  auto newId = [&]() -> uint32_t { return bound == UINT32_MAX ? 0 : bound++; };
  auto integerOfPointerWidth = [&]() -> uint32_t {
    if (pointerInt)
      return pointerInt;
    auto existing = unsignedInts.find(pointerBits);
    if (existing != unsignedInts.end())
      return pointerInt = existing->second;
    pointerInt = newId();
    declarations.insert(declarations.end(), {Instruction(OpTypeInt, 4), pointerInt, pointerBits, 0});
    return pointerInt;
  };
  auto sizeConstant = [&](uint32_t bytes) -> uint32_t {
    auto existing = sizeConstants.find(bytes);
    if (existing != sizeConstants.end())
      return existing->second;
    const uint32_t type = integerOfPointerWidth();
    const uint32_t id = newId();
    if (pointerBits == 64)
      declarations.insert(declarations.end(), {Instruction(OpConstant, 5), type, id, bytes, 0});
    else
      declarations.insert(declarations.end(), {Instruction(OpConstant, 4), type, id, bytes});
    return sizeConstants[bytes] = id;
  };
  // Element sizes of the pointer differences and pointee types of the copies,
  // decided before any function is written.
  std::unordered_map<size_t, uint32_t> differenceSizes;
  std::unordered_map<size_t, uint32_t> copyTypes;
  for (size_t index = firstFunction; index < count;) {
    const uint32_t* instruction = words + index;
    const uint32_t wordCount = instruction[0] >> 16;
    if ((instruction[0] & 0xffff) == OpPtrDiff && wordCount == 5) {
      auto type = valueTypes.find(instruction[3]);
      auto pointer = type != valueTypes.end() ? pointers.find(type->second) : pointers.end();
      auto bytes = pointer != pointers.end() ? typeBytes.find(pointer->second.pointee) : typeBytes.end();
      if (bytes != typeBytes.end() && bytes->second != 0)
        differenceSizes[index] = sizeConstant(bytes->second);
    }
    if ((instruction[0] & 0xffff) == OpPtrEqual || (instruction[0] & 0xffff) == OpPtrNotEqual)
      integerOfPointerWidth();
    if ((instruction[0] & 0xffff) == OpCopyMemory && wordCount >= 3) {
      auto type = valueTypes.find(instruction[2]);
      auto pointer = type != valueTypes.end() ? pointers.find(type->second) : pointers.end();
      if (pointer != pointers.end())
        copyTypes[index] = pointer->second.pointee;
    }
    index += wordCount;
  }
  if (bound == UINT32_MAX)
    return false;

  legalized.reserve(count + count / 8 + declarations.size());
  legalized.assign(words, words + kHeaderWords);
  for (size_t index = kHeaderWords; index < count;) {
    const uint32_t* instruction = words + index;
    const uint32_t opcode = instruction[0] & 0xffff;
    const uint32_t wordCount = instruction[0] >> 16;
    auto scalar = opcode == OpConstantNull && wordCount == 3 ? scalarWords.find(instruction[1]) : scalarWords.end();
    auto cast = printfCasts.find(index);
    auto difference = differenceSizes.find(index);
    if (index == firstFunction)
      legalized.insert(legalized.end(), declarations.begin(), declarations.end());
    if ((opcode == OpPtrEqual || opcode == OpPtrNotEqual) && wordCount == 5) {
      // As the integers of the two addresses.
      const uint32_t left = newId(), right = newId();
      legalized.insert(legalized.end(), {Instruction(OpConvertPtrToU, 4), pointerInt, left, instruction[3],
                                         Instruction(OpConvertPtrToU, 4), pointerInt, right, instruction[4],
                                         Instruction(opcode == OpPtrEqual ? OpIEqual : OpINotEqual, 5),
                                         instruction[1], instruction[2], left, right});
    } else if (difference != differenceSizes.end()) {
      // (left - right) / element size, converted to the result's width.
      const uint32_t left = newId(), right = newId(), bytes = newId();
      const bool sameWidth = unsignedInts.count(pointerBits) && unsignedInts[pointerBits] == instruction[1];
      const uint32_t quotient = sameWidth ? instruction[2] : newId();
      legalized.insert(legalized.end(), {Instruction(OpConvertPtrToU, 4), pointerInt, left, instruction[3],
                                         Instruction(OpConvertPtrToU, 4), pointerInt, right, instruction[4],
                                         Instruction(OpISub, 5), pointerInt, bytes, left, right,
                                         Instruction(OpSDiv, 5), sameWidth ? instruction[1] : pointerInt, quotient,
                                         bytes, difference->second});
      if (!sameWidth)
        legalized.insert(legalized.end(), {Instruction(OpSConvert, 4), instruction[1], instruction[2], quotient});
    } else if (opcode == OpCopyMemory && wordCount >= 3 && copyTypes.count(index)) {
      // The reader cannot take a copy of a pointee: a load and a store of it,
      // each with the volatile, alignment and non-temporal bits of its side
      // (SPIR-V 1.4 gives the source a set of its own).
      const size_t first = MemoryOperandWords(instruction + 3, wordCount - 3);
      const size_t second = MemoryOperandWords(instruction + 3 + first, wordCount - 3 - first);
      auto access = [&](size_t at, size_t words) {
        std::vector<uint32_t> operands;
        if (words == 0)
          return operands;
        // An alignment bit whose literal the instruction lacks is dropped:
        // the word after the set is not this instruction's.
        const uint32_t mask = instruction[at] & (words >= 2 ? 0x7u : 0x5u);
        operands.push_back(mask);
        if (mask & 0x2u)
          operands.push_back(instruction[at + 1]);
        return operands;
      };
      const std::vector<uint32_t> target = access(3, first);
      const std::vector<uint32_t> source = second ? access(3 + first, second) : target;
      const uint32_t value = newId();
      legalized.insert(legalized.end(), {Instruction(OpLoad, static_cast<uint32_t>(4 + source.size())),
                                         copyTypes[index], value, instruction[2]});
      legalized.insert(legalized.end(), source.begin(), source.end());
      legalized.insert(legalized.end(), {Instruction(OpStore, static_cast<uint32_t>(3 + target.size())),
                                         instruction[1], value});
      legalized.insert(legalized.end(), target.begin(), target.end());
    } else if (opcode == OpCopyMemorySized && wordCount > 4) {
      // One memory-operand set, the source's of SPIR-V 1.4 dropped: it only
      // describes the access.
      const uint32_t kept = static_cast<uint32_t>(4 + MemoryOperandWords(instruction + 4, wordCount - 4));
      legalized.push_back(Instruction(opcode, kept));
      legalized.insert(legalized.end(), instruction + 1, instruction + kept);
    } else if ((opcode == OpDecorateString && wordCount >= 3 && instruction[2] == kUserSemantic) ||
               (opcode == OpMemberDecorateString && wordCount >= 4 && instruction[3] == kUserSemantic)) {
      // Annotations the reader cannot attach to types or members; on other
      // targets the reader keeps them.
      if (opcode == OpDecorateString && !typeIds.count(instruction[1]))
        legalized.insert(legalized.end(), instruction, instruction + wordCount);
    } else if (scalar != scalarWords.end()) {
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
      const uint32_t format = newId();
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
  if (firstFunction == count)
    legalized.insert(legalized.end(), declarations.begin(), declarations.end());
  if (bound == UINT32_MAX)
    return false;
  legalized[kBoundWord] = bound;
  return true;
}

bool UsesDeviceEnqueue(const uint32_t* words, size_t count)
{
  // OpEnqueueMarker through OpBuildNDRange, then the two sub-group block
  // queries.
  constexpr uint32_t firstEnqueueOp = 291, lastEnqueueOp = 304;
  constexpr uint32_t firstSubGroupQuery = 325, lastSubGroupQuery = 326;
  constexpr uint32_t magic = 0x07230203;
  if (!words || count < kHeaderWords || words[0] != magic)
    return false;
  for (size_t at = kHeaderWords; at < count;) {
    const uint32_t length = words[at] >> 16, opcode = words[at] & 0xFFFF;
    if (length == 0)
      return false;
    if ((opcode >= firstEnqueueOp && opcode <= lastEnqueueOp) ||
        (opcode >= firstSubGroupQuery && opcode <= lastSubGroupQuery))
      return true;
    at += length;
  }
  return false;
}

} // namespace Zemyx::OpenCL::SpirvTranslator
