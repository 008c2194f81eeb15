/*
 * Checks the scale, cap position and change reports of SliderFaderBitmap. The Fader helper builds
 * the control at a fixed size with a nearly transparent cap, so one snapshot shows both the scale
 * and the position of the cap. The tests then read columns of that snapshot: column 0 for long
 * marks, column 8 for all marks and column 20 for the cap. The expected rows follow from the 177
 * pixel height, the 45 pixel cap and the 20 pixel offset, and change with any of these.
 */
#include "support/Snapshot.h"
#include "ui/controls/SliderFaderBitmap.h"

#include <gtest/gtest.h>

using tavo::test::countPixels;
using tavo::test::sameColour;

namespace
{
// The cap's marker is pure red, which differs clearly from both mark colours, so a search for one
// does not find the other.
const juce::Colour markColour (0xff676767), selectedMarkColour (0xff1d1d1d), capMarker (0xffff0000);

// A cap of the real size whose only visible pixels are its top row, so that the scale under it
// stays visible and the cap's position can be read from the snapshot.
juce::Image markedCap()
{
    // The height matters even though most of it is transparent: 177 - 45 gives the 132 pixels of
    // travel.
    juce::Image cap (juce::Image::ARGB, 24, 45, true);
    cap.clear ({ 0, 0, 24, 1 }, capMarker);
    return cap;
}

// A fader as the routing panels lay it out: 24 x 177, cap at x 0, so the cap travels 132 pixels
// and the marks sit 20 pixels below the cap's top.
struct Fader
{
    explicit Fader (double minimum, double maximum)
    {
        fader.setBounds (0, 0, 24, 177);
        fader.setCapImage (markedCap(), 0);
        fader.setRange (minimum, maximum, 0.5);
    }

    juce::Image paint() { return tavo::test::snapshot (fader); }

    SliderFaderBitmap fader;
};

std::vector<int> rowsWithColourAt (const juce::Image& image, int x, juce::Colour colour)
{
    std::vector<int> rows;
    for (int y = 0; y < image.getHeight(); ++y)
        if (sameColour (image.getPixelAt (x, y), colour))
            rows.push_back (y);
    return rows;
}

// Column 20 lies to the right of the slot and the scale, so the marker is found there alone.
// Anything other than exactly one matching row gives -1, which no expected position equals.
int capRow (const juce::Image& image)
{
    auto rows = rowsWithColourAt (image, 20, capMarker);
    return rows.size() == 1 ? rows.front() : -1;
}

struct ScaleCase
{
    const char* description;
    double minimum, maximum;
    // Counts short and long marks together: a range of 72 with a mark every 3 gives 72 / 3 + 1 =
    // 25.
    int markCount;
    std::vector<int> longMarkRows;
};
} // namespace

TEST (SliderFaderBitmap, drawsAMarkEveryThreeUnitsAndALongOneWhereTheWholePartIsAMultipleOfTwelve)
{
    // 0 dB lands on row 41, not 42: 1 - 60/72 is a hair under 1/6 in double arithmetic.
    const ScaleCase cases[] = {
        { "-60..+12 dB: long marks at +12, 0, -12 ... -60", -60.0, 12.0, 25, { 20, 41, 64, 86, 108, 130, 152 } },
        { "maximum 10, not a multiple of 3: marks at 10, 7 ... -20, none long", -20.0, 10.0, 11, {} },
        { "maximum 12.5: marks at 12.5 - 3k; 12.5 and 0.5 are long, -11.5 and -23.5 are not", -24.0, 12.5, 13, { 20, 63 } },
        { "maximum equal to minimum: one long mark in the middle of the travel", 0.0, 0.0, 1, { 86 } },
    };

    // A mark's row is 20 plus its share of the 132 pixels, with the fraction dropped. For -12 in
    // the first case that is 20 + 132 * 24 / 72 = 64; for 0.5 in the third, 132 * 12 / 36.5 is
    // 43.4, which gives row 63. There 0.5 is long because its whole part is 0, while -11.5 has the
    // whole part -11.
    for (auto& c : cases)
    {
        SCOPED_TRACE (c.description);
        Fader f (c.minimum, c.maximum);
        auto image = f.paint();

        // Short marks span x 7..9 (w/2 - 5 to the slot outline); long ones start at the left edge.
        EXPECT_EQ ((int) rowsWithColourAt (image, 8, markColour).size(), c.markCount);
        EXPECT_EQ (rowsWithColourAt (image, 0, markColour), c.longMarkRows);
        // No mark may reach the slot outline at x 10 or anything to the right of it.
        EXPECT_EQ (countPixels (image, { 10, 0, 14, 177 }, [] (juce::Colour p) { return sameColour (p, markColour); }), 0);
    }
}

