#pragma once

#include "devices/manager/DeviceManager.h"
#include "devices/protocol/CMidiDevice.h"
#include "platform/MillisecondClock.h"
#include "scenes/LoadRunner.h"
#include "scenes/QuickSlots.h"
#include "service/ControlService.h"
#include "support/SimulatedLinks.h"

#include <gtest/gtest.h>

#include <cerrno>
#include <cstdlib>
#include <sys/socket.h>
#include <sys/un.h>
#include <unistd.h>

/** A client of the control socket as another program is: a Unix socket, lines of JSON. */
class TestClient
{
public:
    explicit TestClient (const juce::File& socket)
    {
        fd = ::socket (AF_UNIX, SOCK_STREAM | SOCK_NONBLOCK | SOCK_CLOEXEC, 0);
        sockaddr_un address {};
        address.sun_family = AF_UNIX;
        std::strncpy (address.sun_path, socket.getFullPathName().toRawUTF8(), sizeof (address.sun_path) - 1);
        connected = ::connect (fd, reinterpret_cast<sockaddr*> (&address), sizeof (address)) == 0;
    }
    ~TestClient() { hangUp(); }

    void hangUp()
    {
        if (fd >= 0)
            ::close (fd);
        fd = -1;
    }

    void sendRaw (const std::string& bytes)
    {
        size_t done = 0;
        while (done < bytes.size())
        {
            const auto n = ::send (fd, bytes.data() + done, bytes.size() - done, MSG_NOSIGNAL);
            if (n <= 0)
                return;
            done += (size_t) n;
        }
    }

    /** Takes what arrived; every whole line becomes a message in received. */
    void receive()
    {
        char buffer[65536];
        for (;;)
        {
            const auto n = ::recv (fd, buffer, sizeof (buffer), MSG_DONTWAIT);
            if (n == 0 || (n < 0 && errno != EAGAIN && errno != EWOULDBLOCK && errno != EINTR))
                closedByService = true; // an end, or a reset when the service closed before reading all
            if (n <= 0)
                break;
            input.append (buffer, (size_t) n);
        }
        for (size_t end; (end = input.find ('\n')) != std::string::npos;)
        {
            received.add (juce::JSON::parse (juce::String::fromUTF8 (input.data(), (int) end)));
            input.erase (0, end + 1);
        }
    }

    /** The notifications of a method received so far. */
    juce::Array<juce::var> notifications (const juce::String& method) const
    {
        juce::Array<juce::var> found;
        for (const auto& m : received)
            if (m["method"].toString() == method)
                found.add (m["params"]);
        return found;
    }

    int fd = -1;
    bool connected = false, closedByService = false;
    std::string input;
    juce::Array<juce::var> received;
};

/** A control service on a device manager with simulated converters behind in-memory links, its
    socket in a private runtime folder, everything moved on by the test: ticks of 16 ms in which
    the devices, the manager and the service each take their turn. */
class ServiceFixture : public ::testing::Test
{
protected:
    ServiceFixture()
    {
        runtime.createDirectory();
        ::chmod (runtime.getFullPathName().toRawUTF8(), 0700);
        const char* previous = std::getenv ("XDG_RUNTIME_DIR");
        savedRuntime = previous != nullptr ? std::optional<std::string> (previous) : std::nullopt;
        ::setenv ("XDG_RUNTIME_DIR", runtime.getFullPathName().toRawUTF8(), 1);
    }

    ~ServiceFixture() override
    {
        service.reset();
        quickSlots.reset();
        sceneLoads.reset();
        manager.reset();
        if (savedRuntime)
            ::setenv ("XDG_RUNTIME_DIR", savedRuntime->c_str(), 1);
        else
            ::unsetenv ("XDG_RUNTIME_DIR");
        runtime.deleteRecursively();
    }

    /** One converter on the PCIe link, found and read, and the service on its manager. */
    void start (tavo::service::ServiceOptions options = {})
    {
        simulated = std::make_unique<tavo::sim::SimulatedDevice>();
        links.pcie = { simulated.get() };
        host.mask = 0x02;
        manager->buildDeviceList();
        ASSERT_EQ (manager->getActiveDevices().size(), 1u);
        tick (20);

        auto claim = tavo::service::ControlEndpoint::claim (tavo::service::controlFolder());
        ASSERT_EQ (claim.outcome, tavo::service::ControlEndpoint::Outcome::listening) << claim.message;
        if (options.version.isEmpty())
            options.version = "test";
        service = std::make_unique<tavo::service::ControlService> (std::move (claim.endpoint), *manager, std::move (options));
    }

