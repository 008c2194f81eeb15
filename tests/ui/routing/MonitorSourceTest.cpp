/*
 * Runs the routing page against simulated converters and checks what a user would see and what
 * gets stored: panel positions, pair alignment, link masks, scenes and the painted names. Each
 * test starts with open(), which adds a converter and shows its page. Where a test changes a flag
 * or a register afterwards, it calls layout() or refresh() to have the page take it up. Expected
 * widths are written as sums: 96 pixels for each pair plus 3 for the panel.
 */
#include "RoutingPageFixture.h"

#include "devices/protocol/RegisterMap.h"
#include "support/Snapshot.h"

namespace
{
using Page = RoutingPage;
// Pair indexes, each counted within its own panel: 6 is a play pair among the inputs but an ADAT
// pair among the outputs, so a number cannot be carried from one panel to the other.
constexpr int adatIn12 = 2, play0102 = 6, adatOut12 = 6, record0102 = 10;

// Converting to page coordinates makes names comparable although they sit inside different panels.
int nameX (juce::Component& page, juce::Component& name) { return page.getLocalPoint (&name, juce::Point<int>()).x; }

// Images of different size count as different, and that check comes first so that the loops stay
// within the bounds of both.
bool samePixels (const juce::Image& a, const juce::Image& b)
{
    if (a.getBounds() != b.getBounds())
        return false;
    for (int y = 0; y < a.getHeight(); ++y)
        for (int x = 0; x < a.getWidth(); ++x)
            if (a.getPixelAt (x, y) != b.getPixelAt (x, y))
                return false;
    return true;
}
} // namespace

TEST_F (Page, ThePageIsSizedFromItsPanelsAndTheAdapterColumn)
{
    open();
    auto& in = inputs();
    auto& out = outputs();
    EXPECT_EQ (in.getBounds(), juce::Rectangle<int> (218, 0, in.getWidth(), 285));
    EXPECT_EQ (out.getPosition(), juce::Point<int> (218, 285));
    // With six output pairs the outputs panel is 579 wide and the wider of the two, so the page is
    // 218 + 579 = 797.
    EXPECT_EQ (page->getWidth(), 218 + juce::jmax (in.getWidth(), out.getWidth()));
    // 468 is the least height of the page; it applies when the panels together come out shorter.
    EXPECT_EQ (page->getHeight(), juce::jmax (285 + out.getHeight(), 468));
    EXPECT_EQ (out.getWidth(), 6 * 96 + 3) << "Line Out, Monitor Out, Phones, AES Out, SPDIF Coax, SPDIF Opt";
    EXPECT_EQ (in.getWidth(), 2 * 96 + 3) << "Line In and Digital In";

    showAdapter = false;
    // Takes up the changed flag: the inputs move from x 218 to 0 and the page loses the same 218
    // pixels of width.
    page->layout();
    EXPECT_FALSE (page->getAdapter().isVisible());
    EXPECT_EQ (in.getX(), 0);
    EXPECT_EQ (page->getWidth(), juce::jmax (in.getWidth(), out.getWidth()));
}

TEST_F (Page, TheXBayFlagShowsThePlayAndRecordPairsOnBothPanels)
{
    open();
    // The pair has to start hidden, or its appearance below would say nothing about the flag.
    ASSERT_FALSE (inputs().name (play0102).isVisible());
    showXBay = true;
    page->layout();
    EXPECT_TRUE (inputs().name (play0102).isVisible());
    EXPECT_TRUE (inputs().name (13).isVisible()) << "16 play channels unless a USB card says otherwise";
    // Input pairs 6 to 13 are the eight play pairs, 16 channels. The eight record pairs run from
    // 10 to 17 on the outputs, so this looks at the last of them.
    EXPECT_TRUE (outputs().isPairShown (17));
    EXPECT_EQ (nameX (*page, inputs().name (play0102)), nameX (*page, outputs().name (record0102)));
}

