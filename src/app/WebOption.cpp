/*
 * Turns the web arguments of the command line into a WebOption. The last value given for each
 * option is collected first, then checked: the result carries either a complete config or an error
 * text, and neither when no web option has a value. The token comes from the named file, or from
 * the environment when no file is named.
 */
#include "app/WebOption.h"

#include "files/StrictNumbers.h"

#include <cstdlib>
#include <cstring>
#include <sys/stat.h>

namespace tavo
{
namespace
{
    constexpr juce::int64 maxTokenFileBytes = 1024;

    std::optional<juce::String> readTokenFile (const juce::String& path, juce::String& error)
    {
        const juce::File file (juce::File::getCurrentWorkingDirectory().getChildFile (path));
        struct stat info {};
        // stat follows links, so a link to a regular file passes, while a folder, pipe or device
        // is refused before anything tries to read it.
        if (::stat (file.getFullPathName().toRawUTF8(), &info) != 0 || ! S_ISREG (info.st_mode))
        {
            error = "the token file " + file.getFullPathName() + " is not a file";
            return std::nullopt;
        }
        if (info.st_size > maxTokenFileBytes)
        {
            error = "the token file " + file.getFullPathName() + " is over " + juce::String (maxTokenFileBytes) + " bytes";
            return std::nullopt;
        }
        // Trimming drops the line end that editors leave after the token.
        return file.loadFileAsString().trim();
    }
} // namespace

bool isWebOptionWithValue (const char* argument)
{
    return std::strcmp (argument, "--web") == 0 || std::strcmp (argument, "--web-token-file") == 0;
}

WebOption readWebOption (const juce::StringArray& arguments)
{
    WebOption option;
    juce::String where, tokenFile;
    for (int i = 0; i < arguments.size(); ++i)
    {
        if (arguments[i] == "--web" && i + 1 < arguments.size())
            where = arguments[++i];
        else if (arguments[i] == "--web-token-file" && i + 1 < arguments.size())
            tokenFile = arguments[++i];
    }
    if (where.isEmpty())
    {
        if (tokenFile.isNotEmpty())
            option.error = "--web-token-file needs --web";
        return option;
    }

    remote::WebRemoteConfig config;
    // "8080", "0.0.0.0:8080", "[::1]:8080"
    const int colon = where.lastIndexOfChar (':');
    // Splitting at the last colon keeps the colons inside an IPv6 address: "[::1]:8080" gives port
    // "8080" and address "::1".
    const auto portText = colon < 0 ? where : where.substring (colon + 1);
    if (colon >= 0)
        config.address = where.substring (0, colon).removeCharacters ("[]");
    const auto port = parseInteger (portText);
    // Port 0 passes; ":8080" is refused because it leaves the address empty, whereas a plain
    // "8080" keeps the config's default address.
    if (! port || *port < 0 || *port > 65535 || config.address.isEmpty())
    {
        option.error = "--web wants [ADDRESS:]PORT, a port 0..65535, not \"" + where + "\"";
        return option;
    }
    config.port = *port;

    if (tokenFile.isNotEmpty())
    {
        const auto token = readTokenFile (tokenFile, option.error);
        if (! token)
            return option;
        config.token = *token;
    }
    else if (const char* fromEnvironment = std::getenv ("TAVO_WEB_TOKEN"))
        config.token = juce::String::fromUTF8 (fromEnvironment).trim();
    // Set only after every check, so a config never comes with an error.
    option.config = config;
    return option;
}
} // namespace tavo