    CMidiDevice& device() { return *manager->getActiveDevices().front(); }

    /** Quick slots kept in the settings, and the scene loads they are recalled through, given to
        the service as the application gives it its window's. */
    void keepSlotsIn (juce::PropertySet& settings, tavo::service::ServiceOptions& options)
    {
        sceneLoads = std::make_unique<scenes::LoadRunner> (*manager);
        quickSlots = std::make_unique<scenes::QuickSlots> (*manager, *sceneLoads, std::make_unique<scenes::SettingsSlots> ([&settings]() -> juce::PropertySet& { return settings; }));
        options.sceneLoads = sceneLoads.get();
        options.sceneSlots = quickSlots.get();
    }

    /** n rounds of 16 ms: the devices, the manager's service loop, the control service. */
    void tick (int n = 1)
    {
        for (int i = 0; i < n; ++i)
        {
            clock.advance (16);
            links.pump();
            manager->timerTick();
            if (service != nullptr)
            {
                service->pump();
                service->tick();
            }
        }
    }

    std::unique_ptr<TestClient> connect()
    {
        auto client = std::make_unique<TestClient> (service->socketPath());
        EXPECT_TRUE (client->connected);
        return client;
    }

    /** Sends a request and runs until its answer comes (or 200 rounds pass); the answer, or void. */
    juce::var call (TestClient& client, const juce::String& method, const juce::var& params = {})
    {
        const int id = nextId++;
        auto* request = new juce::DynamicObject();
        request->setProperty ("jsonrpc", "2.0");
        request->setProperty ("id", id);
        request->setProperty ("method", method);
        if (! params.isVoid())
            request->setProperty ("params", params);
        client.sendRaw (juce::JSON::toString (juce::var (request), true).toStdString() + "\n");
        return answerTo (client, id);
    }

    juce::var answerTo (TestClient& client, const juce::var& id)
    {
        for (int round = 0; round < 200; ++round)
        {
            tick();
            client.receive();
            for (const auto& m : client.received)
                if (m.hasProperty ("id") && m["id"] == id)
                    return m;
            if (client.closedByService)
                break;
        }
        return {};
    }

    static juce::var params (std::initializer_list<std::pair<const char*, juce::var>> properties)
    {
        auto* o = new juce::DynamicObject();
        for (const auto& [name, value] : properties)
            o->setProperty (name, value);
        return juce::var (o);
    }

    /** The value writes the converter heard since the last call. */
    juce::StringArray writesHeard()
    {
        juce::StringArray writes;
        for (const auto& line : simlinks::heard (*simulated))
            if (line.startsWith ("write") && ! line.startsWith ("write 27 ")) // host mode is the manager's
                writes.add (line);
        simulated->getWireRecord().clear();
        return writes;
    }

    const juce::File runtime = juce::File::createTempFile ("runtime");
    std::optional<std::string> savedRuntime;
    tavo::ManualClock clock { 100000, 1 };
    tavo::ScopedMillisecondClock installedClock { clock };
    std::unique_ptr<tavo::sim::SimulatedDevice> simulated;
    simlinks::SimulatedLinkFactory links;

    struct Host : DeviceManagerHost
    {
        juce::uint8 mask = 0;
        juce::uint8 getValidConnections() override { return mask; }
        void setValidConnections (juce::uint8 m) override { mask = m; }
        juce::String getTcpipAddress() override { return {}; }
        void setNumConnections (juce::uint8) override {}
        void setConnectionRecord (int, const ConnectionRecord&) override {}
        bool isShowingAnalyserPage() override { return false; }
        bool isMinimised() override { return false; }
        void refreshMainComponent() override {}
    } host;

    std::unique_ptr<DeviceManager> manager = std::make_unique<DeviceManager> (links, host);
    std::unique_ptr<scenes::LoadRunner> sceneLoads;
    std::unique_ptr<scenes::QuickSlots> quickSlots;
    std::unique_ptr<tavo::service::ControlService> service;
    int nextId = 1;
};
