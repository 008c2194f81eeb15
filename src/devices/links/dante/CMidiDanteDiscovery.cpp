// Discovery of the Dante link: browse for the maker's devices, sort them by name, resolve each
// one's address, then open the two UDP sockets.

#include "devices/links/dante/CMidiDante.h"
#include "devices/links/dante/DnsSdLibrary.h"

#include "log/LoggedCondition.h"
#include "log/ProgramLog.h"
#include "platform/MillisecondClock.h"

#include <algorithm>
#include <atomic>
#include <cstring>
#include <functional>
#include <thread>

namespace
{
constexpr juce::uint32 browseTimeMs = 1000;
// This limit applies to each device in turn, not to the whole scan: with five devices that never
// answer, a scan takes about 1000 + 5 * 1000 = 6000 ms.
constexpr juce::uint32 resolveTimeMs = 1000;
constexpr juce::uint32 maxStepTimeoutMs = 1000;
// The browse's own socket counts too, so at most 17 detail reads run at the same time.
constexpr int browseMaxSockets = 18;
constexpr unsigned browseTypes = DB_BROWSE_TYPE_DEVICES | DB_BROWSE_TYPE_DEVICE_DETAILS;
// Matching uses the bytes before the first zero, so a device must advertise exactly these four
// letters, in the same case and with nothing after them.
constexpr uint8_t manufacturerFilter[8] = {'V', 'a', 'r', 'k', 0, 0, 0, 0};

// Set once a discovery has found nothing, so a machine without Dante logs that only once.
std::atomic<bool> noConnectionsNoted{false};

// A scan's first failing step, while scans keep failing (each scan makes a new link).
LoggedCondition browseTrouble;

// Clearing the slot and copying at most size - 1 bytes keeps a zero at the end, so a name that is
// too long is cut but still ends as a C string.
void copyName (std::array<char, CMidiDante::nameSlotSize>& slot, const char* name)
{
    std::fill (slot.begin(), slot.end(), 0);
    std::strncpy (slot.data(), name, slot.size() - 1);
}

template <typename Table>
void sortNames (Table& table, int count)
{
    std::sort (table.begin(), table.begin() + count,
               [] (const auto& a, const auto& b)
               { return std::strcmp (a.data(), b.data()) < 0; });
}

// The condition is tested before each step, so one that already holds costs no wait. Time is
// checked only between steps, so a step that blocks can overrun the limit.
void runFor (juce::uint32 durationMs, const std::function<bool()>& done, const std::function<void()>& step)
{
    const auto start = tavo::millisecondCounter();
    while (!done() && tavo::millisecondCounter() - start < durationMs)
        step();
}
} // namespace

uint16_t CMidiDante::Discover()
{
    if (!noConnectionsNoted)
        logLine ("CMidiDante::GetNumberOfConnections");

    numConnections = tavo::loadDnsSdFunctions (dnssdLibrary, dnssd) ? BrowseAndResolve() : 0;

    // The && matters: exchange sets the flag only when the scan came back empty, and its old value
    // lets just the first such scan log.
    if (numConnections == 0 && !noConnectionsNoted.exchange (true))
        logLine ("CMidiDante::GetNumberOfConnections: No Connections Found!");

    return numConnections;
}

void CMidiDante::ClearDiscoveryState()
{
    listenSocket.close();
    sendSocket.close();
    numConnections = numBrowsedNames = 0;
    for (auto* table : {&browsedNames, &connectionNames})
        for (auto& slot : *table)
            slot.fill (0);
    addresses.fill (0);
    addressFound.fill (0);
    alternatePort.fill (0);
    receiveBuffer.fill (0);
    for (auto& queue : queues)
        queue.reset();
    dante_sockets_clear (&socketSets);
}

