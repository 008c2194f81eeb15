#pragma once

#include <juce_core/juce_core.h>

#include <memory>

class CMidiDevice;

/** The quick slots: eight snapshots per converter, kept in the settings file by serial number
    (settingsKeys::sceneSlotKey). A slot holds a scene document of the one converter, compressed
    and in base64, so that eight slots of several converters stay well inside the settings
    file's size limit. */
namespace scenes
{
/** The longest slot text read (base64): a full converter's scene compresses to a few KB. */
constexpr int maxSlotTextLength = 64 * 1024;

/** The device's current state as a slot's text. */
juce::String slotText (CMidiDevice& device, const juce::String& version);

/** The scene document a slot's text holds; nullptr, with error set, when the text is not one
    (damaged, too long, or unpacking past the scene size limit). */
std::unique_ptr<juce::XmlElement> readSlotText (const juce::String& text, juce::String& error);

/** The page of a document that holds one converter: its first "Tavo" element, or nullptr. */
const juce::XmlElement* onlyPage (const juce::XmlElement& root);
} // namespace scenes
