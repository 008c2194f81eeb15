// The attachments as the routing page uses them: a control shows the device's value on refresh
// but not while the mouse is held, and one gesture, however many strips it reaches, is one
// transaction of the device.
#include "RoutingPageFixture.h"

#include "devices/protocol/CMidiDevice.h"
#include "devices/protocol/RegisterMap.h"
#include "devices/values/DeviceValues.h"
#include "scenes/SceneDocument.h"
#include "ui/routing/RoutingTables.h"

#include <algorithm>
#include <map>

namespace
{
using namespace tavo::values;
const juce::ModifierKeys ctrl (juce::ModifierKeys::ctrlModifier);

/** The transactions a device ends, as the values each one changed. */
struct Transactions : tavo::RegisterListener
{
    explicit Transactions (CMidiDevice& d) : device (d) { device.AddListener (this); }
    ~Transactions() override { device.RemoveListener (this); }
    void transactionEnded (CSysExRegisters&, const tavo::RegisterTransaction& t) override { ended.push_back (valuesChangedBy (t)); }

    CMidiDevice& device;
    std::vector<std::vector<ValueRef>> ended;
};

bool sameValues (std::vector<ValueRef> a, std::vector<ValueRef> b)
{
    auto byTag = [] (ValueRef x, ValueRef y) { return x.tag() < y.tag(); };
    std::sort (a.begin(), a.end(), byTag);
    std::sort (b.begin(), b.end(), byTag);
    return a == b;
}

class Attachments : public RoutingPage
{
protected:
    CMidiDevice& dev() { return *device (current); }
};
} // namespace

TEST_F (Attachments, ControlsShowTheDeviceOnRefreshButNotWhileTheMouseIsHeld)
{
    open();
    deviceSets (REG_OUT_MUTE, 0x01);
    deviceSets (REG_OUT_DIM, 0x02);

    juce::ModifierKeys::currentModifiers = juce::ModifierKeys (juce::ModifierKeys::leftButtonModifier);
    refresh();
    EXPECT_FALSE (outputs().mute (0).getToggleState()) << "the hand on the mouse wins";
    EXPECT_FALSE (outputs().dim (1)->getToggleState());

    juce::ModifierKeys::currentModifiers = {};
    refresh();
    EXPECT_TRUE (outputs().mute (0).getToggleState());
    EXPECT_FALSE (outputs().mute (1).getToggleState());
    EXPECT_TRUE (outputs().dim (1)->getToggleState());
    EXPECT_FALSE (outputs().dim (0)->getToggleState());
}

TEST_F (Attachments, OneGestureIsOneTransactionOfEveryValueItWrote)
{
    open();
    Transactions seen (dev());

    // A Ctrl-drag on an output fader: every output strip's volume, group masters aside.
    drag (outputs().fader (0), 0, 1000, ctrl);
    std::vector<ValueRef> volumes;
    for (int ch = 0; ch < 32; ++ch)
        volumes.push_back (outputValue (Family::outputVolume, ch));
    ASSERT_EQ (seen.ended.size(), 1u);
    EXPECT_TRUE (sameValues (seen.ended[0], volumes));

    // A Ctrl-click on a mute: every output's mute, the group masters too.
    seen.ended.clear();
    click (outputs().mute (0), ctrl);
    ASSERT_EQ (seen.ended.size(), 1u);
    EXPECT_EQ (seen.ended[0].size(), 36u);

    // A key standing for a button is one gesture too.
    seen.ended.clear();
    EXPECT_TRUE (outputs().keyPressed (juce::KeyPress ('m')));
    ASSERT_EQ (seen.ended.size(), 1u);
    EXPECT_TRUE (sameValues (seen.ended[0], { outputValue (Family::outputMute, 0), outputValue (Family::outputMute, 1) }));
}