TEST_F (Page, EachDeviceVariantKeepsTheSourcePairsAboveTheirOutputPairs)
{
    struct Case
    {
        const char* name;
        bool xbay;
        int xbayKind;
        std::vector<std::pair<int, int>> registers;
        int outputPairs;
    };
    // The last figure is the number of output pairs expected: 9 + 8 = 17 gives a width of 17 * 96
    // + 3 = 1635, and the USB case with 16 pairs gives 1539.
    const Case cases[] = {
        { "routing-default", false, 0, {}, 6 },
        { "routing-adat-out", true, 0, { { REG_DIGITAL_IO, 0x08 }, { REG_ADAPTER_FLAGS, 0x81 } }, 9 + 8 },
        { "routing-no-phones", true, 0, { { REG_ROUTING_FLAGS, 0 } }, 5 + 8 },
        { "routing-usb-16-play", true, tavo::xbayUsb, { { REG_STATUS_5, 0x08 }, { REG_OUTPUT_GROUPS, 3 } }, 6 + 8 + 2 },
    };

    for (const auto& c : cases)
    {
        Identity identity;
        identity.xbayKind = c.xbayKind;
        // Set before open(), whose refresh then already sees it. Each case gets a converter and a
        // page of its own, so register values do not carry over from the case before.
        showXBay = c.xbay;
        open (identity);
        for (auto [address, value] : c.registers)
            deviceSets (address, value);
        refresh();

        int shown = 0;
        for (int p = 0; p < 20; ++p)
            shown += outputs().isPairShown (p) ? 1 : 0;
        EXPECT_EQ (shown, c.outputPairs) << c.name;
        EXPECT_EQ (outputs().getWidth(), c.outputPairs * 96 + 3) << c.name;

        // The ADAT columns are compared only when both names are on screen, since not every
        // variant shows an ADAT output.
        if (inputs().name (adatIn12).isVisible() && outputs().isPairShown (adatOut12))
        {
            EXPECT_EQ (nameX (*page, inputs().name (adatIn12)), nameX (*page, outputs().name (adatOut12))) << c.name;
        }
        if (c.xbay)
        {
            EXPECT_EQ (nameX (*page, inputs().name (play0102)), nameX (*page, outputs().name (record0102))) << c.name;
        }

        const auto image = tavo::test::snapshot (*page);
        tavo::test::keepSnapshot (image, c.name);
        // The selected pair (Line Out) is painted lighter behind its faders.
        const auto selected = page->getLocalPoint (&outputs(), juce::Point<int> (outputs().name (0).getX() + 2, 220));
        EXPECT_EQ (image.getPixelAt (selected.x, selected.y), juce::Colour (0xff606060)) << c.name;
    }
}

TEST_F (Page, LinkStatesComeFromTheSettingsAndAreSavedForThePairsThatExist)
{
    open();
    juce::PropertySet settings;
    page->restoreLinkStates (settings);
    // Bits 0 to 13 stand for the 14 input pairs.
    EXPECT_EQ (page->getInputsLinkState(), 0x3FFFu) << "absent: every pair linked";
    EXPECT_TRUE (inputs().linkButton (13).getToggleState());

    settings.setValue ("InputsLinkState", "0");
    settings.setValue ("OutputsLinkState", "0");
    page->restoreLinkStates (settings);
    EXPECT_EQ (page->getInputsLinkState(), 0u);
    EXPECT_FALSE (inputs().linkButton (0).getToggleState());
    // A stored 0 does not clear bits 1 and 2: these two pairs count as linked while they are on
    // their analog levels, which gives 2 + 4 = 6.
    EXPECT_EQ (page->getOutputsLinkState(), 0x6u) << "Monitor Out and Phones are on their analog levels: linked";

    // Both texts mean all 32 bits set, one unsigned and one signed. Saving keeps 14 bits for the
    // inputs, 16383, and 20 for the outputs, 1048575, although fewer output pairs are on screen
    // here.
    settings.setValue ("InputsLinkState", "4294967295");
    settings.setValue ("OutputsLinkState", "-1");
    page->restoreLinkStates (settings);
    page->saveLinkStates (settings);
    EXPECT_EQ (settings.getValue ("InputsLinkState"), "16383");
    EXPECT_EQ (settings.getValue ("OutputsLinkState"), "1048575");
}

TEST_F (Page, SceneLinkMasksReachThePairsAndOldScenesStillOpen)
{
    open();
    // A scene written before the panels existed: all bits set in the inputs' mask.
    const auto old = juce::parseXML ("<Tavo Connection=\"0\"><SourcesPane><Link Value=\"-1\"/></SourcesPane>"
                                     "<OutputsPane><Link Value=\"9\"/></OutputsPane></Tavo>");
    // The page's masks are taken out, changed from the scene and handed back; the link buttons
    // follow at the last step.
    auto links = page->getLinkMasks();
    scenes::restorePage (*old, nullptr, links);
    page->setLinkMasks (links);
    EXPECT_EQ (page->getInputsLinkState(), 0x3FFFu);
    EXPECT_EQ (page->getOutputsLinkState(), 0xFu) << "pairs 0 and 3, and Monitor Out and Phones on their analog levels";
    EXPECT_TRUE (outputs().linkButton (3).getToggleState());
    EXPECT_FALSE (outputs().linkButton (4).getToggleState());

    juce::XmlElement saved ("Scene");
    scenes::savePage (saved, 0, nullptr, page->getLinkMasks());
    auto* tavo = saved.getChildByName ("Tavo");
    ASSERT_NE (tavo, nullptr);
    // The scene gets the masks as the page holds them, not as they were read: -1 comes back as
    // 0x3FFF and 9 as 0xF.
    EXPECT_EQ (tavo->getChildByName ("SourcesPane")->getChildByName ("Link")->getIntAttribute ("Value"), 0x3FFF);
    EXPECT_EQ (tavo->getChildByName ("OutputsPane")->getChildByName ("Link")->getIntAttribute ("Value"), 0xF);
}

