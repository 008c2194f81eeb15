#pragma once

#include "ui/dialogs/SupportReport.h"

#include <juce_gui_basics/juce_gui_basics.h>

/** The "About Tavo Remote" box: the application's name, version and build date, the PCIe driver
    version, one or two rows per listed converter and its XBay card, then the support links.
    Everything is composed once, when the box is built; the support report it composes goes to
    the clipboard and into the body of the support e-mail. */
class AboutBox : public juce::Component
{
public:
    explicit AboutBox (const SupportFacts& facts);
    ~AboutBox() override;

    /** The entries listed; the application keeps it as its connection count. */
    int getEntryCount() const noexcept { return entryCount; }
    const juce::String& getReport() const noexcept { return report; }

    static constexpr const char* supportEmail = "support@varkworks.com";
    static constexpr const char* webSiteName = "www.varkworks.com";
    static constexpr const char* supportPage = "https://www.varkworks.com/support";

    /** The support e-mail link: the report as its body, escaped as a URL must be. */
    static juce::URL supportEmailUrl (const juce::String& report);

private:
    juce::Label* addRow (const juce::String& text, int y);

    int entryCount = 0;
    juce::String report;
};
