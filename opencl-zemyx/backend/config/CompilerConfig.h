/*
 * Holds the settings of one compile or image service as plain fields, each served by one read-only
 * getter. A new object carries the in-class defaults until LoadConfig, ApplyRuntimeOptions or
 * SetLoadBuiltins changes them. Nothing here locks, so the settings should be complete before
 * threads share the object.
 */
#pragma once

#include "config/ICompilerConfig.h"

namespace Zemyx::OpenCL::DeviceBackend {

class ICLDevBackendOptions;

/// The configuration of one compile or image service: defaults, then the
/// environment (LoadConfig), then the device's options.
class CompilerConfig : public virtual ICompilerConfig {
public:
  std::string GetCpuArch() const override { return m_cpuArch; }
  std::string GetCpuFeatures() const override { return m_cpuFeatures; }
  size_t GetDeviceMaxWGSize() const override { return m_deviceMaxWGSize; }
  int GetTransposeSize() const override { return m_transposeSize; }
  int GetRTLoopUnrollFactor() const override { return m_rtLoopUnrollFactor; }
  bool GetUseTesko() const override { return m_useTesko; }
  bool GetSerializeWorkGroups() const override { return m_serializeWorkGroups; }
  bool GetLoadBuiltins() const override { return m_loadBuiltins; }
  bool GetDumpHeuristicIRFlag() const override { return m_dumpHeuristicIR; }
  // Returns a reference into this object, so it must not outlive the configuration; the CPU name
  // and features are returned as copies.
  const std::string& GetDumpFilenamePrefix() const override { return m_dumpFilenamePrefix; }
  bool GetStreamingAlways() const override { return m_streamingAlways; }
  int GetExpensiveMemOpts() const override { return m_expensiveMemOpts; }
  int GetPassManagerType() const override { return m_passManagerType; }
  int GetSubGroupConstructionMode() const override { return m_subGroupConstructionMode; }

  // Virtual, so a derived configuration can load further settings; no constructor here calls it.
  virtual void LoadConfig();
  /// Does nothing for a null options object.
  void ApplyRuntimeOptions(const ICLDevBackendOptions* options);
  void SetLoadBuiltins(bool value) { m_loadBuiltins = value; }

private:
  std::string m_cpuArch = "auto";
  std::string m_cpuFeatures;
  size_t m_deviceMaxWGSize = 8192;
  // -1 means automatic, one of the sizes parseTransposeSize accepts; it turns an unlisted size
  // such as 12 into -2.
  int m_transposeSize = -1;
  int m_rtLoopUnrollFactor = 1;
  bool m_useTesko = true;
  bool m_serializeWorkGroups = false;
  bool m_loadBuiltins = true;
  bool m_dumpHeuristicIR = false;
  std::string m_dumpFilenamePrefix;
  bool m_streamingAlways = false;
  int m_expensiveMemOpts = 0;
  int m_passManagerType = 0;
  int m_subGroupConstructionMode = 0;
};

} // namespace Zemyx::OpenCL::DeviceBackend
