#pragma once

#include <juce_core/juce_core.h>

class CMidiDevice;

/** The scene document (".trs", XML): a "Scene" root with the application's "Version", the pane
    flags "ShowAdapter" and "ShowXBay", then one "Tavo" element per device page, matched to its
    page by "Connection". A page's element holds the adapter values ("AdapterPane": trims and
    digital I/O), the link masks ("SourcesPane" and "OutputsPane", each with a "Link" child) and
    the monitor mixer (inside "OutputsPane"). Restoring writes straight into the devices; parts an
    element lacks keep their state. */
namespace scenes
{
/** Source and output pairs linked, one bit per pair; all set by default. */
struct LinkMasks
{
    static constexpr juce::uint32 allLinked = 0xFFFFFFFF;
    juce::uint32 inputs = allLinked, outputs = allLinked;
};

struct PaneFlags
{
    bool showAdapter = true, showXBay = false;
};

/** An empty document: the root with its version and the pane flags. */
juce::XmlElement createScene (const juce::String& version, const PaneFlags& flags);

/** Sets the flags the root names; the others keep their value. */
void readPaneFlags (const juce::XmlElement& root, PaneFlags& flags);

/** Appends the element of the page for connection `connection` and fills it. Without a device
    only the link masks are written. */
void savePage (juce::XmlElement& root, int connection, CMidiDevice* device, const LinkMasks& links);

/** The first element for the page of connection `connection`, or nullptr. */
const juce::XmlElement* findPage (const juce::XmlElement& root, int connection);

/** Restores what a page's element holds: adapter values and mixer into the device (when there
    is one), link masks into `links`. */
void restorePage (const juce::XmlElement& page, CMidiDevice* device, LinkMasks& links);

/** The largest scene file read: a full scene of eight devices is well under 1 MB. */
constexpr juce::int64 maxSceneFileBytes = 1024 * 1024;

/** The bytes of a scene file: UTF-8 with its XML declaration, CR LF line ends. */
juce::MemoryBlock documentBytes (const juce::XmlElement& root);
} // namespace scenes
