// The control service's register methods: registers read and written by the register map's
// names, as tavoctl's get, set and dump name them.
#include "service/ServiceClient.h"

#include "devices/protocol/CMidiDevice.h"
#include "devices/protocol/RegisterSelection.h"

namespace tavo::service
{
namespace
{
    using rpc::object;
    using rpc::with;

    // A param that was not sent comes back void, which the methods test with isVoid to tell "left
    // out" from "of the wrong kind".
    juce::var param (const rpc::Request& request, const char* name) { return request.params.getProperty (name, {}); }

    // A bool is not a number here, so textOf gives nothing for true or false and the request is
    // refused.
    bool isNumber (const juce::var& v) { return v.isInt() || v.isInt64() || v.isDouble(); }

    /** A register or count given as a text or a number: its text; nothing for another kind. */
    std::optional<juce::String> textOf (const juce::var& v)
    {
        // The number 5 and the text "5" go through the same parsing from here on.
        if (v.isString() || isNumber (v))
            return v.toString();
        return std::nullopt;
    }
} // namespace

// Works in two halves: the checks and the choice of addresses run now, and the answer is made in
// the lambda given to readThen, once the converter has answered the reads.
void ControlService::registers (Client& client, const rpc::Request& request)
{
    const auto target = param (request, "register");
    const auto count = param (request, "count");
    const auto targetText = textOf (target);
    // A count left out becomes an empty text; nothing at all means a count of the wrong kind,
    // which the next check refuses.
    const auto countText = count.isVoid() ? std::optional<juce::String> (juce::String()) : textOf (count);
    if ((! target.isVoid() && ! targetText) || ! countText || (target.isVoid() && ! count.isVoid()))
        return fail (client, request, rpc::invalidParams, "register is a register name (\"REG_CLOCK\", \"OUT_VOLUME+5\") or an address, count a number of values; without register, every named register");
    auto* device = converterFor (client, request);
    if (device == nullptr)
        return;

    std::vector<RegisterValueRef> values;
    std::vector<std::pair<int, int>> ranges;
    // The highest address depends on whether the device uses long addressing, so it is asked of
    // this device and not taken as a constant.
    const int reach = highestReachable (device->GetLongAddressing());
    if (target.isVoid())
    {
        values = everyNamedValue();
        // A block is read only when its last address is within reach; one that ends beyond it is
        // skipped whole, not cut short.
        for (const auto& block : dumpBlocks())
            if (block.second <= reach)
                ranges.push_back (block);
    }
    else
    {
        const auto s = selectRegisters (*targetText, *countText, false);
        if (s.error.isNotEmpty())
            return fail (client, request, s.unknownName ? rpc::unknownValue : rpc::badValue, s.error);
        // A selection asked for by name or address fails whole when its end is out of reach,
        // unlike the full dump above, which leaves blocks out.
        if (lastAddressOf (s.values) > reach)
            return fail (client, request, rpc::badValue, unreachableMessage());
        values = s.values;
        // One read spans the first value to the last, so the selection must hold at least one
        // value and be in ascending order.
        ranges.push_back ({ values.front().address, lastAddressOf (values) });
    }

    // The lambda holds copies and the client's id, not the Client: this call has returned by the
    // time the reads are answered, and the client may have gone.
    readThen (client.id, request, *device, ranges, [this, values, request] (int c, CMidiDevice& d)
              {
                  juce::Array<juce::var> list;
                  for (const auto& ref : values)
                      list.add (registerValueJson (ref, d.GetImage()));
                  auto result = object();
                  with (result, "converter", keyOf (d));
                  with (result, "registers", list);
                  answerLater (c, request, result); });
}

// Checks the write, sends it, then reads the one register back; the client hears of success only
// from that read-back.
void ControlService::setRegister (Client& client, const rpc::Request& request)
{
    const auto target = textOf (param (request, "register"));
    const auto given = textOf (param (request, "value"));
    const auto raw = param (request, "raw");
    if (! target || ! given || ! (raw.isVoid() || raw.isBool()))
        return fail (client, request, rpc::invalidParams, "setRegister takes a register (a name or an address), a value (a text or a number) and raw (true or false)");
    auto* device = converterFor (client, request);
    if (device == nullptr)
        return;

    // Checked as tavoctl set checks it, before anything is sent.
    const auto w = checkRegisterWrite (*target, *given, (bool) raw, device->GetLongAddressing());
    using Problem = RegisterWrite::Problem;
    // Both a malformed value and an address out of reach are answered as badValue; an unknown name
    // and a refused write keep codes of their own.
    switch (w.problem)
    {
        case Problem::none:
            break;
        case Problem::unknownName:
            return fail (client, request, rpc::unknownValue, w.error);
        case Problem::refused:
            return fail (client, request, rpc::refused, w.error);
        case Problem::usage:
        case Problem::unreachable:
            return fail (client, request, rpc::badValue, w.error);
    }

    bool sent = false;
    {
        CSysExRegisters::Transaction gesture (*device, "client " + juce::String (client.id));
        // While this is set, registerChanged credits changes to this client; the scope restores
        // the former value before the read-back starts.
        const juce::ScopedValueSetter<int> writer (writingClient, client.id);
        sent = device->SetRegister (w.ref.address, w.value);
    }
    // A link that reported trouble may have sent it still: the read-back decides.
    if (! sent && device->GetRegister (w.ref.address) != w.value)
        return fail (client, request, rpc::noAnswer, "could not send to the converter");

    const auto ref = w.ref;
    const auto wanted = w.value;
    readThen (client.id, request, *device, { { ref.address, ref.address } }, [this, ref, wanted, request] (int c, CMidiDevice& d)
              {
                  // The whole register must match here, where set compares only the bits that
                  // belong to its value.
                  if (const auto found = d.GetRegister (ref.address); found != wanted)
                      return failLater (c, request, rpc::refused, notTakenMessage (ref.address, wanted, found));
                  auto result = object();
                  with (result, "converter", keyOf (d));
                  with (result, "registers", juce::Array<juce::var> { registerValueJson (ref, d.GetImage()) });
                  answerLater (c, request, result); });
}
} // namespace tavo::service
