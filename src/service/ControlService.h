#pragma once

#include "devices/manager/DeviceManager.h"
#include "devices/protocol/RegisterMap.h"
#include "devices/values/DeviceValues.h"
#include "service/ChangeLog.h"
#include "service/ControlEndpoint.h"
#include "service/JsonRpc.h"

#include <array>
#include <bitset>
#include <functional>
#include <map>
#include <memory>
#include <set>
#include <string>

class CMidiDevice;
namespace scenes { class LoadRunner; class QuickSlots; class SceneLoader; }

namespace tavo::service
{
class ClientTransport;

/** What a client may ask for. The socket's clients are this user's own programs and may use every
    method; a remote client (the web page, OSC) may be anyone the listener lets in, so it gets the
    values and meters alone: nothing that names a file, writes a raw register or reaches the
    window. */
enum class ClientReach
{
    everything,
    valuesOnly
};

/** What the program serving the socket tells its clients about itself and offers them. */
struct ServiceOptions
{
    juce::String program = "tavo-remote";
    juce::String version;
    /** The origin of changes this program makes itself: "window" in the application. */
    juce::String localOrigin = "window";
    /** Brings the program's window to the front; empty where there is no window. */
    std::function<void()> showWindow;
    /** Where the program's scene loads run, the window's too (one ramp at a time on a
        converter); nullptr: the service runs its loads on its own. */
    scenes::LoadRunner* sceneLoads = nullptr;
    /** The program's quick slots, the ones its window recalls and shows; nullptr where the
        program keeps none. */
    scenes::QuickSlots* sceneSlots = nullptr;
};

/** The control service: serves the control socket to local clients of this user, in the
    JSON-RPC protocol of docs/CONTROL-PROTOCOL.md, on the message thread where the device
    manager and the window work. It reads and writes values only through the value table, hears
    every change through the devices' listener lists, and never blocks: pump() handles the
    sockets that are ready (when eventFd() is readable), tick() the clocks (every 16 ms or so).

    A client is a session of lines in and lines out, whatever carries them: the socket's clients
    are accepted here; other transports (a WebSocket, a bridge inside this program) bring theirs
    with connect() and hand over what the client sends with received(). Every client has the same
    caps: line size and nesting, queued bytes (a client that does not read is dropped), the
    number of clients, and the close of a client that sends nothing. */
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

    /** A client on a transport of its own, with what it may ask for. Its id, or 0 when there
        are maxClients already: then the transport has been told so, closed and destroyed. */
    int connect (std::unique_ptr<ClientTransport> transport, ClientReach reach = ClientReach::everything);

    /** What the client sent, lines ending in '\n' (a message-based transport ends each message
        with one): handled at once, the answers through its transport. A client closed meanwhile
        (its transport destroyed) is ignored. */
    void received (int clientId, const char* data, size_t size);

    /** The client will send no more: it gets the answers its sets wait for, then is closed. */
    void inputEnded (int clientId);

    /** The transport lost its connection: the client is closed and its transport destroyed. */
    void disconnected (int clientId);

    bool isConnected (int clientId) const;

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
    struct PendingRead;
    struct SceneJob;
    /** What a request does once the registers it waits for are read: answer, or go on. It is
        carried out whether or not its client is still there (by its id) to hear the answer. */
    using ReadThen = std::function<void (int clientId, CMidiDevice&)>;

    // DeviceManager::DeviceListener
    void deviceActivated (CMidiDevice& device) override;
    void deviceDeactivating (CMidiDevice& device) override;
    // RegisterListener
    void registerChanged (CSysExRegisters& registers, const RegisterChange& change) override;
    void answerStored (CSysExRegisters& registers, uint16_t first, int count) override;

    // Clients and the socket (ControlService.cpp)
    void acceptClients();
    void readFrom (Client& client);
    void take (Client& client, const char* data, size_t size);
    void endInput (Client& client);
    void send (Client& client, const std::string& line);
    void closeLater (Client& client, const juce::String& why);
    void reapClosed();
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
    /** The meter blocks of one converter heard since the last frame of one rate: each meter's
        highest level and clip. Clients of one rate are due on the same ticks and share it. */
    struct MeterPeaks
    {
        std::array<uint32_t, numMeterChannels> peaks {};
        std::bitset<numMeterChannels> clips;
        bool heard = false;
    };
    /** The "meters" notification of a converter's levels now and the peaks and clips since the
        last frame of its rate, as a whole line; the peaks start again. */
    std::string meterLine (CMidiDevice& device, MeterPeaks& since);
    /** The first meter frame after now on the grid of the interval, which clients of one rate share. */
    static juce::uint32 nextMeterFrame (juce::uint32 now, juce::uint32 intervalMs) { return now - now % intervalMs + intervalMs; }
    // History (HistoryMethods.cpp)
    void history (Client& client, const rpc::Request& request);
    void undoRedo (Client& client, const rpc::Request& request, bool undoing);
    void finishSets (bool timeUp);
    void flushChanges();
    void noteMeterBlock (CMidiDevice& device);

    // Reads of registers a request waits for (ServiceReads.cpp)
    /** Reads the ranges from the converter fresh, then calls then; a converter that does not
        answer within readBackMs, or goes, is the request's error. */
    void readThen (int clientId, const rpc::Request& request, CMidiDevice& device, const std::vector<std::pair<int, int>>& ranges, ReadThen then);
    /** answer and fail for a client that may have gone meanwhile. */
    void answerLater (int clientId, const rpc::Request& request, const juce::var& result);
    void failLater (int clientId, const rpc::Request& request, int code, const juce::String& message);
    void noteReadAnswer (CSysExRegisters& registers, uint16_t first);
    void finishReads (bool timeUp);

    // Registers by the register map's names (RegisterMethods.cpp)
    void registers (Client& client, const rpc::Request& request);
    void setRegister (Client& client, const rpc::Request& request);

    // Scene files (SceneMethods.cpp)
    void sceneSave (Client& client, const rpc::Request& request);
    void sceneLoad (Client& client, const rpc::Request& request);
    void sceneSlot (Client& client, const rpc::Request& request);
    /** The converters a scene request covers (place in the list, name): all, or the one it
        names; false with the error answered when none. */
    bool sceneConverters (Client& client, const rpc::Request& request, std::vector<std::pair<int, juce::String>>& chosen);
    /** Backs up and loads the converters a load's job has read, in the load runner, whose
        tick steps it; once it is over, what it wrote is read back. */
    void startSceneLoad (int clientId, const rpc::Request& request, std::shared_ptr<SceneJob> job);
    /** Reads back what a finished load wrote, from this page on, then answers. */
    void confirmSceneLoad (int clientId, const rpc::Request& request, std::shared_ptr<SceneJob> job, size_t page);
    bool isActive (const CMidiDevice* device) const;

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
    std::map<std::pair<juce::String, juce::uint32>, MeterPeaks> meterPeaks; // by converter and interval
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
    std::vector<std::unique_ptr<PendingRead>> pendingReads;
    std::unique_ptr<scenes::LoadRunner> ownSceneLoads; // without the program's
    scenes::LoadRunner& sceneLoads;

    JUCE_DECLARE_NON_COPYABLE (ControlService)
};
} // namespace tavo::service