TEST_F (Page, WithoutADeviceGesturesChangeTheControlsButNothingIsSent)
{
    open();
    // Only page is swapped. current still names the converter that open() added, so heard() below
    // reads that converter's record and would show a message sent to it by mistake.
    page = &routingPage (1); // a page whose device is not there
    // 1000 pixels down is far past the end of the fader, which therefore stops at its lowest
    // value, -60.
    drag (inputs().fader (0), 0, 1000);
    drag (outputs().fader (0), 0, 1000);
    click (outputs().mute (0));
    // The moved controls have to survive a refresh that has no device to read from.
    refresh();
    EXPECT_TRUE (heard().isEmpty());
    EXPECT_EQ (inputs().fader (0).getValue(), -60.0);
    EXPECT_TRUE (outputs().mute (0).getToggleState());
}

TEST_F (Page, EveryPairNameShowsWholeAndApartFromTheOthersWithAdatOutAndTheUsbCard)
{
    struct Case
    {
        const char* name;
        int xbayKind;
        std::vector<std::pair<int, int>> registers;
    };
    const Case cases[] = {
        { "routing-names-adat-out", 0, { { REG_DIGITAL_IO, 0x08 }, { REG_ADAPTER_FLAGS, 0x81 } } },
        { "routing-names-usb", tavo::xbayUsb, { { REG_STATUS_5, 0x08 }, { REG_OUTPUT_GROUPS, 3 } } },
    };
    // Text is drawn light on a dark face.
    const auto isInk = [] (juce::Colour c) { return c.getPerceivedBrightness() > 0.5f; };

    for (const auto& c : cases)
    {
        SCOPED_TRACE (c.name);
        Identity identity;
        identity.xbayKind = c.xbayKind;
        showXBay = true;
        open (identity);
        for (auto [address, value] : c.registers)
            deviceSets (address, value);
        refresh();
        tavo::test::keepSnapshot (tavo::test::snapshot (*page), c.name);

        for (const bool outputSide : { false, true })
        {
            std::vector<std::pair<juce::String, juce::Image>> shown;
            for (int p = 0; p < (outputSide ? 20 : 14); ++p)
            {
                auto& name = outputSide ? outputs().name (p) : inputs().name (p);
                if (name.isVisible())
                    shown.emplace_back (name.getButtonText(), tavo::test::snapshot (name));
            }
            // Without this, a page that showed few or no names would pass the loops below almost
            // untested.
            ASSERT_GE (shown.size(), 6u);

            for (const auto& [text, image] : shown)
            {
                // The last letter is whole: an ellipsis would leave only dots at the baseline.
                int right = -1;
                // Goes from the right edge to the first column with ink; right stays -1 when there
                // is none.
                for (int x = image.getWidth(); --x >= 0 && right < 0;)
                    if (tavo::test::countPixels (image, { x, 0, 1, image.getHeight() }, isInk) > 0)
                        right = x;
                ASSERT_GT (right, 0) << text;
                int top = image.getHeight(), bottom = -1;
                // Measures the height of the ink in the last three columns. A letter inked from
                // row 8 to row 16 gives 9 and passes, while dots one or two rows high stay under
                // 5.
                for (int y = 0; y < image.getHeight(); ++y)
                    if (tavo::test::countPixels (image, { right - 2, y, 3, 1 }, isInk) > 0)
                        top = juce::jmin (top, y), bottom = y;
                EXPECT_GE (bottom - top + 1, 5) << text << " ends in dots";
                // In an image 90 wide the last inked column may be 87 at most, which leaves two
                // empty columns.
                EXPECT_LT (right, image.getWidth() - 2) << text << " reaches the edge of its box";
            }

            // Starting j after i compares each two names once and no name with itself.
            for (size_t i = 0; i < shown.size(); ++i)
                for (size_t j = i + 1; j < shown.size(); ++j)
                    EXPECT_FALSE (samePixels (shown[i].second, shown[j].second)) << shown[i].first << " looks like " << shown[j].first;
        }
    }
}
