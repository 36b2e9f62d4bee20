// The CPU devices a side-by-side bench runs on through the ICD loader: this
// library's, and the peer implementation's (PoCL) when it is installed.
//
// Unless OCL_ICD_VENDORS is set, the loader is pointed at a private folder
// holding this build's .icd file and, when present, the system's pocl.icd, so
// that no other installed platform takes part. The peer is given as many
// threads as the process may run on (POCL_MAX_PTHREAD_COUNT), so that both
// use the same cores under taskset.
#pragma once

#include <CL/cl.h>

#include <sched.h>
#include <stdlib.h>
#include <unistd.h>

#include <cstdio>
#include <cstring>
#include <fstream>
#include <string>
#include <vector>

struct PeerDevice
{
    std::string label; ///< "ours" or "peer"
    cl_platform_id platform = nullptr;
    cl_device_id device = nullptr;
};

/// A context and an in-order queue on one device, released with it.
struct PeerSession
{
    cl_context context = nullptr;
    cl_command_queue queue = nullptr;

    explicit PeerSession(const PeerDevice& device)
    {
        context = clCreateContext(nullptr, 1, &device.device, nullptr, nullptr, nullptr);
        queue = clCreateCommandQueueWithProperties(context, device.device, nullptr, nullptr);
    }
    ~PeerSession()
    {
        if (queue != nullptr)
            clReleaseCommandQueue(queue);
        if (context != nullptr)
            clReleaseContext(context);
    }
    PeerSession(const PeerSession&) = delete;
    PeerSession& operator=(const PeerSession&) = delete;
};

namespace PeerPlatformsDetail
{
inline const char* kPeerIcd = "/etc/OpenCL/vendors/pocl.icd";
inline const char* kPeerName = "Portable Computing Language";

/// The private folder made, or "" when the environment named one.
inline std::string PointLoaderAtOursAndPeer(const char* ourIcd, bool withOurs, bool withPeer)
{
    if (getenv("OCL_ICD_VENDORS") != nullptr)
        return "";
    char folder[] = "/tmp/zemyx-peer-icd-XXXXXX";
    if (mkdtemp(folder) == nullptr)
        return "";
    auto copy = [&](const char* from, const char* name) {
        std::ifstream in(from, std::ios::binary);
        if (!in)
            return;
        std::ofstream out(std::string(folder) + "/" + name, std::ios::binary);
        out << in.rdbuf();
    };
    if (withOurs)
        copy(ourIcd, "zemyxocl.icd");
    if (withPeer)
        copy(kPeerIcd, "pocl.icd");
    setenv("OCL_ICD_VENDORS", folder, 1);
    cpu_set_t set;
    if (sched_getaffinity(0, sizeof(set), &set) == 0 && getenv("POCL_MAX_PTHREAD_COUNT") == nullptr)
        setenv("POCL_MAX_PTHREAD_COUNT", std::to_string(CPU_COUNT(&set)).c_str(), 1);
    return folder;
}

/// The loader has read the folder once the platforms are listed.
inline void RemoveFolder(const std::string& folder)
{
    if (folder.empty())
        return;
    unlink((folder + "/zemyxocl.icd").c_str());
    unlink((folder + "/pocl.icd").c_str());
    rmdir(folder.c_str());
}
} // namespace PeerPlatformsDetail

/// Our CPU device first, then the peer's when it is there. `ourIcd` is the
/// build's .icd file (ZEMYX_ICD_FILE); `only` ("ours" or "peer") lets the
/// loader see that platform alone, so that it starts no other.
inline std::vector<PeerDevice> FindPeerDevices(const char* ourIcd, const std::string& only = "")
{
    const std::string folder = PeerPlatformsDetail::PointLoaderAtOursAndPeer(
        ourIcd, only != "peer", only != "ours");
    std::vector<PeerDevice> devices;
    cl_uint count = 0;
    const cl_int listed = clGetPlatformIDs(0, nullptr, &count);
    PeerPlatformsDetail::RemoveFolder(folder);
    if (listed != CL_SUCCESS || count == 0)
        return devices;
    std::vector<cl_platform_id> platforms(count);
    clGetPlatformIDs(count, platforms.data(), nullptr);
    PeerDevice ours, peer;
    for (cl_platform_id platform : platforms)
    {
        char name[256] = {};
        clGetPlatformInfo(platform, CL_PLATFORM_NAME, sizeof(name) - 1, name, nullptr);
        cl_device_id device = nullptr;
        if (clGetDeviceIDs(platform, CL_DEVICE_TYPE_CPU, 1, &device, nullptr) != CL_SUCCESS)
            continue;
        if (std::strstr(name, PeerPlatformsDetail::kPeerName) != nullptr)
            peer = {"peer", platform, device};
        else if (std::strstr(name, "Zemyx") != nullptr)
            ours = {"ours", platform, device};
    }
    if (ours.device != nullptr)
        devices.push_back(ours);
    if (peer.device != nullptr)
        devices.push_back(peer);
    else if (only.empty())
        std::fprintf(stderr, "peer platform absent: its rows are skipped\n");
    return devices;
}

/// Builds `source` for `device` in `context` and creates its kernel `name`;
/// null, after printing the build log, when the build fails. The program
/// is left in `program` for the caller to release.
inline cl_kernel BuildPeerKernel(const PeerDevice& device, cl_context context,
                                 const std::string& source, const char* name,
                                 cl_program& program)
{
    const char* text = source.c_str();
    program = clCreateProgramWithSource(context, 1, &text, nullptr, nullptr);
    if (clBuildProgram(program, 1, &device.device, "", nullptr, nullptr) != CL_SUCCESS)
    {
        std::string log(1 << 16, '\0');
        clGetProgramBuildInfo(program, device.device, CL_PROGRAM_BUILD_LOG, log.size() - 1,
                              log.data(), nullptr);
        std::fprintf(stderr, "%s: build failed:\n%s\n", device.label.c_str(), log.c_str());
        return nullptr;
    }
    return clCreateKernel(program, name, nullptr);
}
