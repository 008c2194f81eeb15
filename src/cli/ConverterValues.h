#pragma once

#include "devices/values/DeviceValues.h"

#include <utility>
#include <vector>

namespace tavo::cli
{
class CommandContext;

/** The values of the converter a command works on, however tavoctl reaches it: through its own
    links (DirectValues) or through the program that holds them, over its control socket
    (ServiceClient). The value commands read and change the converter only through here, so
    both ways print the same. Every method that can fail prints the message and sets code. */
class ConverterValues
{
public:
    virtual ~ConverterValues() = default;

    /** Reads the values from the converter. */
    virtual bool fetch (const std::vector<tavo::values::ValueRef>& refs, int& code) = 0;

    /** Reads the clock's values and state, and what decides their meaning (model, card). */
    virtual bool fetchClock (int& code) = 0;

    /** A value as last fetched or changed. */
    virtual tavo::values::Value value (tavo::values::ValueRef ref) = 0;

    /** Writes the values in order and confirms them by reading them back: false with exitRefused
        when the converter refused one or did not take it, exitNoDevice when it was not reached. */
    virtual bool change (const std::vector<std::pair<tavo::values::ValueRef, tavo::values::Value>>& changes, int& code) = 0;

    /** Whether the optical output runs ADAT, which names channels 8..15. */
    virtual bool adatMode() = 0;

    /** The clock's state as of fetchClock: "locked", "locking", "not locked", "out of range". */
    virtual juce::String lockState() = 0;
};

/** The values through this program's own session with the converter. */
class DirectValues : public ConverterValues
{
public:
    explicit DirectValues (CommandContext& context) : c (context) {}

    bool fetch (const std::vector<tavo::values::ValueRef>& refs, int& code) override;
    bool fetchClock (int& code) override;
    tavo::values::Value value (tavo::values::ValueRef ref) override;
    bool change (const std::vector<std::pair<tavo::values::ValueRef, tavo::values::Value>>& changes, int& code) override;
    bool adatMode() override;
    juce::String lockState() override;

private:
    CommandContext& c;
};
} // namespace tavo::cli
