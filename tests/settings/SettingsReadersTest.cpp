/*
 * Checks the shared settings readers on an in-memory property set: the defaults for missing keys,
 * the fallback for values out of range, and the text form of link states.
 */
#include "settings/SettingsReaders.h"

#include <gtest/gtest.h>

TEST (PaneSettings, SharedKeysReadWithTheirDefaultsAndRules)
{
    namespace keys = tavo::settingsKeys;
    juce::PropertySet settings;
    EXPECT_EQ (keys::readRtaScale (settings), 3);
    EXPECT_EQ (keys::readRtaDecayRate (settings), 1);
    EXPECT_EQ (keys::readLinkState (settings, keys::inputsLinkState), 0xFFFFFFFFu);

    struct Rate { const char* text; int expected; };
    for (auto c : { Rate { "2", 2 }, Rate { "3", 3 }, Rate { "4", 1 }, Rate { "0", 1 } })
    {
        settings.setValue (keys::rtaDecayRate, c.text);
        EXPECT_EQ (keys::readRtaDecayRate (settings), c.expected) << c.text;
    }

    // With its top bit set the mask is stored as unsigned decimal text, 2147483649, and reads back
    // whole; the text -1 reads as all 32 bits set.
    keys::writeLinkState (settings, keys::outputsLinkState, 0x80000001u);
    EXPECT_EQ (settings.getValue (keys::outputsLinkState), "2147483649");
    EXPECT_EQ (keys::readLinkState (settings, keys::outputsLinkState), 0x80000001u);
    settings.setValue (keys::inputsLinkState, "-1");
    EXPECT_EQ (keys::readLinkState (settings, keys::inputsLinkState), 0xFFFFFFFFu);
}
