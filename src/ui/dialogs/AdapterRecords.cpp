/*
 * Turns the driver's per-adapter controls into editable records and packs the edited records back
 * into configuration words. The constructor reads the eight slots once; after that, positions and
 * modes change in memory alone until save() compares the words with the driver's and writes the
 * differences. A record's index is the driver's slot, while its order is the position in the list,
 * and findAt() translates from position to slot.
 */
#include "ui/dialogs/AdapterRecords.h"

#include "devices/links/pcie/CMixerAPI.h"
#include "devices/protocol/CardCodes.h"

AdapterRecords::AdapterRecords (CMixerAPI& m) : mixer (m)
{
    for (int i = 0; i < maxAdapters; ++i)
        read (i);
}

juce::uint32 AdapterRecords::control (int adapter, int line, int number) const
{
    juce::uint32 value = 0;
    return mixer.GetControl (adapter, line, number, value) == 0 ? value : 0;
}

void AdapterRecords::read (int i)
{
    char name[CMixerAPI::descriptionSize] {}, via[CMixerAPI::descriptionSize] {};
    // A slot without a description keeps its defaults, so present stays false and findAt() passes
    // over it.
    if (mixer.GetCardDescription (i, name, via) != 0)
        return;

    auto& r = records[(size_t) i];
    r.present = true;
    r.name = name;
    r.via = via;
    r.modelCode = mixer.GetCardKind (i);
    r.maxChannels = (juce::uint8) tavo::maxCardChannels (r.modelCode);

    // Not read through control(), which turns a failure into 0, a value that would then be decoded
    // as a real word. Here a failure counts as unconfigured.
    juce::uint32 word = unconfigured;
    if (mixer.GetControl (i, CMixerAPI::lineCard, CMixerAPI::controlCardSetting, word) != 0)
        word = unconfigured;

    r.configurable = word != unconfigured;
    if (! r.configurable)
    {
        r.order = (juce::uint8) i;
        r.channelMode = 16;
        return;
    }

    const auto setting = tavo::cardSettingOf (word);
    r.order = setting.order;
    r.channelMode = setting.channelMode;
    r.deviceChannelCode = setting.deviceChannelCode;
    r.fixedMode = setting.fixedMode;
    r.upperBits = setting.upperBits;
    r.autoSupported = tavo::isThunderboltCard (r.modelCode);
    r.autoMode = r.autoSupported && (setting.fixedMode & tavo::channelModeFixed) == 0;
    r.deviceChannelMode = (setting.deviceChannelCode & tavo::eightDeviceChannels) != 0 ? 8 : 2;
}

int AdapterRecords::findAt (int position) const
{
    for (int i = 0; i < maxAdapters; ++i)
        if (records[(size_t) i].present && records[(size_t) i].order == position)
            return i;
    return -1;
}

juce::String AdapterRecords::positionText (int position) const
{
    const int i = findAt (position);
    if (i < 0)
        return {};
    const auto& r = records[(size_t) i];
    return juce::String (position + 1) + ": " + r.name + (r.via.isNotEmpty() ? " via " + r.via : juce::String());
}

bool AdapterRecords::move (int adapter, int step)
{
    auto& r = records[(size_t) adapter];
    // The sum is an int, so moving up from 0 gives -1 and is refused instead of wrapping. From
    // order 2 with step -1 the target is 1, and an adapter found there gets 2.
    const int target = r.order + step;
    if (target < 0 || target >= maxAdapters)
        return false;
    // The search must come before r.order changes, or it could find the moving adapter itself.
    if (const int other = findAt (target); other >= 0)
        records[(size_t) other].order = r.order;
    r.order = (juce::uint8) target;
    return true;
}

juce::uint32 AdapterRecords::makeWord (AdapterRecord& r)
{
    r.fixedMode = (r.autoSupported && ! r.autoMode) ? tavo::channelModeFixed : 0;
    r.deviceChannelCode = r.deviceChannelMode == 8 ? tavo::eightDeviceChannels : 0;
    return tavo::cardSettingWord ({ r.order, r.channelMode, r.deviceChannelCode, r.fixedMode, r.upperBits });
}

void AdapterRecords::save (bool resetToUnconfigured)
{
    for (int i = 0; i < maxAdapters; ++i)
    {
        auto& r = records[(size_t) i];
        if (tavo::takesCardSetting (control (i, CMixerAPI::lineCard, CMixerAPI::controlKind),
                                control (i, CMixerAPI::lineCard, CMixerAPI::controlFirmware)))
            r.configurable = true;
        if (! r.configurable)
            continue;

        // A failed read leaves this at unconfigured, so a real word is still written, while a
        // reset finds no difference and writes nothing.
        juce::uint32 current = unconfigured;
        if (mixer.GetControl (i, CMixerAPI::lineCard, CMixerAPI::controlCardSetting, current) != 0)
            current = unconfigured;

        const auto word = resetToUnconfigured ? unconfigured : makeWord (r);
        if (word != current)
            mixer.SetControl (i, CMixerAPI::lineCard, CMixerAPI::controlCardSetting, word);
    }
}

int AdapterRecords::driverMajor (int adapter) const
{
    // A word of 0x03020000 gives 3; a failed read gives 0.
    return (int) (control (adapter, CMixerAPI::lineCard, CMixerAPI::controlDriverVersion) >> 24);
}

void AdapterRecords::identify (int adapter)
{
    const auto model = records[(size_t) adapter].modelCode;
    const auto converter = tavo::asksConverterKindToIdentify (model) ? control (adapter, CMixerAPI::lineConverter, CMixerAPI::controlKind) : 0;
    if (! tavo::canIdentify (model, converter))
        return;

    mixer.SetControl (adapter, CMixerAPI::lineConverter, CMixerAPI::controlIdentify, 1);
    // Blocks the calling thread for about 32 ms, so that the control stays at 1 for a while before
    // it drops back to 0.
    juce::Time::waitForMillisecondCounter (juce::Time::getMillisecondCounter() + 32);
    mixer.SetControl (adapter, CMixerAPI::lineConverter, CMixerAPI::controlIdentify, 0);
}
