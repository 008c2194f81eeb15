// get, set and dump: registers by the register map's names or by number, read and written through
// tavoctl's own session, or through the control service of a running Tavo Remote.
#include "cli/Commands.h"
#include "cli/ServiceClient.h"

#include "devices/protocol/CMidiDevice.h"
#include "devices/protocol/RegisterSelection.h"

namespace tavo::cli
{
namespace
{
    /** Prints the values as the list of their JSON, or a line each. */
    int printValues (CommandContext& c, const juce::var& list)
    {
        juce::String text;
        // The list must be an array, as getArray's result is used without a test: throughService
        // checks isArray first, and the overload below builds the array itself.
        for (const auto& value : *list.getArray())
            text << registerValueLine (value, c.inv.raw);
        c.print (list, text);
        return exitDone;
    }

    // Takes the values from the device's image and asks the converter nothing, so the registers
    // must have been read or confirmed before.
    int printValues (CommandContext& c, const std::vector<RegisterValueRef>& values)
    {
        juce::Array<juce::var> list;
        for (const auto& ref : values)
            list.add (registerValueJson (ref, c.device->GetImage()));
        return printValues (c, juce::var (list));
    }

    /** Asks the service for registers: the values it answers, or the exit code. */
    int throughService (CommandContext& c, const juce::String& method, const juce::var& params)
    {
        int code = exitDone;
        const auto result = c.service->call (method, params, code);
        if (! result)
            return code;
        const auto values = (*result)["registers"];
        if (! values.isArray())
            return c.fail (exitNoDevice, "the control service did not give the registers asked");
        return printValues (c, values);
    }

    // Leaves out void values, so an argument not given is absent from the request instead of null:
    // "get NAME" without COUNT sends "register" alone, because orNothing turns the empty text into
    // void.
    juce::var params (std::initializer_list<std::pair<const char*, juce::var>> properties)
    {
        auto* o = new juce::DynamicObject();
        for (const auto& [name, value] : properties)
            if (! value.isVoid())
                o->setProperty (name, value);
        return juce::var (o);
    }

    juce::var orNothing (const juce::String& text) { return text.isEmpty() ? juce::var() : juce::var (text); }
} // namespace

int runGet (CommandContext& c)
{
    if (c.inv.arguments.isEmpty() || c.inv.arguments.size() > 2)
        return c.fail (exitUsage, "usage: tavoctl get NAME|ADDRESS [COUNT]");

    // With one argument, arguments[1] is past the end and reads as an empty string, which stands
    // for no count given.
    const auto s = selectRegisters (c.inv.arguments[0], c.inv.arguments[1], false);
    if (s.error.isNotEmpty())
        return c.fail (exitUsage, s.error);

    if (c.service != nullptr)
        return throughService (c, "registers", params ({ { "register", c.inv.arguments[0] }, { "count", orNothing (c.inv.arguments[1]) } }));

    // One read covers everything from the first value's address to the last address of the
    // selection. front() needs at least one value, so a selection without an error must not be
    // empty.
    const int first = s.values.front().address, last = lastAddressOf (s.values);
    if (const auto result = c.session->read (first, last); result != Session::Wait::done)
        return c.waitFailed (result);
    return printValues (c, s.values);
}

int runSet (CommandContext& c)
{
    if (c.inv.arguments.size() != 2)
        return c.fail (exitUsage, "usage: tavoctl set NAME|ADDRESS VALUE");

    if (c.service != nullptr)
    {
        // Checked by the service as below, before anything is sent.
        return throughService (c, "setRegister", params ({ { "register", c.inv.arguments[0] }, { "value", c.inv.arguments[1] }, { "raw", c.inv.raw ? juce::var (true) : juce::var() } }));
    }

    // The check comes before SetRegister, so a write turned down here has sent nothing. Only a
    // refused register gives exitRefused; the other problems count as wrong usage.
    const auto w = checkRegisterWrite (c.inv.arguments[0], c.inv.arguments[1], c.inv.raw, c.device->GetLongAddressing());
    if (w.problem != RegisterWrite::Problem::none)
        return c.fail (w.problem == RegisterWrite::Problem::refused ? exitRefused : exitUsage, w.error);

    if (! c.device->SetRegister (w.ref.address, w.value))
        return c.fail (exitNoDevice, "could not send to the converter");
    // Success above means only that the write was sent. The value is printed once confirm
    // succeeds, and from the device's image, not from the text typed.
    int code = exitDone;
    if (! c.confirm ({ w.ref.address }, code))
        return code;
    return printValues (c, std::vector<RegisterValueRef> { w.ref });
}

int runDump (CommandContext& c)
{
    if (! c.inv.arguments.isEmpty())
        return c.fail (exitUsage, "usage: tavoctl dump");

    if (c.service != nullptr)
        return throughService (c, "registers", params ({}));

    for (const auto& [first, last] : dumpBlocks())
    {
        // Judged by the block's last address: a block that ends above the reachable range is
        // skipped whole, even if it begins below it.
        if (last > highestReachable (c.device->GetLongAddressing()))
            continue;
        if (const auto result = c.session->read (first, last); result != Session::Wait::done)
            return c.waitFailed (result);
    }
    return printValues (c, everyNamedValue());
}
} // namespace tavo::cli
