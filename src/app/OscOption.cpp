/*
 * Reads the --osc option into an address and a port, or into an error text when the value cannot
 * be used.
 */
#include "app/OscOption.h"

#include "files/StrictNumbers.h"

namespace tavo
{
OscOption readOscOption (const juce::StringArray& arguments)
{
    OscOption option;
    const int at = arguments.indexOf ("--osc");
    if (at < 0)
        return option;
    option.given = true;
    // When --osc is the last argument this is an empty string, refused below. Without a colon the
    // whole value is the port: "9000" keeps the default address.
    const auto value = arguments[at + 1];
    const auto portText = value.fromLastOccurrenceOf (":", false, false);
    const auto port = parseInteger (portText);
    if (value.isEmpty() || value.startsWith ("-") || ! port || *port < 0 || *port > 65535)
    {
        option.error = "--osc takes [ADDRESS:]PORT, a port 0 .. 65535, not \"" + value + "\"";
        return option;
    }
    option.port = *port;
    if (value.containsChar (':'))
    {
        option.address = value.upToLastOccurrenceOf (":", false, false);
        if (! settingsKeys::isIpv4Address (option.address))
            option.error = "--osc takes an IPv4 address, not \"" + option.address + "\"";
    }
    return option;
}
} // namespace tavo
