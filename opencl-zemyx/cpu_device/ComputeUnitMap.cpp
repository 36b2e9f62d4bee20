/*
 * Turns the process affinity mask, two environment variables and the socket and NUMA layout into a
 * table from compute unit to processor. GatherComputeUnitMapInput does the reading of environment
 * and system, and calculateComputeUnitMap works only on the struct it is handed, so placements can
 * be tried without the matching hardware. The calculation starts from the identity map and returns
 * early, with warnings, when the mask or unusable settings decide the outcome. Otherwise it first
 * picks a position for each compute unit and only at the end translates positions into processor
 * numbers.
 */
#include "ComputeUnitMap.h"

#include "ClUtils.h"
#include "ConfigFile.h"
#include "SystemInfo.h"
#include "ThreadUtils.h"

#include <algorithm>
#include <cctype>

namespace Zemyx::OpenCL::CPUDevice
{

namespace
{
std::string ToLower(std::string text)
{
    // The lambda takes unsigned char because std::tolower is undefined for negative values other
    // than EOF, which a plain char can hold.
    std::transform(text.begin(), text.end(), text.begin(),
                   [](unsigned char c) { return static_cast<char>(std::tolower(c)); });
    return text;
}

bool ReadVariable(const char* name, const char* alias, std::string& value)
{
    // The alias is consulted only when the first name yields nothing, so the first name wins if
    // both are set.
    return Utils::getEnvVar(value, name) || Utils::getEnvVar(value, alias);
}
} // namespace

ComputeUnitMapResult calculateComputeUnitMap(const ComputeUnitMapInput& in)
{
    ComputeUnitMapResult result;
    const uint32_t n = in.numProcessors;
    std::vector<uint32_t>& map = result.map;
    map.resize(n);
    for (uint32_t i = 0; i < n; ++i)
        map[i] = i;
    auto warn = [&](const char* text) { result.warnings.emplace_back(text); };

    const std::string places = in.placesGiven ? ToLower(in.places) : std::string("cores");

    // A mask that does not cover every processor decides the map alone.
    bool maskRestricts = false;
    // With n = 2, a mask of {2, 3} changes the map to 2, 3 and wins over both variables, while {0,
    // 1} leaves the identity and lets them be considered.
    for (uint32_t i = 0; i < n && i < in.affinityMask.size(); ++i)
    {
        map[i] = in.affinityMask[i];
        maskRestricts |= map[i] != i;
    }
    if (maskRestricts)
    {
        if (in.affinityGiven)
            warn("SYCL_CPU_CU_AFFINITY: Value is ignored since CPU affinity mask is set.");
        if (in.placesGiven)
            warn("SYCL_CPU_PLACES: Value is ignored since CPU affinity mask is set.");
        return result;
    }

    const uint32_t sockets = in.sockets;
    const uint32_t nodes = in.numaNodes;
    // Past this point n / 2, sockets and nodes are all nonzero, which the divisions and remainders
    // below rely on.
    if (n <= 1 || sockets == 0 || nodes == 0)
    {
        if (in.affinityGiven)
            warn("SYCL_CPU_CU_AFFINITY: Value is ignored since there is only one CPU core.");
        if (in.placesGiven)
            warn("SYCL_CPU_PLACES: Value is ignored since there is only one CPU core.");
        return result;
    }

    if (!in.affinityGiven)
    {
        if (in.placesGiven && places != "numa_domains")
            warn("SYCL_CPU_PLACES: Value is ignored since SYCL_CPU_CU_AFFINITY is not set.");
        return result;
    }

    const std::string affinity = ToLower(in.affinity);
    if (affinity != "close" && affinity != "spread" && affinity != "master")
    {
        warn("SYCL_CPU_CU_AFFINITY: Value is invalid; ignored. Valid values are close, spread "
             "and master.");
        return result;
    }
    // Set before the places are checked, so a valid affinity keeps this permission even when the
    // map then stays the identity.
    result.pinMasterAllowed = true;

    if (!in.placesGiven)
    {
        warn("SYCL_CPU_CU_AFFINITY: Value is ignored since SYCL_CPU_PLACES is not set.");
        return result;
    }
    if (places != "cores" && places != "numa_domains" && places != "sockets" &&
        places != "threads")
    {
        warn("SYCL_CPU_PLACES: Value is invalid; ignored. Valid values are sockets, "
             "numa_domains, cores and threads.");
        return result;
    }

    // Processor order X: node by node, the two hardware threads of a core
    // interleaved. Positions no node list fills keep their own number, so a
    // node list shorter than node 0's never leaves a stale entry behind.
    const bool ht = in.hyperThreading;
    std::vector<uint32_t> order;
    if (nodes > 1 && !in.nodeProcessors.empty())
    {
        const uint32_t c = static_cast<uint32_t>(in.nodeProcessors[0].size());
        // At least n entries, so every position below n can be looked up at the end even if the
        // node lists cover fewer.
        order.resize(std::max<size_t>(size_t(nodes) * c, n));
        for (uint32_t p = 0; p < order.size(); ++p)
            order[p] = p;
        for (uint32_t k = 0; k < nodes && k < in.nodeProcessors.size(); ++k)
        {
            const std::vector<uint32_t>& list = in.nodeProcessors[k];
            for (uint32_t j = 0; j < c; ++j)
            {
                // With c = 4 and hyper-threading, j = 0, 1, 2, 3 reads entries 0, 2, 1, 3, so {0,
                // 1, 4, 5} becomes 0, 4, 1, 5. This takes the second half of a list to hold the
                // siblings of the first half.
                const uint32_t source = ht ? ((j % 2 == 0) ? j / 2 : c / 2 + j / 2) : j;
                if (source < list.size())
                    order[k * c + j] = list[source];
            }
        }
    }
    else
    {
        order.resize(n);
        for (uint32_t p = 0; p < n; ++p)
            order[p] = p;
    }

    const uint32_t perSocket = n / sockets;
    std::vector<std::vector<uint32_t>> socketPositions;
    if (ht && places == "sockets")
    {
        socketPositions.resize(sockets);
        for (uint32_t p = 0; p < n; ++p)
        {
            auto it = in.processorToSocket.find(order[p]);
            if (it != in.processorToSocket.end() && it->second < sockets)
                socketPositions[it->second].push_back(p);
        }
        // Each socket must supply its equal share, for example 4 positions for n = 8 on 2 sockets;
        // otherwise the still untouched identity map is returned.
        for (const std::vector<uint32_t>& list : socketPositions)
            if (list.size() < perSocket)
            {
                warn("SYCL_CPU_CU_AFFINITY: Value is ignored due to internal error.");
                warn("SYCL_CPU_PLACES: Value is ignored due to internal error.");
                return result;
            }
    }
    // Returns n when the socket has no such position; the f < n test below then leaves that entry
    // alone.
    auto socketAt = [&](uint32_t s, uint32_t index) -> uint32_t {
        const std::vector<uint32_t>& list = socketPositions[s];
        return index < list.size() ? list[index] : n;
    };

    const uint32_t T = in.maxThreads;
    const uint32_t half = n / 2;
    const uint32_t perNode = n / nodes;
    for (uint32_t i = 0; i < n; ++i)
    {
        // Master has no branch below, so it keeps f = i and follows the processor order directly.
        uint32_t f = i;
        if (affinity == "close")
        {
            // For n = 8, up to 4 threads get positions 0, 2, 4, 6, one per core when siblings are
            // adjacent. With more threads and cores, the sequence is 0, 2, 4, 6, 1, 3, 5, 7:
            // second hardware threads come last.
            if (T <= half)
                f = 2 * i;
            else if (places == "cores")
                f = i / half + 2 * (i % half);
        }
        else if (affinity == "spread")
        {
            // h is the first position of the node whose turn it is. For n = 8 and 2 nodes, compute
            // units 0 to 3 get 0, 4, 2, 6 with at most 4 threads; with more threads and no
            // hyper-threading the order is 0, 4, 1, 5, 2, 6, 3, 7.
            const uint32_t h = (i % nodes) * perNode;
            if (T <= half)
            {
                if (ht && places == "sockets")
                    f = socketAt(i % sockets, std::min(2 * (i / sockets), perSocket - 1));
                else
                    f = h + 2 * (i / nodes);
            }
            else if (!ht)
                f = i / nodes + h;
            else if (places == "cores")
                f = i / half + h + 2 * (((i - (i % nodes)) % half) / nodes);
            else if (places == "sockets")
                f = socketAt(i % sockets, i / sockets);
            else
                f = i / nodes + h;
        }
        if (f < n)
            map[i] = f;
    }
    // Until here the map holds positions; this replaces them with processor numbers, so it must
    // run once, after all placement.
    for (uint32_t i = 0; i < n; ++i)
        map[i] = map[i] < order.size() ? order[map[i]] : map[i];
    return result;
}

ComputeUnitMapInput GatherComputeUnitMapInput(uint32_t numProcessors, uint32_t maxThreads)
{
    ComputeUnitMapInput in;
    in.numProcessors = numProcessors;
    in.maxThreads = maxThreads;
    in.affinityGiven = ReadVariable("SYCL_CPU_CU_AFFINITY", "MORVA_CPU_CU_AFFINITY", in.affinity);
    in.placesGiven = ReadVariable("SYCL_CPU_PLACES", "MORVA_CPU_PLACES", in.places);

    affinityMask_t mask;
    CPU_ZERO(&mask);
    // On failure the mask list stays empty, and the calculation then treats the process as
    // unrestricted.
    if (clGetThreadAffinityMask(&mask, clMyParentThreadId()) == 0)
    {
        std::vector<unsigned> processors(numProcessors);
        clTranslateAffinityMask(&mask, processors.data(), processors.size());
        for (uint32_t i = 0; i < numProcessors && i < CPU_SETSIZE; ++i)
            if (i < processors.size())
                in.affinityMask.push_back(processors[i]);
        // Entries the mask did not fill stay as they are in the map.
        const uint32_t present = static_cast<uint32_t>(CPU_COUNT(&mask));
        // The vector began as zeros, and a leftover zero would read as processor 0 and make the
        // mask look restrictive.
        if (present < in.affinityMask.size())
            in.affinityMask.resize(present);
    }

    in.sockets = Utils::GetNumberOfCpuSockets();
    in.numaNodes = Utils::GetMaxNumaNode();
    in.hyperThreading = Utils::IsHyperThreadingEnabled();
    // Stops at the first unreadable node to keep list index equal to node number; positions of the
    // nodes after it keep their own numbers.
    for (uint32_t k = 0; k < in.numaNodes; ++k)
    {
        std::vector<unsigned int> list;
        if (!Utils::GetProcessorIndexFromNumaNode(k, list))
            break;
        in.nodeProcessors.emplace_back(list.begin(), list.end());
    }
    for (const auto& [processor, socket] : Utils::GetProcessorToSocketMap())
        in.processorToSocket.emplace(processor, socket);
    return in;
}

} // namespace Zemyx::OpenCL::CPUDevice
