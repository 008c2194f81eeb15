#pragma once

#include <juce_gui_basics/juce_gui_basics.h>

#include <functional>

/** The question asked when a converter comes back with other values than it had here: a window
    of its own (not modal: the converter works meanwhile) saying what differs, with "Keep the
    converter's" (the default: Return, Escape and closing the window choose it too) and "Restore
    mine". */
class ReconnectPrompt : public juce::DialogWindow
{
public:
    static constexpr const char* title = "Converter Changed";

    /** chosen gets true for "Restore mine"; it is called once, and may destroy the prompt. */
    ReconnectPrompt (const juce::String& message, std::function<void (bool restore)> chosen, juce::Component& centreAround);
    ~ReconnectPrompt() override { clearContentComponent(); }

    void closeButtonPressed() override { choose (false); }
    bool keyPressed (const juce::KeyPress& key) override;

    juce::TextButton& getKeepButton() noexcept { return content.keep; }
    juce::TextButton& getRestoreButton() noexcept { return content.restore; }
    juce::String getMessage() const { return content.text.getText(); }

private:
    void choose (bool restore);

    struct Content : juce::Component
    {
        Content();
        void resized() override;
        void paint (juce::Graphics& g) override { g.fillAll (juce::Colour (0xff3f3f3f)); }
        juce::Label text;
        juce::TextButton keep { "Keep the converter's" }, restore { "Restore mine" };
    };

    Content content;
    std::function<void (bool)> onChoice;
};
