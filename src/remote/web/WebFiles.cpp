/*
 * Finds the mixer page's files among the resources compiled into the program, by the path of a
 * request.
 */
#include "remote/web/WebFiles.h"

#include "WebPage.h"

namespace tavo::remote
{
namespace
{
    // The type has to be right, because HttpSession tells the browser not to guess it. Case
    // matters in the endings.
    const char* contentTypeOf (const juce::String& name)
    {
        if (name.endsWith (".html"))
            return "text/html; charset=utf-8";
        if (name.endsWith (".js"))
            return "text/javascript; charset=utf-8";
        if (name.endsWith (".css"))
            return "text/css; charset=utf-8";
        if (name.endsWith (".svg"))
            return "image/svg+xml";
        return "application/octet-stream";
    }
} // namespace

std::optional<WebFile> webFile (const juce::String& path)
{
    // "/app.js" looks up "app.js". A path without a leading slash gives an empty name, and one
    // with a further slash is refused, as the resources are a flat list.
    const auto name = path == "/" ? juce::String ("index.html") : path.fromFirstOccurrenceOf ("/", false, false);
    if (name.isEmpty() || name.containsChar ('/'))
        return std::nullopt;
    for (int i = 0; i < WebPage::namedResourceListSize; ++i)
    {
        if (name != WebPage::originalFilenames[i])
            continue;
        int size = 0;
        const auto* data = WebPage::getNamedResource (WebPage::namedResourceList[i], size);
        // The view points at the compiled-in data, so nothing is copied and it stays valid while
        // the program runs.
        return WebFile { std::string_view (data, (size_t) size), contentTypeOf (name) };
    }
    return std::nullopt;
}
} // namespace tavo::remote
