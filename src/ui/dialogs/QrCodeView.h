#pragma once

#include <juce_gui_basics/juce_gui_basics.h>

#include <vector>

/** A QR code drawn from a text (Debian's libqrencode makes the modules; this draws them), black
    on white with the quiet zone around it, so a tablet's camera opens the web page. */
class QrCodeView : public juce::Component
{
public:
    void setText (const juce::String& text);
    const juce::String& getText() const noexcept { return text; }

    /** Modules per side, 0 when there is no code. */
    int getModuleCount() const noexcept { return size; }
    bool isDark (int x, int y) const { return modules[(size_t) (y * size + x)]; }

    void paint (juce::Graphics& g) override;

    static constexpr int quietModules = 4;

private:
    juce::String text;
    int size = 0;
    std::vector<bool> modules;
};
