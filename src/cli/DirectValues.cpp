// The value commands through tavoctl's own session: the device's image, its operations and
// read-backs of the registers written.
#include "cli/Commands.h"

#include "devices/protocol/CMidiDevice.h"
#include "devices/protocol/ClockCodes.h"
#include "devices/protocol/RegisterMap.h"
#include "service/ConverterEntry.h"

namespace tavo::cli
{
namespace values = tavo::values;

bool DirectValues::fetch (const std::vector<values::ValueRef>& refs, int& code)
{
    return c.readValues (refs, code);
}

bool DirectValues::fetchClock (int& code)
{
    // The identity and status blocks: the model and card decide what the clock values mean.
    if (const auto result = c.session->read (identityBlock.first, statusBlock.last); result != Session::Wait::done)
    {
        code = c.waitFailed (result);
        return false;
    }
    return true;
}

values::Value DirectValues::value (values::ValueRef ref)
{
    return values::read (ref, *c.device);
}

bool DirectValues::change (const std::vector<std::pair<values::ValueRef, values::Value>>& changes, int& code)
{
    auto& d = *c.device;
    std::vector<int> written;
    for (const auto& [ref, value] : changes)
    {
        const bool clockSource = ref.family == values::Family::clockSource;
        const bool sampleRate = ref.family == values::Family::sampleRate;
        if (clockSource && ! d.OffersClockSource (value.number))
            return (code = c.fail (exitRefused, "the converter has no card in its expansion bay that can be its clock")), false;
        if (! values::write (ref, d, value))
        {
            if (clockSource)
                code = c.fail (exitRefused, "the converter's clock source cannot be changed (a card in its expansion bay sets it)");
            else if (sampleRate)
                code = c.fail (exitRefused, "the converter refused the sample rate " + juce::String (sampleRateForIndex (value.number)) + " Hz");
            else
                code = c.fail (exitNoDevice, "could not send to the converter");
            return false;
        }
        if (sampleRate && d.HasUsbCard())
            continue; // a USB card's rate goes through its driver: no register to read back
        for (const auto& span : values::registersOf (ref))
            written.push_back (span.address);
    }
    return written.empty() || c.confirm (written, code);
}

bool DirectValues::adatMode()
{
    return c.device->IsOpticalOutAdat();
}

juce::String DirectValues::lockState()
{
    return service::ConverterEntry::of (*c.device, {}).lock;
}
} // namespace tavo::cli