// Runs a whole scan on the calling thread, blocking until it ends. Names arrive through
// NodeChanged and addresses through DeviceChanged, both called from inside RunEventLoopStep. The
// kit objects live only for this call, while the names, addresses and opened sockets stay in the
// link.
uint16_t CMidiDante::BrowseAndResolve()
{
    ClearDiscoveryState();

    // A failure usually repeats at every scan (no DNS-SD daemon): logged when it starts and ends.
    juce::String trouble;
    auto fail = [&trouble] (const char* step, dante_error error)
    {
        if (trouble.isEmpty())
            trouble = "Error " + juce::String (step) + " " + juce::String (error);
    };

    dapi* api = nullptr;
    if (auto error = dapi_new (&api, dnssd); error != DANTE_OK)
    {
        fail ("dapi_new", error);
        browseTrouble.update (trouble);
        return 0;
    }
    runtime = dapi_get_runtime (api);

    db_browse* browse = nullptr;
    if (auto error = db_browse_new (dapi_get_env (api), browseTypes, &browse); error != DANTE_OK)
    {
        fail ("db_browse_new", error);
        browseTrouble.update (trouble);
        // The runtime belongs to the API object, so the pointer kept in the link has to be cleared
        // along with it.
        dapi_delete (api);
        runtime = nullptr;
        return 0;
    }

    // Failing here does not end the scan: the browse keeps its default limit of DANTE_MAX_SOCKETS.
    if (auto error = db_browse_set_max_sockets (browse, browseMaxSockets); error != DANTE_OK)
        fail ("db_browse_set_max_sockets", error);

    // Context and callbacks go in before the start, because db_browse_start_config itself calls
    // SocketsChanged, which finds the link through the context.
    db_browse_set_context (browse, this);
    db_browse_set_node_changed_callback (browse, &CMidiDante::NodeChanged);
    db_browse_set_sockets_changed_callback (browse, &CMidiDante::SocketsChanged);

    if (auto error = dr_devices_new_dapi (api, &deviceResolution); error != DANTE_OK)
        fail ("dr_devices_new_dapi", error);
    else
        dr_devices_set_context (deviceResolution, this);

    db_browse_set_manufacturer_filter (browse, manufacturerFilter);

    db_browse_config config;
    db_browse_config_init_defaults (&config);
    if (auto error = db_browse_start_config (browse, &config); error != DANTE_OK)
        fail ("db_browse_start_config", error);
    browseTrouble.update (trouble);

    // The condition is never true, so browsing uses its full time; no reply marks the last device.
    runFor (
        browseTimeMs, []
        { return false; },
        [this]
        { RunEventLoopStep(); });

    // Sorting has to come before resolving: addresses are stored by index, so moving a name
    // afterwards would pair it with another device's address.
    sortNames (browsedNames, numBrowsedNames);
    sortNames (connectionNames, numConnections);

    // The browse is still live during these waits. A device reported meanwhile is appended behind
    // the sorted names, leaving earlier indexes alone, and is resolved too because the count is
    // read again on each pass.
    if (deviceResolution != nullptr)
        for (uint16_t i = 0; i < numConnections; ++i)
            ResolveAddress (i);

    // Resolution and browse go before the API object, whose runtime and environment they still use
    // while being deleted.
    dr_devices_delete (deviceResolution);
    deviceResolution = nullptr;
    db_browse_delete (browse);
    dapi_delete (api);
    runtime = nullptr;

    if (numConnections > 0 && !OpenSockets())
        numConnections = 0; // the stored count stays in step with what was returned

    return numConnections;
}

// Ends with both sockets open or neither: each failure closes what was opened before it. The error
// is logged before those closes, so that lastError still belongs to the call that failed.
bool CMidiDante::OpenSockets()
{
    if (!sendSocket.open (true))
    {
        logLine ("m_nSendSocket socket failed " + juce::String (tavo::UdpSocket::lastError()));
        return false;
    }

    if (!listenSocket.open (false))
    {
        logLine ("m_nListenSocket socket failed " + juce::String (tavo::UdpSocket::lastError()));
        sendSocket.close();
        return false;
    }

    if (!listenSocket.bindToAllAddresses (listenPort))
    {
        logLine ("bind failed " + juce::String (tavo::UdpSocket::lastError()));
        listenSocket.close();
        sendSocket.close();
        return false;
    }

    return true;
}

