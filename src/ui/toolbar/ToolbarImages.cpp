/*
 * Looks up images embedded in the program and fits them to image buttons, "ConnectionOFF.png"
 * being found under the resource name "ConnectionOFF_png".
 */
#include "ui/toolbar/ToolbarImages.h"

#include "BinaryData.h"

juce::Image toolbarImage (const juce::String& fileName)
{
    // BinaryData names replace the dot and other characters by underscores.
    const auto resourceName = fileName.replaceCharacters (".-", "__");
    int size = 0;
    if (const auto* data = BinaryData::getNamedResource (resourceName.toRawUTF8(), size))
        return juce::ImageCache::getFromMemory (data, size);
    return {};
}

void setButtonImage (juce::ImageButton& button, const juce::Image& image)
{
    // With null hover and pressed images JUCE draws the normal one in those states, and the
    // transparent overlays leave its colours unchanged.
    button.setImages (false, true, true,
                      image, 1.0f, juce::Colours::transparentBlack,
                      juce::Image(), 1.0f, juce::Colours::transparentBlack,
                      juce::Image(), 1.0f, juce::Colours::transparentBlack);
}
