#pragma once

#include <juce_graphics/juce_graphics.h>

#include <vector>

namespace tavo::imagegen
{
/** One image the program compiles in, with the file name it is saved under. */
struct NamedImage
{
    juce::String fileName;
    juce::Image image;
};

using ImageSet = std::vector<NamedImage>;

/** Pan knob and its backgrounds, fader cap, link buttons. */
void addControlImages (ImageSet& images);

/** Scale step buttons and the frequency scale of the analyser page. */
void addRtaImages (ImageSet& images);

/** Menu button and the connection status images. */
void addToolbarImages (ImageSet& images);

/** A blank image of the given size, fully transparent. */
inline juce::Image blankImage (int width, int height)
{
    return juce::Image (juce::Image::ARGB, width, height, true, juce::SoftwareImageType());
}

/** The shared palette: the same greys and accents the custom controls paint with. */
namespace palette
{
    const juce::Colour outline { 0xff141414 };
    const juce::Colour faceTop { 0xff4b4b4b };
    const juce::Colour faceBottom { 0xff3b3b3b };
    const juce::Colour darkFaceTop { 0xff3a3a3a };
    const juce::Colour darkFaceBottom { 0xff262626 };
    const juce::Colour onFaceTop { 0xff205e7b };
    const juce::Colour onFaceBottom { 0xff194c64 };
    const juce::Colour text { 0xffaeaeae };
    const juce::Colour brightText { 0xfff5f5f5 };
    const juce::Colour accent { 0xff92ddff };
    const juce::Colour dimGlyph { 0xff6f6f6f };
    const juce::Colour scaleMark { 0xff676767 };
    const juce::Colour green { 0xff00ff00 };
    const juce::Colour statusGreen { 0xff22d022 };
    const juce::Colour statusRed { 0xffd83a3a };
} // namespace palette
} // namespace tavo::imagegen