namespace
{
/** The last byte written to each register, from the wire's "write A = V" lines. */
std::map<int, int> lastWrites (const juce::StringArray& wire)
{
    std::map<int, int> last;
    for (const auto& line : wire)
        if (line.startsWith ("write "))
            last[line.fromFirstOccurrenceOf ("write ", false, false).getIntValue()] = line.fromLastOccurrenceOf ("= ", false, false).getIntValue();
    return last;
}

/** The bits of the value's registers a write set, or -1 where nothing was written. */
std::vector<int> bitsWritten (ValueRef ref, const juce::StringArray& wire)
{
    const auto last = lastWrites (wire);
    std::vector<int> bits;
    for (const auto& span : registersOf (ref))
    {
        const auto at = last.find (span.address);
        bits.push_back (at == last.end() ? -1 : at->second & span.mask);
    }
    return bits;
}

/** A control's gesture on a fresh page, and the value it stands for. */
class RoundTrip : public Attachments, public ::testing::WithParamInterface<int>
{
protected:
    struct Case
    {
        const char* what;
        std::function<ValueRef (RoundTrip&)> gesture;
        bool keptInScenes = true; // a scene keeps no clock
    };
    static const std::vector<Case>& cases();

public:
    static int count() { return (int) cases().size(); }
    static std::string nameOfCase (const ::testing::TestParamInfo<int>& info)
    {
        return juce::String (cases()[(size_t) info.param].what).retainCharacters ("abcdefghijklmnopqrstuvwxyzABCDEFGHIJKLMNOPQRSTUVWXYZ").toStdString();
    }
};

const std::vector<RoundTrip::Case>& RoundTrip::cases()
{
    namespace in = tavo::routing::inputs;
    namespace out = tavo::routing::outputs;
    using T = RoundTrip;
    static const auto choose = [] (juce::ComboBox& box, int id) { box.setSelectedId (id, juce::sendNotificationSync); };
    static const std::vector<Case> all {
        { "source fader", [] (T& t) { drag (t.inputs().fader (0), 0, 40); return mixValue (t.inputs().getSelectedOutput(), in::source[0]); } },
        { "source fader then pan knob", [] (T& t) { drag (t.inputs().fader (2), 0, -50); drag (t.inputs().pan (2), 0, -30); return mixValue (t.inputs().getSelectedOutput(), in::source[2]); } },
        { "source pan knob then fader", [] (T& t) { drag (t.inputs().pan (5), 0, 25); drag (t.inputs().fader (5), 0, -70); return mixValue (t.inputs().getSelectedOutput(), in::source[5]); } },
        { "source mute", [] (T& t) { click (t.inputs().mute (3)); return mixMuteValue (t.inputs().getSelectedOutput() + 1, in::source[3]); } },
        { "output fader", [] (T& t) { drag (t.outputs().fader (1), 0, 60); return outputValue (Family::outputVolume, out::channel[1]); } },
        { "output mute", [] (T& t) { click (t.outputs().mute (1)); return outputValue (Family::outputMute, out::channel[1]); } },
        { "output dim", [] (T& t) { click (*t.outputs().dim (2)); return outputValue (Family::outputDim, out::channel[2]); } },
        { "line in trim", [] (T& t) { choose (t.page->getAdapter().lineInTrimBox, 3); return ValueRef { Family::lineInTrim }; } },
        { "line out trim", [] (T& t) { choose (t.page->getAdapter().lineOutTrimBox, 6); return ValueRef { Family::lineOutTrim }; } },
        { "optical out", [] (T& t) { choose (t.page->getAdapter().opticalOutBox, 2); return ValueRef { Family::opticalOut }; } },
        { "digital input", [] (T& t) { choose (t.page->getAdapter().digitalInBox, 2); return ValueRef { Family::digitalInput }; } },
        { "preferred clock", [] (T& t) { click (t.page->getAdapter().preferredClockButtons[1]); return ValueRef { Family::clockSource }; }, false },
        { "SynchroLock", [] (T& t) { click (t.page->getAdapter().synchroLockButton); return ValueRef { Family::synchroLock }; }, false },
        { "SRC", [] (T& t) { click (t.page->getAdapter().srcModeButton); return ValueRef { Family::srcMode }; } },
        { "analyser Monitor Out level", [] (T& t) { drag (t.analyserPage (t.current).outputs[0].fader, 0, 50); return *analogLevelValue (4); } },
        { "analyser Phones mute", [] (T& t) { click (t.analyserPage (t.current).outputs[1].mute); return outputValue (Family::outputMute, 2); } },
    };
    return all;
}
} // namespace

// The test that keeps the controls, the names and the scenes on one table: a value set by its
// control writes the same bits as the same value set by its name and text (as tavoctl and remote
// clients set it), and a scene saved from the converter brings back the same text.
TEST_P (RoundTrip, AValueSetByItsControlWritesWhatItsNameAndTextWriteAndASceneKeepsIt)
{
    open();
    const int first = current;
    const auto& which = cases()[(size_t) GetParam()];
    const auto ref = which.gesture (*this);
    const auto byControl = heard();
    const auto shown = text (ref, read (ref, dev()));
    const auto bits = bitsWritten (ref, byControl);
    ASSERT_FALSE (std::find (bits.begin(), bits.end(), -1) != bits.end()) << byControl.joinIntoString (", ").toStdString();

    open();
    const auto named = find (nameOf (ref, dev().IsOpticalOutAdat()));
    ASSERT_TRUE (named.has_value());
    const auto parsed = parse (*named, shown);
    ASSERT_TRUE (parsed.has_value()) << shown;
    ASSERT_TRUE (tavo::values::write (*named, dev(), *parsed));
    EXPECT_EQ (bitsWritten (ref, heard()), bits);
    EXPECT_EQ (text (ref, read (ref, dev())), shown);
    if (! which.keptInScenes)
        return;

    scenes::LinkMasks links;
    auto root = scenes::createScene ("1.0.26", {});
    scenes::savePage (root, 0, device (first), links);
    open();
    scenes::restorePage (*scenes::findPage (root, 0), &dev(), links);
    EXPECT_EQ (text (ref, read (ref, dev())), shown);
}

INSTANTIATE_TEST_SUITE_P (EveryControlKind, RoundTrip, ::testing::Range (0, RoundTrip::count()), RoundTrip::nameOfCase);