TEST (SliderFaderBitmap, selectedFaderDrawsItsMarksInTheSelectedColour)
{
    Fader f (-60.0, 12.0);
    f.fader.setSelected (true);
    auto image = f.paint();
    tavo::test::keepSnapshot (image, "fader_selected_marks");

    // The rows equal those of an unselected fader with this range, so selecting changes the colour
    // and not the layout.
    EXPECT_EQ (rowsWithColourAt (image, 0, selectedMarkColour), (std::vector<int> { 20, 41, 64, 86, 108, 130, 152 }));
    EXPECT_TRUE (rowsWithColourAt (image, 0, markColour).empty());
}

TEST (SliderFaderBitmap, capFollowsTheValueAndStopsAtTheEndsOfItsTravel)
{
    // Each row is 20 less than that of the value's mark, for example 21 against 41 for 0 dB. The
    // values 100 and -1000 lie outside the range and stop at its ends, rows 0 and 132.
    const struct
    {
        double value;
        int row;
    } cases[] = { { 12.0, 0 }, { 100.0, 0 }, { 0.0, 21 }, { -24.0, 66 }, { -60.0, 132 }, { -1000.0, 132 } };

    Fader f (-60.0, 12.0);
    for (auto& c : cases)
    {
        SCOPED_TRACE (c.value);
        f.fader.setValue (c.value, juce::dontSendNotification);
        EXPECT_EQ (capRow (f.paint()), c.row);
    }
}

TEST (SliderFaderBitmap, rangeWithoutExtentPutsTheCapInTheMiddle)
{
    Fader f (0.0, 0.0);
    // With equal limits the value's share of the range would be zero divided by zero. The cap goes
    // to half of 132 instead, which agrees with the single mark at row 86.
    EXPECT_EQ (capRow (f.paint()), 66);
}

TEST (SliderFaderBitmap, withoutCapImageDrawsSlotOutlineAndScaleOnly)
{
    SliderFaderBitmap fader;
    fader.setBounds (0, 0, 24, 177);
    fader.setRange (-60.0, 12.0, 0.5);
    auto image = tavo::test::snapshot (fader);

    EXPECT_TRUE (sameColour (image.getPixelAt (11, 100), juce::Colour (0xff272727))); // slot
    EXPECT_TRUE (sameColour (image.getPixelAt (10, 100), juce::Colour (0xff1d1d1d))); // outline
    EXPECT_FALSE (rowsWithColourAt (image, 8, markColour).empty());
    // The two counts are equal only if columns 14 to 23 are completely transparent, so nothing is
    // drawn to the right of the slot.
    EXPECT_EQ (countPixels (image, image.getBounds(), [] (juce::Colour p) { return p.getAlpha() != 0; }),
               countPixels (image, { 0, 0, 14, 177 }, [] (juce::Colour p) { return p.getAlpha() != 0; }));
}

TEST (SliderFaderBitmap, setValueIfChangedNotifiesOnlyAsAskedAndOnlyForANewValue)
{
    struct Counter : juce::Slider::Listener
    {
        void sliderValueChanged (juce::Slider*) override { ++calls; }
        int calls = 0;
    };

    const struct
    {
        const char* description;
        double value;
        juce::NotificationType notification;
        int calls;
    } cases[] = {
        { "same value, notification asked: nothing", -6.0, juce::sendNotificationSync, 0 },
        { "new value without notification", -3.0, juce::dontSendNotification, 0 },
        { "new value with notification", 0.0, juce::sendNotificationSync, 1 },
    };

    for (auto& c : cases)
    {
        SCOPED_TRACE (c.description);
        Fader f (-60.0, 12.0);
        // Set before the listener is attached, so the starting value cannot add to the count.
        // Every case gets a new fader and a new counter.
        f.fader.setValue (-6.0, juce::dontSendNotification);
        Counter counter;
        f.fader.addListener (&counter);

        f.fader.setValueIfChanged (c.value, c.notification);

        EXPECT_EQ (counter.calls, c.calls);
        // The value has to be taken over in the silent case too; only the report is left out.
        EXPECT_EQ (f.fader.getValue(), c.value);
        // The counter is destroyed before the fader, so it is removed while both still exist.
        f.fader.removeListener (&counter);
    }
}
