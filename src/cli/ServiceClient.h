#pragma once

#include "cli/ConverterValues.h"
#include "cli/Session.h"
#include "service/ConverterEntry.h"

#include <map>
#include <memory>
#include <optional>
#include <string>
#include <vector>

namespace tavo::cli
{
/** tavoctl as a client of the program that holds the converters' links (Tavo Remote with its
    window, or tavo-remote --headless), over its control socket: one JSON-RPC request at a time,
    each answer awaited at most the timeout, the wait passing through the environment's idle so
    a signal ends it. The chosen converter's values go through get and set, which the service
    confirms by reading back. */
class ServiceClient : public ConverterValues
{
public:
    ~ServiceClient() override;

    /** Connects and checks the protocol's version: nothing when no program serves the socket (no
        socket, nobody listening, no answer), with whyNot saying so. A program speaking another
        protocol is a client still, whose incompatible() says so. */
    static std::unique_ptr<ServiceClient> connect (Environment& environment, double timeoutSeconds, juce::String& whyNot);

    /** Another protocol than this tavoctl speaks: the message, else empty. */
    const juce::String& incompatible() const noexcept { return mismatch; }

    /** The converters the service has, in its order. */
    bool list (std::vector<service::ConverterEntry>& converters, int& code);

    /** The chosen converter's history of changes as the service's history method gives it. */
    std::optional<juce::var> history (int& code);

    /** The converter the value methods work on. */
    void choose (const service::ConverterEntry& converter) { chosen = converter; }

    /** Sends a request about the chosen converter (its name added to the params, unless
        allConverters) and waits for the answer: the result, or nothing with the error printed and
        code set to the exit code it means. */
    std::optional<juce::var> call (const juce::String& method, const juce::var& params, int& code, bool allConverters = false);

    /** The next notification of this method, waiting at most the timeout: its params, or nothing
        with code set (the error printed; 128 + the signal, unprinted, when one came). */
    std::optional<juce::var> nextNotification (const juce::String& method, int& code);

    // ConverterValues
    bool fetch (const std::vector<tavo::values::ValueRef>& refs, int& code) override;
    bool fetchClock (int& code) override;
    tavo::values::Value value (tavo::values::ValueRef ref) override;
    bool change (const std::vector<std::pair<tavo::values::ValueRef, tavo::values::Value>>& changes, int& code) override;
    bool adatMode() override { return chosen.opticalOutAdat; }
    juce::String lockState() override { return chosen.lock; }

private:
    ServiceClient (Environment& environment, int socket, double timeoutSeconds);

    /** Sends a request and waits for its answer: the result, or nothing with the error printed
        and code set. */
    std::optional<juce::var> send (const juce::String& method, const juce::var& params, int& code);
    /** The next whole line, waiting at most the timeout; nothing at the timeout, end or signal. */
    std::optional<std::string> readLine (int& code);
    int fail (int code, const juce::String& message) const;
    void keep (tavo::values::ValueRef ref, const juce::var& json);

    Environment& env;
    int fd = -1;
    double timeout;
    int nextId = 1;
    std::string input;
    std::vector<juce::var> notifications; // taken while waiting for an answer
    juce::String mismatch;
    bool quiet = false; // while probing: errors are not printed
    service::ConverterEntry chosen;
    std::map<int, tavo::values::Value> known; // by the value's tag
};
} // namespace tavo::cli
