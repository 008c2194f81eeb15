#pragma once

#include <juce_core/juce_core.h>

#include <atomic>
#include <functional>
#include <netinet/in.h>
#include <mutex>
#include <thread>
#include <vector>

namespace tavo::test
{
/** A minimal redirector on loopback: listens for beacons on UDP <address>:5645 and, when it has no
    live connection, connects back to the sender's TCP port 5646 from <address>. It keeps what the
    host sends and can send, close or stop answering. Runs on its own thread; every wait is bounded. */
class TestRedirector
{
public:
    explicit TestRedirector (juce::String address = "127.0.0.1");
    ~TestRedirector();

    bool isListening() const { return udp >= 0; }

    /** Milliseconds between seeing a beacon and connecting back. */
    void setConnectDelay (int ms) { connectDelayMs = ms; }
    /** Whether beacons are answered with a connection. */
    void setAnswering (bool answer) { answering = answer; }
    /** Close the connection once this many bytes have come from the host (0: never). */
    void setCloseAfterBytes (int bytes) { closeAfterBytes = bytes; }

    int beaconCount() const { return beacons; }
    int connectionCount() const { return connections; }
    juce::String lastBeaconPayload() const;

    bool waitForConnections (int count, int timeoutMs) const;
    bool waitForBytes (size_t count, int timeoutMs) const;
    std::vector<uint8_t> received() const;

    bool sendToHost (const std::vector<uint8_t>& bytes);
    void closeConnection();

private:
    void run();
    void pumpConnection();
    void handleBeacons();
    void connectBack (const sockaddr_in& sender);
    void dropConnection();

    juce::String address;
    int udp = -1;
    int tcp = -1;
    mutable std::mutex lock;
    std::vector<uint8_t> fromHost;
    juce::String payload;
    std::atomic<int> beacons { 0 }, connections { 0 }, connectDelayMs { 0 }, closeAfterBytes { 0 };
    std::atomic<bool> answering { true }, stopping { false };
    std::thread thread;
};

/** Waits (bounded) until a condition holds, polling every millisecond. */
bool waitUntil (const std::function<bool()>& condition, int timeoutMs);
} // namespace tavo::test
