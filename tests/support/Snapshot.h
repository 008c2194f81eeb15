#pragma once

#include <juce_gui_basics/juce_gui_basics.h>

namespace tavo::test
{
/** Paints a component headless into a transparent image of its own size. */
inline juce::Image snapshot (juce::Component& component)
{
    return component.createComponentSnapshot (component.getLocalBounds(), true, 1.0f);
}

/** Saves the image as <name>.png into $TAVO_SNAPSHOT_DIR when that is set, so that a developer
    can look at what the tests painted. Does nothing otherwise. */
inline void keepSnapshot (const juce::Image& image, const juce::String& name)
{
    auto folder = juce::SystemStats::getEnvironmentVariable ("TAVO_SNAPSHOT_DIR", {});

    if (folder.isEmpty())
        return;

    auto file = juce::File (folder).getChildFile (name + ".png");
    file.getParentDirectory().createDirectory();
    file.deleteFile();
    juce::FileOutputStream out (file);
    juce::PNGImageFormat().writeImageToStream (image, out);
}

/** True when two colours differ by at most the tolerance in every channel. */
inline bool sameColour (juce::Colour actual, juce::Colour expected, int tolerance = 0)
{
    auto close = [tolerance] (int a, int b) { return std::abs (a - b) <= tolerance; };
    return close (actual.getAlpha(), expected.getAlpha()) && close (actual.getRed(), expected.getRed())
        && close (actual.getGreen(), expected.getGreen()) && close (actual.getBlue(), expected.getBlue());
}

/** Number of pixels in the area for which the predicate holds. */
template <typename Predicate>
int countPixels (const juce::Image& image, juce::Rectangle<int> area, Predicate&& predicate)
{
    int count = 0;
    area = area.getIntersection (image.getBounds());

    for (int y = area.getY(); y < area.getBottom(); ++y)
        for (int x = area.getX(); x < area.getRight(); ++x)
            count += predicate (image.getPixelAt (x, y)) ? 1 : 0;

    return count;
}
} // namespace tavo::test
