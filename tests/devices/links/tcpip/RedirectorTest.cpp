// The link finding the simulated converter behind the redirector, on loopback only.
#include "devices/links/tcpip/BeaconNetwork.h"
#include "devices/links/tcpip/CMidiTCPIP.h"
#include "devices/protocol/CMidiDevice.h"
#include "platform/MillisecondClock.h"
#include "simulator/SimulatedDevice.h"
#include "simulator/TcpRedirectorRole.h"

#include "support/ChildProcess.h"

#include <gtest/gtest.h>


namespace
{
constexpr int tavoModel = 49;

TEST (TcpipRedirector, ASubnetSearchFindsTheRedirectorAndItsLeavingIsCaughtBySilence)
{
    tavo::LoopbackBeaconNetwork network; // the subnet broadcast stays on 127.0.0.1
    tavo::ScopedBeaconNetwork scopedNetwork (network);
    tavo::sim::SimulatedDevice device;
    tavo::sim::TcpRedirectorRole role (device, {});
    ASSERT_TRUE (role.start());

    CMidiTCPIP link;
    link.SetDeviceName ("Tavo");
    ASSERT_EQ (link.GetNumberOfConnections(), 1);
    EXPECT_EQ (network.broadcastMasks().size(), 1);

    CMidiDevice host;
    ASSERT_TRUE (host.Open (&link, 0));
    EXPECT_EQ (host.GetModel(), tavoModel);
    EXPECT_TRUE (host.Service());

    // From here time is the test's: the redirector leaves and the link does not notice,
    // until three seconds pass without a byte.
    tavo::ManualClock clock (juce::Time::getMillisecondCounter());
    tavo::ScopedMillisecondClock scopedClock (clock);
    role.stop();
    EXPECT_TRUE (host.Service());
    EXPECT_TRUE (link.IsOpen (0));
    clock.advance (CSysExRegisters::silenceTimeoutMs + 1);
    EXPECT_FALSE (host.Service());
}

TEST (TcpipRedirector, TheFixedAddressFindsTavoSim)
{
    juce::TemporaryFile output;
    const auto outPath = output.getFile().getFullPathName().toStdString();
    std::vector<std::string> args { TAVO_SIM_PROGRAM, "--tcp", "127.0.0.1" };

    const pid_t pid = childprocess::start (args, outPath);
    ASSERT_NE (pid, 0);

    // The system's own network: a fixed address is only looked up (a dotted one needs no
    // name service) and beaconed to, never broadcast. Attempt until the program is up (bounded).
    bool found = false, opened = false;
    int model = 0;
    for (int attempt = 0; attempt < 10 && ! found; ++attempt)
    {
        CMidiTCPIP link ("127.0.0.1");
        found = link.GetNumberOfConnections() == 1;
        if (found)
        {
            CMidiDevice host;
            opened = host.Open (&link, 0);
            model = host.GetModel();
        }
    }

    ::kill (pid, SIGTERM);
    EXPECT_EQ (childprocess::waitForExit (pid, 5000), 0);
    ASSERT_TRUE (found);
    EXPECT_TRUE (opened);
    EXPECT_EQ (model, tavoModel);

    const auto printed = output.getFile().loadFileAsString();
    EXPECT_TRUE (printed.contains ("TCP: connected to 127.0.0.1:5646")) << printed;
    EXPECT_TRUE (printed.contains ("TCP: connection closed by the host")) << printed;
}
} // namespace
