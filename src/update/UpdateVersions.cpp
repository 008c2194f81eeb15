/*
 * Turns the version file's texts into numbers that can be compared, and builds the query and
 * header line for update requests. The functions share no state, and malformed versions are not
 * reported: parts that cannot be read count as 0.
 */
#include "update/UpdateVersions.h"

#include "devices/protocol/DeviceIdentity.h"

namespace tavo
{
AppVersion parseAppVersion (const juce::String& text)
{
    AppVersion v;
    const auto afterFirst = text.fromFirstOccurrenceOf (".", false, false);
    const auto afterSecond = afterFirst.fromFirstOccurrenceOf (".", false, false);
    v.major = text.getIntValue();
    v.minor = afterFirst.getIntValue();
    v.patch = afterSecond.getIntValue();
    // "1.0.27" gives 65536 + 0 + 27 = 65563. The casts come before the multiplication, so a large
    // major part does not overflow an int.
    v.packed = (juce::int64) v.major * 65536 + (juce::int64) v.minor * 256 + v.patch;
    return v;
}

DriverVersion parseDriverVersion (const juce::String& text)
{
    DriverVersion v;
    // Each round reads the leading integer and drops the text through the next dot; with no dot
    // left the rest is empty and the remaining parts are 0.
    auto rest = text;
    for (int i = 0; i < 4; ++i)
    {
        v.parts[i] = rest.getIntValue();
        rest = rest.fromFirstOccurrenceOf (".", false, false);
    }
    for (int part : v.parts)
        v.packed = v.packed * 256u + (juce::uint32) part;
    return v;
}

juce::String buildVersionQuery (const std::vector<DeviceSerials>& activeDevices,
                                const std::vector<DeviceSerials>& rememberedConnections)
{
    // The remembered ones count only when no device is active at all; active devices without a
    // valid number still give an empty query.
    const auto& devices = activeDevices.empty() ? rememberedConnections : activeDevices;
    juce::String query;
    auto add = [&query] (const char* key, juce::uint32 value)
    {
        // serialText is empty for the values that hold no serial number (0, all ones, unit FFF).
        if (const auto text = serialText (value); text.isNotEmpty())
            query << (query.isEmpty() ? "?" : "&") << key << "=" << text;
    };

    for (const auto& d : devices)
    {
        add ("SN", d.serial);
        add ("XSN", d.xbaySerial);
    }
    return query;
}

juce::String userAgentHeader (const juce::String& applicationName, const juce::String& applicationVersion,
                              const juce::String& operatingSystemName)
{
    return "User-Agent: " + applicationName + "/" + applicationVersion + " (" + operatingSystemName + ")";
}

bool isPlainPackageName (const juce::String& name)
{
    // Without '/' in the set a name cannot point into another folder, and the leading dot rule
    // also turns away "." and "..".
    return name.isNotEmpty() && name.length() <= 200 && ! name.startsWithChar ('.')
           && name.containsOnly ("abcdefghijklmnopqrstuvwxyzABCDEFGHIJKLMNOPQRSTUVWXYZ0123456789._-+");
}
} // namespace tavo
