#pragma once

#include <juce_graphics/juce_graphics.h>

#include <vector>

namespace tavo::imagegen
{
/** One shape of the application icon, in a 256 x 256 design square. The same list is painted
    into the PNG sizes and written out as SVG, so the scalable icon and the bitmaps agree. */
struct IconShape
{
    enum class Kind
    {
        roundedRectangle,
        circle
    };

    Kind kind;
    juce::Rectangle<float> bounds;
    float cornerRadius = 0.0f;
    juce::Colour fillTop, fillBottom; // a vertical gradient over the shape; equal for a flat fill
    juce::Colour stroke {};
    float strokeWidth = 0.0f;
};

constexpr float iconDesignSize = 256.0f;

/** The file name of the icon, without extension, as the desktop entry names it. */
constexpr const char* iconName = "tavo-remote";

/** The sizes of the bitmap icons installed in the hicolor theme. */
constexpr int iconSizes[] = { 48, 64, 128, 256 };

/** The icon: a converter's front panel with level meters and a volume knob on a blue tile. */
std::vector<IconShape> appIconDesign();

/** The icon painted as a square image of the given side. */
juce::Image paintAppIcon (int size);

/** The icon as an SVG document. */
juce::String appIconSvg();

/** Writes <folder>/<n>x<n>/apps/<iconName>.png for every size and <folder>/scalable/apps/<iconName>.svg,
    listing each file on stdout. False (with the reason on stderr) when a file cannot be written. */
bool writeAppIcons (const juce::File& folder);
} // namespace tavo::imagegen
