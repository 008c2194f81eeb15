/*
 * Checks the images compiled into BinaryData against a table of resource names and sizes. Each one
 * is looked up by name, decoded, measured and scanned for pixels. A second test compares the two
 * panner backgrounds byte for byte.
 */
#include <BinaryData.h>
#include <gtest/gtest.h>
#include <juce_gui_basics/juce_gui_basics.h>

namespace
{
struct ImageCase
{
    const char* resource;
    int width, height;
};

// Every image the panels load, at the size they lay it out at.
const ImageCase images[] = {
    { "ButtonRoundMenu_png", 24, 24 },
    { "ConnectionOFF_png", 24, 24 },
    { "ConnectionThunderboltON_png", 24, 24 },
    { "ConnectionThunderboltOFF_png", 24, 24 },
    { "ConnectionUSBON_png", 24, 24 },
    { "ConnectionUSBOFF_png", 24, 24 },
    { "ConnectionDanteON_png", 24, 24 },
    { "ConnectionDanteOFF_png", 24, 24 },
    { "ConnectionWiFiON_png", 24, 24 },
    { "ConnectionWiFiOFF_png", 24, 24 },
    { "PannerKnob_png", 33, 33 },
    { "PannerBackground_png", 33, 36 },
    { "Panner2Background_png", 33, 36 },
    { "FaderKnobLogic_png", 24, 45 },
    { "ButtonOffLink_png", 23, 18 },
    { "ButtonOnLink_png", 23, 18 },
    { "RTAPlus3_png", 40, 40 },
    { "RTAPlus3Pressed_png", 40, 40 },
    { "RTAMinus3_png", 40, 40 },
    { "RTAMinus3Pressed_png", 40, 40 },
    { "RTAScale_png", 480, 9 },
};
} // namespace

TEST (ImageResources, everyImageDecodesAtItsSizeWithVisibleContent)
{
    for (auto& expected : images)
    {
        // Names the resource in each failure message, since the checks below are the same lines
        // for all images.
        SCOPED_TRACE (expected.resource);
        int size = 0;
        auto* data = BinaryData::getNamedResource (expected.resource, size);
        // A missing resource or, below, an undecodable one ends the test at once, because the
        // later steps use the data and the image.
        ASSERT_NE (data, nullptr);

        auto image = juce::ImageCache::getFromMemory (data, size);
        ASSERT_TRUE (image.isValid());
        EXPECT_EQ (image.getWidth(), expected.width);
        EXPECT_EQ (image.getHeight(), expected.height);
        EXPECT_TRUE (image.hasAlphaChannel());

        // Counts fully opaque pixels. An image that is transparent throughout would pass the size
        // and alpha checks and still show nothing.
        int opaque = 0;
        for (int y = 0; y < image.getHeight(); ++y)
            for (int x = 0; x < image.getWidth(); ++x)
                opaque += image.getPixelAt (x, y).getAlpha() == 255 ? 1 : 0;
        EXPECT_GT (opaque, 0);
    }
}

TEST (ImageResources, secondPannerBackgroundIsAnExactCopy)
{
    // The sizes must agree first, so that the comparison below stays within both arrays.
    ASSERT_EQ (BinaryData::PannerBackground_pngSize, BinaryData::Panner2Background_pngSize);
    EXPECT_EQ (0, std::memcmp (BinaryData::PannerBackground_png, BinaryData::Panner2Background_png,
                               (size_t) BinaryData::PannerBackground_pngSize));
}
