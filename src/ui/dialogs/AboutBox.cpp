/*
 * Builds the support window entirely in its constructor: the composed report becomes a column of
 * centred rows, followed by an email link, a web link and a note. The same report text goes to the
 * clipboard and into the email body. Child components are allocated with new and freed together by
 * the destructor.
 */
#include "ui/dialogs/AboutBox.h"

#include "ui/controls/SharedBoldFont.h"

namespace
{
constexpr int boxWidth = 400;
const juce::Colour white (0xffffffff);

// Returns a link that the caller must add to the box, since that is what gets it deleted.
juce::HyperlinkButton* makeLink (const juce::String& text, const juce::URL& url, const juce::String& tooltip, int y)
{
    auto* link = new juce::HyperlinkButton (text, url);
    link->setTooltip (tooltip);
    link->setColour (juce::HyperlinkButton::textColourId, white);
    link->setBounds (0, y, boxWidth, 24);
    return link;
}
} // namespace

AboutBox::AboutBox (const SupportFacts& facts)
{
    const auto composed = SupportReport::compose (facts);
    entryCount = composed.entryCount;
    report = composed.report;

    for (const auto& row : composed.rows)
        addRow (row.text, row.y);

    // Opening the box replaces whatever the clipboard held; the note at the bottom tells the user
    // so.
    juce::SystemClipboard::copyTextToClipboard (report);

    // Rows below continue from where the report ended: if that is 200, the links sit at 200 and
    // 222, the note at 244, and the box is 276 high.
    int y = composed.nextY;
    addAndMakeVisible (makeLink (supportEmail, supportEmailUrl (report), "Click to send Email to Vark Technical Support.", y));
    y += 22;
    addAndMakeVisible (makeLink (webSiteName, juce::URL (supportPage), "Click to see Vark Support Resources Online.", y));
    y += 22;

    auto* note = addRow ("This information has been placed in the clipboard.", y);
    note->setFont (juce::Font (12.0f, juce::Font::plain));

    setSize (boxWidth, y + 32);
}

AboutBox::~AboutBox()
{
    // A component does not delete its children by itself, so without this each label and link
    // would leak.
    deleteAllChildren();
}

juce::Label* AboutBox::addRow (const juce::String& text, int y)
{
    auto* label = new juce::Label ({}, text);
    label->setFont (getSharedBoldFont());
    label->setColour (juce::Label::textColourId, white);
    label->setJustificationType (juce::Justification::centred);
    label->setEditable (false);
    label->setBounds (0, y, boxWidth, 24);
    addAndMakeVisible (label);
    return label;
}

juce::URL AboutBox::supportEmailUrl (const juce::String& body)
{
    // The report holds line breaks, '&' and whatever the executable's path holds: escaped, it
    // stays the body instead of ending it or adding fields to the message.
    return juce::URL::createWithoutParsing (juce::String ("mailto:") + supportEmail
                                            + "?subject=" + juce::URL::addEscapeChars ("Vark Support Request", true)
                                            + "&body=" + juce::URL::addEscapeChars (body, true));
}
