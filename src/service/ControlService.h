#pragma once

#include "devices/manager/DeviceManager.h"
#include "devices/values/DeviceValues.h"
#include "service/ChangeLog.h"
#include "service/ControlEndpoint.h"
#include "service/JsonRpc.h"

#include <functional>
#include <map>
#include <memory>
#include <set>
#include <string>

class CMidiDevice;

namespace tavo::service
{
/** What the program serving the socket tells its clients about itself and offers them. */
struct ServiceOptions
{
    juce::String program = "tavo-remote";
    juce::String version;
    /** The origin of changes this program makes itself: "window" in the application. */
    juce::String localOrigin = "window";
    /** Brings the program's window to the front; empty where there is no window. */
    std::function<void()> showWindow;
};

/** The control service: serves the control socket to local clients of this user, in the
    JSON-RPC protocol of docs/CONTROL-PROTOCOL.md, on the message thread where the device
    manager and the window work. It reads and writes values only through the value table, hears
    every change through the devices' listener lists, and never blocks: pump() handles the
    sockets that are ready (when eventFd() is readable), tick() the clocks (every 16 ms or so). */
class ControlService : private DeviceManager::DeviceListener,
                       private RegisterListener
{
public:
    ControlService (std::unique_ptr<ControlEndpoint> endpoint, DeviceManager& devices, ServiceOptions options);
    ~ControlService() override;

    /** Readable when a socket needs pump(). */
    int eventFd() const noexcept { return epollFd; }

    /** Accepts, reads and writes every socket that is ready, without waiting. */
    void pump();

    /** Idle clients, read-backs that wait too long, meter frames due, changes to send. */
    void tick();

    int clientCount() const noexcept { return (int) clients.size(); }
    const juce::File& socketPath() const { return endpoint->path(); }

    static constexpr int maxClients = 64;
    static constexpr size_t maxQueuedBytes = 256 * 1024; // a client that reads none of it is dropped
    static constexpr juce::uint32 silentClientMs = 10000; // connected, no whole request yet
    static constexpr juce::uint32 readBackMs = 3000;
    static constexpr int maxMeterRate = 30;

    struct Client;

private:
    struct PendingSet;

    // DeviceManager::DeviceListener
    void deviceActivated (CMidiDevice& device) override;
    void deviceDeactivating (CMidiDevice& device) override;
    // RegisterListener
    void registerChanged (CSysExRegisters& registers, const RegisterChange& change) override;
    void answerStored (CSysExRegisters& registers, uint16_t first, int count) override;

    // Sockets (ControlService.cpp)
    void acceptClients();
    void readFrom (Client& client);
    void writeTo (Client& client);
    void send (Client& client, const std::string& line);
    void closeLater (Client& client, const juce::String& why);
    void reapClosed();
    void watchWrites (Client& client, bool on);
    void updateInterest (Client& client);
    bool awaitsAnswer (const Client& client) const;

    // Requests (ServiceMethods.cpp)
    void handleLine (Client& client, const char* data, size_t size);
    void handle (Client& client, const rpc::Request& request);
    juce::var converterJson (CMidiDevice& device);
    juce::var valueJson (CMidiDevice& device, values::ValueRef ref);
    /** The converter the params name ("converter": serial number), else the first; nullptr with
        an error answered. */
    CMidiDevice* converterFor (Client& client, const rpc::Request& request);
    void answer (Client& client, const rpc::Request& request, const juce::var& result);
    void fail (Client& client, const rpc::Request& request, int code, const juce::String& message);
    void list (Client& client, const rpc::Request& request);
    void get (Client& client, const rpc::Request& request);
    void set (Client& client, const rpc::Request& request);
    void subscribe (Client& client, const rpc::Request& request, bool on);
    void meters (Client& client, const rpc::Request& request);
    /** The "meters" notification of a converter's levels now, as a whole line. */
    std::string meterLine (CMidiDevice& device);
    /** The first meter frame after now on the grid of the interval, which clients of one rate share. */
    static juce::uint32 nextMeterFrame (juce::uint32 now, juce::uint32 intervalMs) { return now - now % intervalMs + intervalMs; }
    void finishSets (bool timeUp);
    void flushChanges();

    /** The converter's name in the protocol: its serial number as tavoctl and the window show it. */
    juce::String keyOf (const CMidiDevice& device) const;
    CMidiDevice* deviceWithKey (const juce::String& key) const;
    Client* clientWithId (int id) const;

    std::unique_ptr<ControlEndpoint> endpoint;
    DeviceManager& devices;
    ServiceOptions options;
    int epollFd = -1;
    int nextClientId = 1;
    std::map<int, std::unique_ptr<Client>> clients;
    juce::String epoch;

    /** Who is writing: the client whose set is being written, else 0 (this program itself). */
    int writingClient = 0;

    /** Changes heard since the last flush, once per value: who made the last of them. */
    struct Heard
    {
        juce::String origin;
        int client = 0;
    };
    std::map<std::pair<juce::String, int>, Heard> heard; // (converter, value tag)
    std::map<juce::String, ChangeLog> logs;

    std::vector<std::unique_ptr<PendingSet>> pendingSets;

    JUCE_DECLARE_NON_COPYABLE (ControlService)
};
} // namespace tavo::service
