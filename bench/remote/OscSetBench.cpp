// An OSC set to the converter's wire: a datagram sent on loopback to the OSC socket, read,
// checked and turned into the control service's set, until the simulated converter behind its
// in-memory link hears the register written. Everything runs on this one thread, as on the
// program's message thread; the figure is the median of 500 sets (alternating values, each
// confirmed by its read-back before the next).
#include "remote/osc/OscRemote.h"
#include "service/ControlEndpoint.h"
#include "service/ControlService.h"
#include "support/SimulatedLinks.h"

#include <benchmark/benchmark.h>

#include <algorithm>
#include <cstring>
#include <sys/stat.h>

#include <arpa/inet.h>
#include <chrono>
#include <cstdlib>
#include <netinet/in.h>

namespace
{
// Stands in for the program's window and settings with fixed answers. The setters drop what they
// are given, so the connection mask stays 0x02, the PCIe link that the simulated converter is
// attached to.
struct Host : DeviceManagerHost
{
    juce::uint8 getValidConnections() override { return 0x02; }
    void setValidConnections (juce::uint8) override {}
    juce::String getTcpipAddress() override { return {}; }
    void setNumConnections (juce::uint8) override {}
    void setConnectionRecord (int, const ConnectionRecord&) override {}
    bool isShowingAnalyserPage() override { return false; }
    bool isMinimised() override { return false; }
    void refreshMainComponent() override {}
};

std::string setMessage (float db)
{
    // OSC ends a string with a NUL and pads it to a multiple of four: these 31 characters and one
    // NUL make 32, so the loop adds nothing until the path changes length.
    std::string out ("/tavo/1/output/monitor-l/volume");
    out += '\0';
    while (out.size() % 4 != 0)
        out += '\0';
    // The explicit length keeps the two NULs, at which a plain C string would end.
    out += std::string (",f\0\0", 4);
    uint32_t bits;
    std::memcpy (&bits, &db, 4);
    // OSC numbers go high byte first on any host: -12.0f is 0xC1400000, sent as C1 40 00 00, which
    // makes the packet 40 bytes.
    for (int shift = 24; shift >= 0; shift -= 8)
        out += (char) ((bits >> shift) & 0xFF);
    return out;
}

bool heardAWrite (tavo::sim::SimulatedDevice& device)
{
    for (const auto& line : simlinks::heard (device))
        if (line.startsWith ("write ") && ! line.startsWith ("write 27 "))
            return true;
    return false;
}

void BM_OscSetToWire (benchmark::State& state)
{
    const auto runtime = juce::File::createTempFile ("osc-bench");
    runtime.createDirectory();
    ::chmod (runtime.getFullPathName().toRawUTF8(), 0700);
    ::setenv ("XDG_RUNTIME_DIR", runtime.getFullPathName().toRawUTF8(), 1);
    {
        tavo::sim::SimulatedDevice simulated;
        simlinks::SimulatedLinkFactory links;
        links.pcie = { &simulated };
        Host host;
        DeviceManager manager (links, host);
        manager.buildDeviceList();
        // Lets the manager find and read the converter before the service is built on it.
        for (int i = 0; i < 20; ++i)
        {
            links.pump();
            manager.timerTick();
        }
        auto claim = tavo::service::ControlEndpoint::claim (tavo::service::controlFolder());
        tavo::service::ControlService service (std::move (claim.endpoint), manager, {});
        tavo::osc::OscRemote remote (service, {});
        if (remote.start().isNotEmpty())
        {
            state.SkipWithError ("no OSC socket");
            return;
        }
        // One turn of the message loop, from the link upwards, so that an answer reaches the
        // manager before the service and the remote look at it.
        const auto round = [&]
        {
            links.pump();
            manager.timerTick();
            service.pump();
            service.tick();
            remote.pump();
            remote.tick();
        };
        for (int i = 0; i < 50; ++i)
            round();

        const int fd = ::socket (AF_INET, SOCK_DGRAM | SOCK_CLOEXEC, 0);
        sockaddr_in to {};
        to.sin_family = AF_INET;
        to.sin_port = htons ((uint16_t) remote.port());
        ::inet_pton (AF_INET, "127.0.0.1", &to.sin_addr);

        std::vector<double> samples;
        int n = 0;
        for (auto _ : state)
        {
            const auto packet = setMessage (n++ % 2 == 0 ? -12.0f : -13.0f);
            // A write left from the previous set would end the wait below at once.
            simulated.getWireRecord().clear();
            const auto start = std::chrono::steady_clock::now();
            ::sendto (fd, packet.data(), packet.size(), 0, reinterpret_cast<sockaddr*> (&to), sizeof to);
            // Only the pumps run here, no ticks. The limit ends the wait if no write is heard.
            for (int spins = 0; spins < 100000 && ! heardAWrite (simulated); ++spins)
            {
                remote.pump();
                links.pump();
            }
            const std::chrono::duration<double> took = std::chrono::steady_clock::now() - start;
            // Only the time from send to write counts, in seconds; the samples are kept in
            // milliseconds.
            state.SetIterationTime (took.count());
            samples.push_back (took.count() * 1000.0);
            for (int i = 0; i < 4; ++i) // the read-back confirms the set before the next
                round();
        }
        ::close (fd);
        std::sort (samples.begin(), samples.end());
        // Of 500 sorted samples these are indices 250 and 450.
        state.counters["median_ms"] = samples[samples.size() / 2];
        state.counters["p90_ms"] = samples[samples.size() * 9 / 10];
    }
    runtime.deleteRecursively();
}
} // namespace

BENCHMARK (BM_OscSetToWire)->UseManualTime()->Iterations (500)->Unit (benchmark::kMillisecond);
BENCHMARK_MAIN();
