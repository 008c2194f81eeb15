/*
 * Turns the stored remote control settings into checked values and back, and makes pairing tokens.
 * Reading starts from the defaults and keeps them wherever a stored text fails its check, so one
 * damaged key does not cost the others. Writing stores the values as given: the checks are on the
 * reading side.
 */
#include "settings/RemoteSettings.h"

#include "files/StrictNumbers.h"

#include <arpa/inet.h>
#include <sys/random.h>

namespace tavo::settingsKeys
{
namespace
{
    int readPort (const juce::PropertySet& settings, const char* key, int fallback)
    {
        // A stored 0 or 65536 gives the fallback, as does text that parseInteger() refuses.
        const auto port = parseInteger (settings.getValue (key));
        return port && *port >= 1 && *port <= 65535 ? *port : fallback;
    }

    bool isToken (const juce::String& text)
    {
        return text.length() >= 16 && text.length() <= 128
            && text.containsOnly ("abcdefghijklmnopqrstuvwxyzABCDEFGHIJKLMNOPQRSTUVWXYZ0123456789-_");
    }
} // namespace

bool RemoteSettings::operator== (const RemoteSettings& o) const
{
    return webEnabled == o.webEnabled && webPort == o.webPort && oscEnabled == o.oscEnabled && oscPort == o.oscPort
        && interface == o.interface && token == o.token && oscAllowed == o.oscAllowed;
}

bool isIpv4Address (const juce::String& text)
{
    in_addr address {};
    return text.length() <= 15 && ::inet_pton (AF_INET, text.toRawUTF8(), &address) == 1;
}

juce::StringArray parseAllowList (const juce::String& text, juce::String& bad)
{
    bad.clear();
    juce::StringArray list;
    for (const auto& word : juce::StringArray::fromTokens (text, ", \t\r\n", {}))
    {
        // A comma followed by a blank leaves an empty token between them, which is not a bad word.
        if (word.isEmpty())
            continue;
        if (! isIpv4Address (word))
        {
            if (bad.isEmpty())
                bad = word;
            continue;
        }
        list.addIfNotAlreadyThere (word);
    }
    return list;
}

RemoteSettings readRemoteSettings (const juce::PropertySet& settings)
{
    RemoteSettings r;
    r.webEnabled = parseInteger (settings.getValue (remoteWebEnabled)).value_or (0) != 0;
    r.oscEnabled = parseInteger (settings.getValue (remoteOscEnabled)).value_or (0) != 0;
    r.webPort = readPort (settings, remoteWebPort, defaultWebPort);
    r.oscPort = readPort (settings, remoteOscPort, defaultOscPort);
    if (const auto address = settings.getValue (remoteInterface).trim(); isIpv4Address (address))
        r.interface = address;
    if (const auto token = settings.getValue (remoteToken).trim(); isToken (token))
        r.token = token;
    juce::String bad;
    r.oscAllowed = parseAllowList (settings.getValue (remoteOscAllowList), bad);
    // Removing at the same index moves the later entries down, so the first 32 stay and the tail
    // goes.
    while (r.oscAllowed.size() > maxOscAllowed)
        r.oscAllowed.remove (maxOscAllowed);
    return r;
}

void writeRemoteSettings (juce::PropertySet& settings, const RemoteSettings& r)
{
    settings.setValue (remoteWebEnabled, r.webEnabled ? 1 : 0);
    settings.setValue (remoteWebPort, r.webPort);
    settings.setValue (remoteOscEnabled, r.oscEnabled ? 1 : 0);
    settings.setValue (remoteOscPort, r.oscPort);
    settings.setValue (remoteInterface, r.interface);
    if (r.token.isNotEmpty())
        settings.setValue (remoteToken, r.token);
    else
        settings.removeValue (remoteToken);
    settings.setValue (remoteOscAllowList, r.oscAllowed.joinIntoString (" "));
}

juce::String makePairingToken()
{
    uint8_t bytes[24];
    size_t got = 0;
    // The call may return fewer bytes than asked or be interrupted, so it is repeated until the
    // buffer is full; no token is made from unfilled bytes.
    while (got < sizeof bytes)
    {
        const auto n = ::getrandom (bytes + got, sizeof bytes - got, 0);
        if (n > 0)
            got += (size_t) n;
    }
    static constexpr char alphabet[] = "ABCDEFGHIJKLMNOPQRSTUVWXYZabcdefghijklmnopqrstuvwxyz0123456789-_";
    juce::String token;
    for (size_t i = 0; i < sizeof bytes; i += 3)
    {
        // Three bytes make 24 bits, read from the top as four 6-bit indexes: bytes 1, 2, 3 give
        // 0x010203, indexes 0, 16, 8, 3 and the text "AQID". The alphabet has 64 characters, so
        // each index fits and all are equally likely.
        const uint32_t v = (uint32_t) bytes[i] << 16 | (uint32_t) bytes[i + 1] << 8 | bytes[i + 2];
        for (int shift = 18; shift >= 0; shift -= 6)
            token += alphabet[(v >> shift) & 63];
    }
    return token;
}
} // namespace tavo::settingsKeys
