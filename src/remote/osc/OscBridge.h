#pragma once

#include <juce_osc/juce_osc.h>

#include <deque>
#include <functional>
#include <map>
#include <memory>
#include <set>
#include <string>

namespace tavo::service { class ControlService; }

namespace tavo::osc
{
/** Where a datagram came from, and where replies to it go. */
struct Sender
{
    juce::String ip;
    int port = 0;

    bool operator< (const Sender& o) const { return ip != o.ip ? ip < o.ip : port < o.port; }
    bool operator== (const Sender& o) const { return ip == o.ip && port == o.port; }
    juce::String toString() const { return ip + ":" + juce::String (port); }
};

/** OSC's client of the control service: it turns the messages of every sender into the
    service's requests (one client of the service for all of them, as tavoctl is one), and the
    service's changes and meter frames into messages for the senders that want them: each sender
    heard within the last feedbackMs, and each that subscribed (/tavo/subscribe) until it
    unsubscribes. Works on the message thread; send() delivers a message without waiting. */
class OscBridge : private juce::AsyncUpdater
{
public:
    using Send = std::function<void (const Sender&, const juce::OSCMessage&)>;

    OscBridge (service::ControlService& service, Send send);
    ~OscBridge();

    void receive (const Sender& from, const juce::OSCMessage& message);

    /** Forgets senders gone quiet, refreshes the list of converters, comes back after the
        service dropped it. Call it every 16 ms or so. */
    void tick();

    int senderCount() const noexcept { return (int) senders.size(); }

    /** Handles what the service sent since (its answers, changes and meter frames). The
        message loop does it soon by itself; tests and the clock call it too. */
    void drain();

    static constexpr juce::uint32 feedbackMs = 10000;
    static constexpr juce::uint32 listEveryMs = 1000;
    static constexpr int maxSenders = 32;
    static constexpr int maxErrorChars = 200;

private:
    struct Link;
    struct Listener
    {
        juce::uint32 heardAt = 0;
        bool subscribed = false;
        bool meters = false;    // a meter stream
        bool oneFrame = false;  // the next frame only
    };
    using Answer = std::function<void (const juce::var& result, const juce::var& error)>;

    void connect();
    void request (const juce::String& method, juce::DynamicObject::Ptr params, Answer then);
    void take (const std::string& line);
    void handleAsyncUpdate() override { drain(); }
    void handle (const juce::var& message);
    void changed (const juce::var& params);
    void metersFrame (const juce::var& params);
    void listed (const juce::var& result);

    Listener& heard (const Sender& from);
    void valueMessage (const Sender& from, int number, const juce::String& path, const juce::OSCMessage& message);
    void query (const Sender& from, int number, const juce::String& address, const juce::StringArray& names);
    /** Sets the value; then runs once the converter confirmed it. */
    void set (const Sender& from, int number, const juce::String& address, const juce::String& name, const juce::OSCMessage& message, bool panOnly, std::function<void()> then = {});
    void refresh (const Sender& from, int number);
    void meters (const Sender& from, int number, const juce::OSCMessage& message);
    void updateMeterRate();
    void error (const Sender& from, const juce::String& address, const juce::String& why);
    juce::String converterKey (int number) const;
    int numberOf (const juce::String& key) const;

    service::ControlService& service;
    Send send;
    int clientId = 0;
    bool lost = false;
    int nextId = 1;
    int inService = 0;
    std::deque<std::string> inbox;
    std::map<int, Answer> waiting;
    std::map<Sender, Listener> senders;
    juce::StringArray converters; // keys in the list's order: converter N is converters[N - 1]
    std::set<juce::String> subscribed;
    juce::uint32 listedAt = 0;
    juce::String meterConverter;
    int meterRate = 0;
    juce::String askedConverter; // the meters the service was last asked for
    int askedRate = -1;
    std::shared_ptr<bool> alive = std::make_shared<bool> (true);

    JUCE_DECLARE_NON_COPYABLE (OscBridge)
};
} // namespace tavo::osc
