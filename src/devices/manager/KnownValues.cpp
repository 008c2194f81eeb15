/*
 * Turns a converter's current values into an XML file of name and number pairs, and later turns
 * that file back into a list to hold against the converter. Saving walks the value table through
 * the device; loading needs no device, so it checks only the form of each entry. Whether a name
 * belongs to this converter and its number fits is decided in the comparison, which walks the same
 * table and looks names up. The optical mode is stored beside the values because the names depend
 * on it and must be rebuilt as they were at saving.
 */
#include "devices/manager/KnownValues.h"

#include "devices/protocol/CMidiDevice.h"
#include "files/SafeXmlReader.h"
#include "files/StrictNumbers.h"
#include "files/WholeFileWriter.h"

#include <cstdlib>
#include <map>

namespace tavo::known
{
namespace
{
    const char* const rootTag = "TavoKnownValues";
    const char* const valueTag = "VALUE";

    /** The digital I/O byte holds the digital input, SRC and optical out, which are values of
        their own: comparing it too would count one change three times. */
    bool compared (values::ValueRef ref) { return ref.family != values::Family::digitalIo; }

    // A whole mix value may carry a pan from -128 to 128. Any other value must have a pan of
    // exactly 0, so an entry with a stray pan is rejected, not trimmed.
    bool inRange (values::ValueRef ref, values::Value v)
    {
        const auto& row = values::rowOf (ref.family);
        if (v.number < row.minimum || v.number > row.maximum)
            return false;
        const bool hasPan = row.kind == values::Kind::mix && ref.part == values::Part::whole;
        return hasPan ? (v.pan >= -128 && v.pan <= 128) : v.pan == 0;
    }
} // namespace

juce::File stateFolder()
{
    // An unset variable gives a null pointer, which becomes an empty string and so takes the home
    // folder branch below.
    const juce::String stateHome (std::getenv ("XDG_STATE_HOME"));
    // XDG base directories: a relative path is to be ignored.
    const auto base = stateHome.startsWithChar ('/') ? juce::File (stateHome)
                                                     : juce::File::getSpecialLocation (juce::File::userHomeDirectory).getChildFile (".local/state");
    return base.getChildFile ("Vark");
}

juce::File fileFor (const juce::File& folder, uint32_t serial)
{
    return folder.getChildFile ("TavoValues-" + juce::String (serial) + ".xml");
}

juce::Result save (CMidiDevice& device, const juce::File& file)
{
    juce::XmlElement root (rootTag);
    root.setAttribute ("serial", juce::String (device.GetSerial()));
    const bool adat = device.IsOpticalOutAdat();
    root.setAttribute ("opticalOut", adat ? "ADAT" : "SPDIF");
    for (const auto& ref : values::allValues (device))
    {
        if (! compared (ref))
            continue;
        const auto value = values::read (ref, device);
        auto* e = root.createNewChildElement (valueTag);
        e->setAttribute ("name", values::nameOf (ref, adat));
        e->setAttribute ("number", value.number);
        // A pan of 0 is left out, and load reads a missing attribute as 0.
        if (value.pan != 0)
            e->setAttribute ("pan", value.pan);
    }
    return writeFileWhole (file, root.toString());
}

KnownFile load (const juce::File& file, juce::String& error)
{
    KnownFile known;
    auto& entries = known.values;
    const auto root = readXmlFile (file, maxFileBytes, error);
    if (root == nullptr)
        return known;
    if (! root->hasTagName (rootTag))
    {
        error = "the file is not a list of a converter's values";
        return known;
    }
    known.adatMode = root->getStringAttribute ("opticalOut") == "ADAT";
    for (const auto* e : root->getChildWithTagNameIterator (valueTag))
    {
        // Counts the entries kept, not the elements seen: malformed ones use up none of the limit.
        if ((int) entries.size() == maxEntries)
            break;
        const auto number = parseInteger (e->getStringAttribute ("number"));
        // A missing pan is 0, but one that is present and does not parse drops the whole entry.
        const auto pan = e->hasAttribute ("pan") ? parseInteger (e->getStringAttribute ("pan")) : std::optional<int> (0);
        const auto name = e->getStringAttribute ("name");
        if (number && pan && name.isNotEmpty() && name.length() <= 100)
            entries.push_back ({ name, { *number, *pan } });
    }
    return known;
}

std::vector<Difference> compare (CMidiDevice& device, const KnownFile& known)
{
    std::map<juce::String, values::Value> byName;
    // emplace keeps the first entry of a name, so a repeated name later in the file has no effect.
    for (const auto& k : known.values)
        byName.emplace (k.name, k.value);

    std::vector<Difference> differences;
    for (const auto& ref : values::allValues (device))
    {
        if (! compared (ref))
            continue;
        // Named as the file names it: the mode may have changed since.
        const auto it = byName.find (values::nameOf (ref, known.adatMode));
        if (it == byName.end() || ! inRange (ref, it->second))
            continue;
        const auto theirs = values::read (ref, device);
        if (! (theirs == it->second))
            differences.push_back ({ ref, it->second, theirs });
    }
    return differences;
}

juce::String describe (const std::vector<Difference>& differences, const CMidiDevice& device)
{
    if (differences.empty())
        return {};
    const auto& d = differences.front();
    // The name follows the converter's present optical mode, unlike the lookup in compare, so that
    // the user reads the name in use now. With four differences the text ends in ", 3 more".
    auto text = values::nameOf (d.ref, device.IsOpticalOutAdat()) + " " + values::text (d.ref, d.mine)
                + juce::String::fromUTF8 (" \xe2\x86\x92 ") + values::text (d.ref, d.theirs);
    if (differences.size() > 1)
        text << ", " << (int) differences.size() - 1 << " more";
    return text;
}
} // namespace tavo::known
