#include "VarkComboBox.h"

#include "BevelPainting.h"
#include "SharedBoldFont.h"

VarkComboBox::VarkComboBox (const juce::String& name)
    : juce::ComboBox (name)
{
}

void VarkComboBox::paint (juce::Graphics& g)
{
    const int w = getWidth(), h = getHeight();
    const auto fw = (float) w, fh = (float) h;
    const juce::Colour textColour (0xffaeaeae);

    tavo::paintBevel (g, w, h, juce::Colour (0xff484848), juce::Colour (0xff3e3e3e));
    tavo::paintBevelFace (g, w, h, juce::Colour (0xff4b4b4b), juce::Colour (0xff3b3b3b));

    juce::Path arrows;
    arrows.addTriangle (fw - 7.5f, 0.25f * fh, fw - 4.5f, 0.45f * fh, fw - 10.5f, 0.45f * fh);
    arrows.addTriangle (fw - 7.5f, 0.75f * fh, fw - 4.5f, 0.55f * fh, fw - 10.5f, 0.55f * fh);
    g.setColour (textColour);
    g.fillPath (arrows); // fills only when neither the clip nor the path is empty

    // With nothing selected the text is empty; show what JUCE's own combo box shows then.
    auto text = getText();

    if (text.isEmpty())
        text = getTextWhenNothingSelected();

    g.setFont (getSharedBoldFont());
    g.drawText (text, 0, 0, w, h, juce::Justification::centred, true);
}
