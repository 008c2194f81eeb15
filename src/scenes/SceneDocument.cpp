#include "scenes/SceneDocument.h"

#include "devices/protocol/CMidiDevice.h"
#include "devices/protocol/RegisterMap.h"
#include "scenes/SceneMixer.h"

namespace scenes
{
namespace
{
void saveAdapter (CMidiDevice& d, juce::XmlElement& page)
{
    auto* pane = page.createNewChildElement ("AdapterPane");
    pane->createNewChildElement ("LineInTrim")->setAttribute ("Value", d.GetLineTrim (0));
    pane->createNewChildElement ("LineOutTrim")->setAttribute ("Value", d.GetLineTrim (1));
    pane->createNewChildElement ("DigIOLO")->setAttribute ("Value", (int) d.GetRegister (REG_DIGITAL_IO));
}

void restoreAdapter (CMidiDevice& d, const juce::XmlElement& page)
{
    auto* pane = page.getChildByName ("AdapterPane");
    if (pane == nullptr)
        return;
    if (auto* e = pane->getChildByName ("LineInTrim"))
        d.SetLineTrim (0, e->getIntAttribute ("Value", 0));
    if (auto* e = pane->getChildByName ("LineOutTrim"))
        d.SetLineTrim (1, e->getIntAttribute ("Value", 0));
    if (auto* e = pane->getChildByName ("DigIOLO"))
        d.SetRegister (REG_DIGITAL_IO, (juce::uint8) e->getIntAttribute ("Value", 0));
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
    if (auto* e = root.getChildByName ("ShowAdapter"))
        flags.showAdapter = e->getBoolAttribute ("Value");
    if (auto* e = root.getChildByName ("ShowXBay"))
        flags.showXBay = e->getBoolAttribute ("Value");
}

void savePage (juce::XmlElement& root, int connection, CMidiDevice* device, const LinkMasks& links)
{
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
    for (auto* e : root.getChildIterator())
        if (e->hasAttribute ("Connection") && e->getStringAttribute ("Connection") == juce::String (connection))
            return e;
    return nullptr;
}

void restorePage (const juce::XmlElement& page, CMidiDevice* device, LinkMasks& links)
{
    if (device != nullptr)
        restoreAdapter (*device, page);
    links.inputs = linkMaskOf (page.getChildByName ("SourcesPane"));
    if (auto* outputs = page.getChildByName ("OutputsPane"))
    {
        links.outputs = linkMaskOf (outputs);
        if (device != nullptr)
            restoreMixer (*device, *outputs);
    }
}

juce::MemoryBlock documentBytes (const juce::XmlElement& root)
{
    juce::MemoryOutputStream document (8192);
    juce::XmlElement::TextFormat format;
    format.lineWrapLength = 100;
    format.newLineChars = "\r\n";
    root.writeTo (document, format);
    return document.getMemoryBlock();
}
} // namespace scenes
