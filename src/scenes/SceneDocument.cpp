/*
 * Turns a converter's state into an XML scene document and back. A document is a root with the
 * pane flags and a page per connection, which holds the adapter settings, the link masks and the
 * mixer. Saving runs createScene(), savePage() for each page, then documentBytes(); restoring
 * finds a page with findPage() and hands it to restorePage(). A flag or adapter element that is
 * missing leaves the present value as it was.
 */
#include "scenes/SceneDocument.h"

#include "devices/protocol/CMidiDevice.h"
#include "devices/protocol/AdapterCodes.h"
#include "devices/protocol/TrimCodes.h"
#include "files/StrictNumbers.h"
#include "scenes/SceneMixer.h"

#include <limits>

namespace scenes
{
namespace
{
// Index 0 of the line trims is the input and 1 the output; restoreAdapter() uses the same pairing,
// and the two must stay in step.
void saveAdapter (CMidiDevice& d, juce::XmlElement& page)
{
    auto* pane = page.createNewChildElement ("AdapterPane");
    pane->createNewChildElement ("LineInTrim")->setAttribute ("Value", d.GetLineTrim (0));
    pane->createNewChildElement ("LineOutTrim")->setAttribute ("Value", d.GetLineTrim (1));
    pane->createNewChildElement ("DigIOLO")->setAttribute ("Value", (int) d.GetDigitalIo());
}

void restoreAdapter (CMidiDevice& d, const juce::XmlElement& page)
{
    auto* pane = page.getChildByName ("AdapterPane");
    if (pane == nullptr)
        return;
    // A value that is not a number is skipped; one outside the control's range is limited to it.
    for (const auto& [name, which] : { std::pair ("LineInTrim", 0), std::pair ("LineOutTrim", 1) })
        if (auto* e = pane->getChildByName (name))
            if (const auto index = tavo::readIntAttribute (*e, "Value", 0, tavo::numTrims - 1, 0))
                d.SetLineTrim (which, *index);

    // Only a byte is a digital I/O value: reserved bits are cleared and an input the panel would
    // refuse (one that does not exist, or the optical input while it carries ADAT) is not chosen.
    if (auto* e = pane->getChildByName ("DigIOLO"))
    {
        // The widest range is passed so that the reader does not limit the value into a valid
        // byte. Limited to 0..255, a 300 would become 255 and be set on the converter; this way it
        // arrives as 300 and the check below skips it.
        constexpr auto anyInt = std::numeric_limits<int>::max();
        const auto value = tavo::readIntAttribute (*e, "Value", -anyInt, anyInt, 0);
        if (value && *value >= 0 && *value <= 255)
            d.SetDigitalIo (tavo::acceptedDigitalIo ((juce::uint8) *value, d.GetDigitalIo(), d.GetAdapterStatus().adatIn));
    }
}
} // namespace

juce::XmlElement createScene (const juce::String& version, const PaneFlags& flags)
{
    juce::XmlElement root ("Scene");
    root.setAttribute ("Version", version);
    root.createNewChildElement ("ShowAdapter")->setAttribute ("Value", flags.showAdapter ? 1 : 0);
    root.createNewChildElement ("ShowXBay")->setAttribute ("Value", flags.showXBay ? 1 : 0);
    return root;
}

void readPaneFlags (const juce::XmlElement& root, PaneFlags& flags)
{
    // An attribute that does not read as a flag gives no value, and the caller's own setting
    // stays.
    if (auto* e = root.getChildByName ("ShowAdapter"))
        flags.showAdapter = tavo::readFlagAttribute (*e, "Value").value_or (flags.showAdapter);
    if (auto* e = root.getChildByName ("ShowXBay"))
        flags.showXBay = tavo::readFlagAttribute (*e, "Value").value_or (flags.showXBay);
}

void savePage (juce::XmlElement& root, int connection, CMidiDevice* device, const LinkMasks& links)
{
    // The page is made without a device too: it then carries the connection number and the link
    // masks, but no adapter or mixer part.
    auto* page = root.createNewChildElement ("Tavo");
    page->setAttribute ("Connection", connection);
    if (device != nullptr)
        saveAdapter (*device, *page);
    page->createNewChildElement ("SourcesPane")->createNewChildElement ("Link")->setAttribute ("Value", (int) links.inputs);
    auto* outputs = page->createNewChildElement ("OutputsPane");
    outputs->createNewChildElement ("Link")->setAttribute ("Value", (int) links.outputs);
    if (device != nullptr)
        saveMixer (*device, *outputs);
}

const juce::XmlElement* findPage (const juce::XmlElement& root, int connection)
{
    // The number is compared as text, so "01" does not match connection 1. The element's name is
    // not looked at, and the first match wins if two pages have the same number. The result points
    // into root and is valid only as long as root is.
    for (auto* e : root.getChildIterator())
        if (e->hasAttribute ("Connection") && e->getStringAttribute ("Connection") == juce::String (connection))
            return e;
    return nullptr;
}

void restorePage (const juce::XmlElement& page, CMidiDevice* device, LinkMasks& links)
{
    if (device != nullptr)
        restoreAdapter (*device, page);
    // The present mask goes in as the fallback value. Links are read whether or not there is a
    // device, just as savePage() writes them.
    links.inputs = linkMaskOf (page.getChildByName ("SourcesPane"), links.inputs);
    if (auto* outputs = page.getChildByName ("OutputsPane"))
    {
        links.outputs = linkMaskOf (outputs, links.outputs);
        if (device != nullptr)
            restoreMixer (*device, *outputs);
    }
}

juce::MemoryBlock documentBytes (const juce::XmlElement& root)
{
    // The 8192 bytes are only the starting size; the stream grows with the document. Building it
    // in memory gives writeBackup() the complete bytes to hand to the file writer in one call.
    juce::MemoryOutputStream document (8192);
    juce::XmlElement::TextFormat format;
    format.lineWrapLength = 100;
    format.newLineChars = "\r\n";
    root.writeTo (document, format);
    return document.getMemoryBlock();
}
} // namespace scenes
