#pragma once

#include <juce_core/juce_core.h>

/** The settings of remote control (the web page and OSC), as the "Remote Control" dialog writes
    them and both programs read them. Both are off unless enabled; they listen on loopback
    unless an interface is chosen, and a listener on another interface needs the pairing token
    (the web page) or the allow-list (OSC). */
namespace tavo::settingsKeys
{
inline constexpr const char* remoteWebEnabled = "RemoteWebEnabled";
inline constexpr const char* remoteWebPort = "RemoteWebPort";
inline constexpr const char* remoteOscEnabled = "RemoteOscEnabled";
inline constexpr const char* remoteOscPort = "RemoteOscPort";
inline constexpr const char* remoteInterface = "RemoteInterface";
inline constexpr const char* remoteToken = "RemoteToken";
inline constexpr const char* remoteOscAllowList = "RemoteOscAllowList";

inline constexpr int defaultWebPort = 8480;
inline constexpr int defaultOscPort = 9000;
inline constexpr const char* loopbackInterface = "127.0.0.1";
inline constexpr int maxOscAllowed = 32;

struct RemoteSettings
{
    bool webEnabled = false;
    int webPort = defaultWebPort;
    bool oscEnabled = false;
    int oscPort = defaultOscPort;
    juce::String interface = loopbackInterface; // an IPv4 address of this computer, 0.0.0.0 for all
    juce::String token;                         // the pairing token; empty until one is made
    juce::StringArray oscAllowed;               // IPv4 addresses of the OSC senders heard

    bool onLoopback() const { return interface.startsWith ("127."); }
    bool operator== (const RemoteSettings& o) const;
};

/** The settings as stored; each key absent or unreadable has its default: a port 1 .. 65535,
    an interface and allowed senders that are IPv4 addresses (others are left out), a token of
    16 .. 128 letters, digits, '-' and '_'. */
RemoteSettings readRemoteSettings (const juce::PropertySet& settings);
void writeRemoteSettings (juce::PropertySet& settings, const RemoteSettings& remote);

/** Whether a text is an IPv4 address ("192.168.1.20"). */
bool isIpv4Address (const juce::String& text);

/** The senders of a text as a person types them: addresses separated by commas or blanks;
    nothing is left out silently: bad is the first word that is no IPv4 address, if any. */
juce::StringArray parseAllowList (const juce::String& text, juce::String& bad);

/** A new pairing token: 24 random bytes from the system's generator, as 32 URL-safe characters. */
juce::String makePairingToken();
} // namespace tavo::settingsKeys
