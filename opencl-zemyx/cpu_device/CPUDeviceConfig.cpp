#include "CPUDeviceConfig.h"

#include "CPUDetect.h"
#include "SafeString.h"

#include <algorithm>
#include <cctype>

namespace Zemyx::OpenCL::CPUDevice
{

std::mutex CPUDeviceConfig::m_mutex;
std::vector<cl_name_version> CPUDeviceConfig::m_extensions;
std::string CPUDeviceConfig::m_extensionsName;
std::vector<cl_name_version> CPUDeviceConfig::m_c_features;
std::string CPUDeviceConfig::m_OpenCLCFeatureNames;

namespace
{
void appendExtNameVer(const char* name, unsigned major, unsigned minor, unsigned patch,
                      std::string& names, std::vector<cl_name_version>& list)
{
    if (!names.empty())
        names += ' ';
    names += name;
    cl_name_version entry{};
    entry.version = (major << 22) + (minor << 12) + patch;
    Utils::safeStrNCpy(entry.name, sizeof(entry.name), name, sizeof(entry.name) - 1);
    list.push_back(entry);
}

std::string ToLower(std::string text)
{
    std::transform(text.begin(), text.end(), text.begin(),
                   [](unsigned char c) { return static_cast<char>(std::tolower(c)); });
    return text;
}
} // namespace

int CPUDeviceConfig::Initialize(const std::string& path)
{
    return BasicCLConfigWrapper::Initialize(path);
}

uint64_t CPUDeviceConfig::GetForcedGlobalMemSize() const
{
    std::string text;
    if (!ReadInto(text, "CL_CONFIG_CPU_FORCE_GLOBAL_MEM_SIZE"))
        return 0;
    return ParseStringToSize(text);
}

uint64_t CPUDeviceConfig::GetForcedMaxMemAllocSize() const
{
    std::string text;
    if (!ReadInto(text, "CL_CONFIG_CPU_FORCE_MAX_MEM_ALLOC_SIZE"))
        return 0;
    return ParseStringToSize(text);
}

int CPUDeviceConfig::GetVectorizerMode() const
{
    return Read<int>("CL_CONFIG_CPU_VECTORIZER_MODE", -1);
}

int CPUDeviceConfig::GetPassManagerType() const
{
    const std::string value = ToLower(Read<std::string>("CL_CONFIG_LTO_PM", ""));
    if (value == "new")
        return 2;
    if (value == "ocl")
        return 1;
    return 0;
}

bool CPUDeviceConfig::IsDoubleSupported()
{
    // Every x86-64 processor has IEEE double precision in SSE2, which is part of
    // the architecture's baseline; the feature map may still say so explicitly.
#if defined(__x86_64__)
    return true;
#else
    return Utils::CPUDetect::GetInstance()->IsFeatureSupportedOnHost(Utils::CFS_SSE2);
#endif
}

const std::vector<cl_name_version>& CPUDeviceConfig::GetExtensionsWithVersion()
{
    std::lock_guard<std::mutex> lock(m_mutex);
    if (!m_extensions.empty())
        return m_extensions;

    Utils::BasicCLConfigWrapper versionSource;
    const int version = versionSource.GetOpenCLVersion();
    std::string& names = m_extensionsName;
    std::vector<cl_name_version>& list = m_extensions;
    names.reserve(1024);
    list.reserve(48);
    auto add = [&](const char* name, unsigned major = 1, unsigned minor = 0, unsigned patch = 0) {
        appendExtNameVer(name, major, minor, patch, names, list);
    };
    add("cl_khr_spirv_linkonce_odr");
    if (IsDoubleSupported())
        add("cl_khr_fp64");
    add("cl_khr_fp16");
    add("cl_khr_global_int32_base_atomics");
    add("cl_khr_global_int32_extended_atomics");
    add("cl_khr_local_int32_base_atomics");
    add("cl_khr_local_int32_extended_atomics");
    add("cl_ext_float_atomics");
    add("cl_khr_3d_image_writes");
    add("cl_khr_byte_addressable_store");
    add("cl_khr_depth_images");
    add("cl_khr_extended_bit_ops");
    add("cl_khr_icd");
    add("cl_khr_il_program");
    add("cl_khr_suggested_local_work_size");
    add("cl_zemyx_unified_shared_memory");
    add("cl_zemyx_devicelib_assert");
    add("cl_khr_subgroup_ballot");
    add("cl_khr_subgroup_shuffle");
    add("cl_khr_subgroup_shuffle_relative");
    add("cl_khr_subgroup_extended_types");
    add("cl_khr_subgroup_non_uniform_arithmetic");
    add("cl_khr_subgroup_non_uniform_vote");
    add("cl_khr_subgroup_clustered_reduce");
    add("cl_zemyx_subgroups");
    add("cl_zemyx_subgroups_char");
    add("cl_zemyx_subgroups_short");
    add("cl_zemyx_subgroups_long");
    add("cl_zemyx_required_subgroup_size");
    add("cl_zemyx_spirv_subgroups");
    add("cl_khr_int64_base_atomics");
    add("cl_khr_int64_extended_atomics");
    add("cl_zemyx_device_attribute_query");
    add("cl_zemyx_exec_by_local_thread");
    add("cl_zemyx_vec_len_hint");
    add("cl_zemyx_device_partition_by_names");
    add("cl_khr_spir");
    if (version > 3)
    {
        add("cl_khr_image2d_from_buffer");
        add("cl_zemyx_concurrent_dispatch");
    }
    add("cl_khr_device_uuid");
    if (version > 6)
        add("cl_khr_integer_dot_product", 2, 0, 0);
    add("cl_khr_command_buffer", 0, 9, 5);
    add("cl_zemyx_subgroup_local_block_io");
    return m_extensions;
}

const std::string& CPUDeviceConfig::GetExtensions()
{
    GetExtensionsWithVersion();
    return m_extensionsName;
}

const std::vector<cl_name_version>& CPUDeviceConfig::GetOpenCLCFeaturesWithVersion()
{
    std::lock_guard<std::mutex> lock(m_mutex);
    if (!m_c_features.empty())
        return m_c_features;
    m_c_features.reserve(32);
    m_OpenCLCFeatureNames.reserve(1024);
    static const char* const features[] = {
        "__opencl_c_3d_image_writes",
        "__opencl_c_atomic_order_acq_rel",
        "__opencl_c_atomic_order_seq_cst",
        "__opencl_c_atomic_scope_device",
        "__opencl_c_atomic_scope_all_devices",
        "__opencl_c_device_enqueue",
        "__opencl_c_generic_address_space",
        "__opencl_c_fp64",
        "__opencl_c_images",
        "__opencl_c_int64",
        "__opencl_c_pipes",
        "__opencl_c_program_scope_global_variables",
        "__opencl_c_read_write_images",
        "__opencl_c_subgroups",
        "__opencl_c_work_group_collective_functions",
        "__opencl_c_integer_dot_product_input_4x8bit",
        "__opencl_c_integer_dot_product_input_4x8bit_packed",
    };
    const bool doubles = IsDoubleSupported();
    for (const char* name : features)
    {
        // The fp64 feature and cl_khr_fp64 always agree.
        if (!doubles && std::string(name) == "__opencl_c_fp64")
            continue;
        appendExtNameVer(name, 3, 0, 0, m_OpenCLCFeatureNames, m_c_features);
    }
    // cl_ext_float_atomics: what CL_DEVICE_{HALF,SINGLE,DOUBLE}_FP_ATOMIC_CAPABILITIES
    // promise (0x70007: loads and stores, add and min/max, global and local).
    // Single and double precision loads and stores need no feature of their own.
    const auto addFloatAtomics = [&](const char* type, bool loadStore) {
        for (const char* space : {"global", "local"})
            for (const char* operation : {"load_store", "add", "min_max"})
            {
                if (!loadStore && std::string(operation) == "load_store")
                    continue;
                const std::string name =
                    std::string("__opencl_c_ext_") + type + "_" + space + "_atomic_" + operation;
                appendExtNameVer(name.c_str(), 1, 0, 0, m_OpenCLCFeatureNames, m_c_features);
            }
    };
    addFloatAtomics("fp32", false);
    if (doubles)
        addFloatAtomics("fp64", false);
    addFloatAtomics("fp16", true);
    return m_c_features;
}

const std::string& CPUDeviceConfig::GetOpenCLCFeatures()
{
    GetOpenCLCFeaturesWithVersion();
    return m_OpenCLCFeatureNames;
}

} // namespace Zemyx::OpenCL::CPUDevice
