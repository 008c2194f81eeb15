/*
 * Answers the network questions from the machine's real interfaces and the system name service,
 * through one shared object that holds no state.
 */
#include "devices/links/tcpip/BeaconNetwork.h"

#include "devices/links/tcpip/SubnetAddress.h"

#include <arpa/inet.h>
#include <netdb.h>
#include <sys/socket.h>

namespace tavo
{
namespace
{
/** The machine's interfaces and the system name service. */
class SystemBeaconNetwork : public BeaconNetwork
{
public:
    juce::String localAddress() override
    {
        juce::String chosen;
        for (auto& a : juce::IPAddress::getAllAddresses (false))
        {
            chosen = a.toString();
            if (chosen != "127.0.0.1")
                break;
        }
        return chosen;
    }

    juce::String subnetBroadcastAddress (const juce::String& local, const juce::String& mask) override
    {
        return directedBroadcastAddress (local, mask);
    }

    juce::String resolveHost (const juce::String& name) override
    {
        if (name.isEmpty())
            return {};

        // Restricting the family to IPv4 is what makes the cast to sockaddr_in below valid.
        addrinfo hints {};
        hints.ai_family = AF_INET;
        hints.ai_socktype = SOCK_DGRAM;
        addrinfo* info = nullptr;
        if (getaddrinfo (name.toRawUTF8(), "5645", &hints, &info) != 0 || info == nullptr)
            return {};

        char text[INET_ADDRSTRLEN] = {};
        // Takes the first result only. The pointer reaches into info, so the text must be made
        // before freeaddrinfo.
        const auto* sin = reinterpret_cast<const sockaddr_in*> (info->ai_addr);
        const bool ok = inet_ntop (AF_INET, &sin->sin_addr, text, sizeof (text)) != nullptr;
        freeaddrinfo (info);
        return ok ? juce::String (text) : juce::String();
    }

    juce::String listenAddress() override { return {}; }
};
} // namespace

BeaconNetwork& systemBeaconNetwork()
{
    // Built on the first call and kept until the process ends, so the reference stays valid for
    // callers.
    static SystemBeaconNetwork network;
    return network;
}
} // namespace tavo
