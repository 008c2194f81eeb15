/*
 * Turns a converter's state into one string for the settings file and back. Writing goes from
 * scene document to gzip to base64; reading undoes these in reverse, with one size limit before
 * decoding and another while unpacking. A document goes back to the caller only if onlyPage finds
 * a page in it.
 */
#include "scenes/SceneSlots.h"

#include "files/SafeXmlReader.h"
#include "scenes/SceneDocument.h"

namespace scenes
{
juce::String slotText (CMidiDevice& device, const juce::String& version)
{
    auto root = createScene (version, {});
    savePage (root, 0, &device, {});
    const auto bytes = documentBytes (root);

    juce::MemoryOutputStream packed;
    {
        // The inner block ends the gzip stream before packed is read: its destructor writes the
        // compressor's last bytes, without which the text would be cut short.
        juce::GZIPCompressorOutputStream gzip (packed, 9);
        gzip.write (bytes.getData(), bytes.getSize());
    }
    return juce::Base64::toBase64 (packed.getData(), packed.getDataSize());
}

std::unique_ptr<juce::XmlElement> readSlotText (const juce::String& text, juce::String& error)
{
    // Checked before decoding: at the limit, 65,536 characters become at most 49,152 packed bytes.
    if (text.length() > maxSlotTextLength)
    {
        error = "the slot is longer than " + juce::String (maxSlotTextLength / 1024) + " KB";
        return {};
    }
    juce::MemoryOutputStream packed;
    if (! juce::Base64::convertFromBase64 (packed, text.trim()) || packed.getDataSize() == 0)
    {
        error = "the slot is not base64";
        return {};
    }

    // Unpacked only up to the scene size limit: a small text must not unpack into gigabytes.
    juce::MemoryInputStream in (packed.getData(), packed.getDataSize(), false);
    juce::GZIPDecompressorInputStream gunzip (&in, false);
    juce::MemoryBlock bytes;
    char buffer[8192];
    for (;;)
    {
        const auto n = gunzip.read (buffer, (int) sizeof (buffer));
        // The end of the data and damaged data both stop here; what was unpacked until then goes
        // on to the checks below.
        if (n <= 0)
            break;
        if ((juce::int64) bytes.getSize() + n > maxSceneFileBytes)
        {
            error = "the slot unpacks to more than 1 MB";
            return {};
        }
        bytes.append (buffer, (size_t) n);
    }
    if (bytes.isEmpty())
    {
        error = "the slot is not packed as a scene";
        return {};
    }
    auto root = tavo::parseXmlBytes (bytes.getData(), bytes.getSize(), error);
    if (root != nullptr && onlyPage (*root) == nullptr)
    {
        error = "the slot holds no converter";
        return {};
    }
    return root;
}

const juce::XmlElement* onlyPage (const juce::XmlElement& root)
{
    return root.getChildByName ("Tavo");
}
} // namespace scenes
