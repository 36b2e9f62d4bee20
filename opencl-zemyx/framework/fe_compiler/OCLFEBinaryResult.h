/*
 * Hands results of the compiler front end to callers through abstract interfaces, with the data
 * held in public members that the producer fills in. The getters return pointers into those
 * members, so what a caller receives lasts only until the object is released or the member
 * changes.
 */
#pragma once

#include "FECompilerAPI.h"

#include <llvm/ADT/SmallVector.h>

#include <string>
#include <utility>
#include <vector>

namespace Zemyx::OpenCL::ClangFE {

/// The result object of the driver's tasks. Small modules stay inline.
class OCLFEBinaryResult final : public IOCLFEBinaryResult {
public:
  size_t GetIRSize() const override { return irBytes.size(); }
  // An empty module yields null rather than a pointer to the unused inline buffer; the bytes carry
  // no terminator, so read them with GetIRSize.
  const char* GetIR() const override { return irBytes.empty() ? nullptr : irBytes.data(); }
  const char* GetIRName() const override { return irName.c_str(); }
  int GetIRType() const override { return irType; }
  const char* GetErrorLog() const override { return errorLog.c_str(); }
  void Release() override { delete this; }

  llvm::SmallVector<char, 4096> irBytes;
  std::string errorLog;
  std::string irName;
  int irType = 0;
  /// Only the link task sets it.
  int resultCode = 0;

private:
  // Private, so the object must live on the heap and end through Release.
  ~OCLFEBinaryResult() override = default;
};

class OCLFELinkKernelNamesImpl final : public OCLFELinkKernelNames {
public:
  explicit OCLFELinkKernelNamesImpl(std::string names) : allKernelNames(std::move(names)) {}
  const char* GetAllKernelNames() const override { return allKernelNames.c_str(); }
  void Release() override { delete this; }

  std::string allKernelNames;

private:
  ~OCLFELinkKernelNamesImpl() override = default;
};

class OCLFESpecConstInfoImpl final : public OCLFESpecConstInfo {
public:
  struct Entry {
    uint32_t id;
    uint32_t size;
    std::string typeName;
  };

  uint32_t getSpecConstCount() const override { return static_cast<uint32_t>(entries.size()); }
  // An index at or past getSpecConstCount throws std::out_of_range.
  uint32_t getSpecConstId(uint32_t index) const override { return entries.at(index).id; }
  uint32_t getSpecConstSize(uint32_t index) const override { return entries.at(index).size; }

  std::vector<Entry> entries;
};

} // namespace Zemyx::OpenCL::ClangFE