void CMidiDante::ResolveAddress (uint16_t index)
{
    // DeviceChanged is not told which connection it serves and reads this index instead, so it
    // must be set before any step runs. Devices are therefore resolved one at a time.
    resolvingIndex = index;

    dr_device_open_config* config = nullptr;
    if (dr_device_open_config_new (connectionNames[index].data(), &config) != DANTE_OK)
        return;

    dr_device* device = nullptr;
    if (dr_device_open_with_config (deviceResolution, config, &device) == DANTE_OK)
    {
        // Setting these after the open loses no reply, since replies are only delivered from
        // inside RunEventLoopStep.
        dr_device_set_context (device, this);
        dr_device_set_changed_callback (device, &CMidiDante::DeviceChanged);

        runFor (
            resolveTimeMs, [this, index]
            { return addressFound[index] != 0; },
            [this]
            { RunEventLoopStep(); });

        dr_device_close (device);
    }

    dr_device_open_config_free (config);
}

// One wait and one round of callbacks. The kit can only lower the timeout it is given, so starting
// from 1 keeps each wait to about a millisecond.
bool CMidiDante::RunEventLoopStep()
{
    juce::uint32 timeoutMs = 1;
    if (dante_runtime_get_sockets_and_timeout (runtime, &socketSets, &timeoutMs) != DANTE_OK)
        return false;
    timeoutMs = std::min (timeoutMs, maxStepTimeoutMs);

    // The wait narrows the sets to the ready sockets, so it works on a copy and socketSets keeps
    // the full list.
    auto ready = socketSets;
    // With no sockets to wait on, the sleep stops runFor from spinning until its time is up.
    if (dante_sockets_total (&ready) == 0)
        std::this_thread::sleep_for (std::chrono::milliseconds (timeoutMs));
    else if (!tavo::waitForSockets (ready, timeoutMs))
        return false;

    return dante_runtime_process_with_sockets (runtime, &ready) == DANTE_OK;
}

void CMidiDante::NodeChanged (db_browse* browse, const db_node* node, db_node_change change)
{
    auto* self = static_cast<CMidiDante*> (db_browse_get_context (browse));
    if (self == nullptr || node == nullptr || node->name == nullptr || node->type != DB_NODE_TYPE_DEVICE || change != DB_NODE_CHANGE_ADDED)
        return;

    // This check bounds both tables: they have the same type, and a connection name is added only
    // after a browsed name, so numConnections cannot pass numBrowsedNames.
    if (self->numBrowsedNames >= maxDevices)
        return;

    auto& browsed = self->browsedNames[self->numBrowsedNames++];
    copyName (browsed, node->name);

    // An excluded device stays in browsedNames but gets no connection. The stored copy is
    // compared, so a name that was cut is matched in its cut form.
    for (int i = 0; i < self->numExcludedNames; ++i)
        if (std::strcmp (browsed.data(), self->excludedNames[(size_t)i].data()) == 0)
            return;

    copyName (self->connectionNames[self->numConnections++], node->name);
}

void CMidiDante::SocketsChanged (db_browse* browse)
{
    if (auto* self = static_cast<CMidiDante*> (db_browse_get_context (browse)))
    {
        dante_sockets_clear (&self->socketSets);
        db_browse_get_sockets (browse, &self->socketSets);
    }
}

void CMidiDante::DeviceChanged (dr_device* device, unsigned changes)
{
    auto* self = static_cast<CMidiDante*> (dr_device_get_context (device));
    if (self == nullptr || (changes & DR_DEVICE_CHANGE_ADDRESSES) == 0)
        return;

    uint32_t found[2]{};
    unsigned count = 2;
    if (dr_device_get_addresses (device, &count, found) != DANTE_OK || count == 0)
        return;

    // Takes the first address that is not zero: {0, x} gives x, while a single zero entry gives 0
    // and stores nothing.
    const auto address = found[0] != 0 ? found[0] : (count > 1 ? found[1] : 0u);
    if (address == 0)
        return;

    self->addresses[self->resolvingIndex] = address;
    // This flag ends the wait in ResolveAddress before its time limit.
    self->addressFound[self->resolvingIndex] = 1;
}
