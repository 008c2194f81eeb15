// The control service as its clients use it: values read and set by name, changes heard by every
// subscriber with who made them, reconnecting with a counter, meters at a chosen rate.
#include "ServiceFixture.h"

#include "devices/protocol/DeviceIdentity.h"
#include "devices/values/DeviceValues.h"
#include "service/ChangeLog.h"
#include "support/HeardOnTheWire.h"

#include <cmath>

namespace values = tavo::values;

namespace
{
// Builds the line a write of this value should leave in what was heard on the wire. The byte comes
// from the device's present register copy, so call it after the set is confirmed. Only the first
// span's first register is used, and the name must exist in the value table because the result of
// find is used unchecked.
juce::String wireWrite (CMidiDevice& device, const juce::String& valueName)
{
    const auto ref = values::find (valueName);
    const auto address = values::registersOf (*ref).spans[0].address;
    return "write " + juce::String (address) + " = " + juce::String (device.GetRegister (address));
}
} // namespace

// The tests drive the service step by step: start it, connect clients, send calls, then tick so
// that time passes and notifications go out. A client has to call receive before its notifications
// are looked at.
class ControlServiceTest : public ServiceFixture
{
};

TEST_F (ControlServiceTest, ASetIsWrittenOnceConfirmedAndHeardByEverySubscriberWithWhoMadeIt)
{
    start();
    auto writer = connect();
    auto watcher = connect();
    const auto writerId = (int) call (*writer, "version")["result"]["client"];
    const auto version = call (*watcher, "version")["result"];
    EXPECT_EQ ((int) version["protocol"], 1);
    EXPECT_NE ((int) version["client"], writerId);
    ASSERT_TRUE (call (*watcher, "subscribe")["result"].isObject());
    // Called to throw away the writes heard so far, so that the comparison below sees only those
    // of the set.
    writesHeard();

    const auto answer = call (*writer, "set", params ({ { "name", "Monitor Out L volume" }, { "value", "-12 dB" } }));
    ASSERT_TRUE (answer["result"].isObject()) << juce::JSON::toString (answer);
    EXPECT_EQ (answer["result"]["text"].toString(), "-12.0 dB");
    // The number counts tenths of a decibel: -12 dB is -120, and its text is written with one
    // decimal, "-12.0 dB".
    EXPECT_EQ ((int) answer["result"]["number"], -120);
    EXPECT_EQ (writesHeard(), juce::StringArray ({ wireWrite (device(), "Monitor Out L volume") })) << "one write, then the read-back";
    EXPECT_EQ (values::read (*values::find ("Monitor Out L volume"), device()).number, -120);

    tick (2);
    watcher->receive();
    const auto changes = watcher->notifications ("changed");
    ASSERT_EQ (changes.size(), 1);
    EXPECT_EQ (changes[0]["name"].toString(), "Monitor Out L volume");
    EXPECT_EQ (changes[0]["origin"].toString(), "client");
    EXPECT_EQ ((int) changes[0]["client"], writerId) << "so the writer can tell its own echo";
    // Answer and notification carry the same counter, so a client can place its own set in the
    // order of all changes.
    EXPECT_EQ ((juce::int64) changes[0]["counter"], (juce::int64) answer["result"]["counter"]);

    // A number is read as the value's text; the last write wins for everyone.
    call (*watcher, "set", params ({ { "name", "monitor out l volume" }, { "value", -20 } }));
    const auto converter = call (*writer, "list")["result"][0]["converter"];
    EXPECT_EQ (converter.toString(), tavo::serialText (device().GetSerial())) << "named as tavoctl and the window name it";
    const auto got = call (*writer, "get", params ({ { "converter", converter }, { "names", juce::Array<juce::var> { "Monitor Out L volume" } } }));
    // The -20 went in as a number but was taken as the text "-20", so it means -20 dB. It is not
    // read in the tenths that answers carry, where the same level is -200. The lower-case name
    // found the same value.
    EXPECT_EQ (got["result"]["values"][0]["text"].toString(), "-20.0 dB");
}

TEST_F (ControlServiceTest, ChangesOfTheWindowAndOfTheConverterReachSubscribersWithTheirOrigin)
{
    start();
    auto watcher = connect();
    call (*watcher, "subscribe");

    // A panel writes through the value table as the service does, but outside any client's set.
    const auto mute = *values::find ("Monitor Out R mute");
    // Nothing marks this write as a client's, so it must be reported with the origin "window".
    values::write (mute, device(), { 1 });
    tick (2);

    // The converter's own change (its front panel), seen when its registers are read.
    const auto dim = *values::find ("Monitor Out L dim");
    const auto dimAddress = values::registersOf (dim).spans[0].address;
    // Flips only the bits of the dim's mask in the simulated converter and keeps its neighbours in
    // the same register. The device object knows nothing of it until the register is read again.
    simulated->setRegister (dimAddress, (uint8_t) (simulated->getRegister (dimAddress) ^ values::registersOf (dim).spans[0].mask));
    // First and last address are the same, so just one register is asked for. The ticks after it
    // leave time for the answer to arrive and be passed on.
    device().RequestRegisters (dimAddress, dimAddress);
    tick (10);

    watcher->receive();
    juce::StringArray heard;
    for (const auto& change : watcher->notifications ("changed"))
        heard.add (change["name"].toString() + " " + change["text"].toString() + " by " + change["origin"].toString());
    // The order is checked too: the mute had its ticks before the dim was changed.
    EXPECT_EQ (heard, juce::StringArray ({ "Monitor Out R mute on by window", "Monitor Out L dim on by device" }));
}

TEST_F (ControlServiceTest, AClientComingBackGetsWhatItMissedOrIsToldToReadEverything)
{
    start();
    auto first = connect();
    const auto subscribed = call (*first, "subscribe")["result"];
    // The epoch names this run of the program and the counter a place within it. A client needs
    // both to ask later for what it missed.
    const auto epoch = subscribed["epoch"];
    const auto seen = (juce::int64) subscribed["counter"];
    // Leaves before the sets below, so all three of them are missed.
    first->hangUp();

    auto other = connect();
    for (auto* value : { "-10", "-11", "-12" })
        call (*other, "set", params ({ { "name", "Line Out L volume" }, { "value", value } }));

    auto back = connect();
    const auto missed = call (*back, "subscribe", params ({ { "since", seen }, { "epoch", epoch } }))["result"];
    ASSERT_TRUE (missed["changes"].isArray()) << juce::JSON::toString (missed);
    ASSERT_EQ (missed["changes"].size(), 3);
    EXPECT_EQ (missed["changes"][2]["text"].toString(), "-12.0 dB");
    // Each of the three sets moved the counter on by one, so a client that had seen 40 would get
    // changes 41 to 43 and the new counter 43.
    EXPECT_EQ ((juce::int64) missed["counter"], seen + 3);

    // Another run of the program (another epoch), or a counter this run never gave: read all.
    for (const auto& [since, runEpoch] : std::vector<std::pair<juce::int64, juce::var>> { { seen, "0000" }, { seen + 99, epoch } })
    {
        const auto answer = call (*back, "subscribe", params ({ { "since", since }, { "epoch", runEpoch } }))["result"];
        // The two pairs each break one half of the check: a good counter with a foreign epoch, and
        // the right epoch with a counter ahead of the present one, which is only seen + 3.
        EXPECT_TRUE ((bool) answer["tooOld"]) << juce::JSON::toString (answer);
        // A list beside tooOld could be taken for the full set of missed changes, so it must be
        // absent.
        EXPECT_FALSE (answer.hasProperty ("changes"));
    }

    // Only the latest changes are kept.
    tavo::service::ChangeLog log;
    // Adds ten more than the log keeps, so the ten oldest drop out. A client that stopped at 5
    // would need some of those and gets no list at all, not a partial one. One that is two behind
    // still gets exactly two.
    for (size_t i = 0; i < tavo::service::ChangeLog::kept + 10; ++i)
        log.add (juce::var (new juce::DynamicObject()));
    EXPECT_FALSE (log.since (5).has_value());
    EXPECT_EQ (log.since (log.counter() - 2)->size(), 2u);
}

TEST_F (ControlServiceTest, WhatCannotBeSetIsAnsweredWithTheReasonAndNothingIsSent)
{
    start();
    auto client = connect();
    struct Case
    {
        const char* name;
        juce::var value;
        int code;
        // A part of the message, not the whole, so the wording around it may change.
        const char* reason;
    };
    // The codes tell the refusals apart: -32004 for a known value this converter can't take now,
    // -32003 for a setting the value doesn't have, -32002 for an unknown name and -32602 for a
    // parameter of the wrong type.
    const Case cases[] = {
        { "clock source", "XBay", -32004, "no card in its expansion bay" },
        { "Monitor Out L volume", "+6 dB", -32003, "it runs from off to 0.0 dB" },
        { "sample rate", "12345", -32003, "is not a value of sample rate" },
        { "Monitor Out L mute", "maybe", -32003, "is not a value" },
        { "Monitor Out L loudness", "on", -32002, "no value \"Monitor Out L loudness\"" },
        { "Monitor Out L mute", juce::var (juce::Array<juce::var> { 1 }), -32602, "value is a text" },
    };
    writesHeard();
    for (const auto& c : cases)
    {
        const auto answer = call (*client, "set", params ({ { "name", c.name }, { "value", c.value } }));
        EXPECT_EQ ((int) answer["error"]["code"], c.code) << c.name << ": " << juce::JSON::toString (answer);
        EXPECT_TRUE (answer["error"]["message"].toString().contains (c.reason)) << answer["error"]["message"].toString();
    }
    EXPECT_TRUE (writesHeard().isEmpty());

    // A converter that stops answering: the change is not confirmed.
    tavo::sim::FaultOptions silent;
    // This comes after the check for no writes, because the set below is valid and fails only for
    // want of an answer from the converter.
    silent.silent = true;
    simulated->setFaults (silent);
    const auto answer = call (*client, "set", params ({ { "name", "Monitor Out L volume" }, { "value", -30 } }));
    EXPECT_EQ ((int) answer["error"]["code"], -32005) << juce::JSON::toString (answer);
}

TEST_F (ControlServiceTest, MetersComeAtTheRateTheClientChoseWithinBounds)
{
    start();
    auto client = connect();
    const auto started = call (*client, "meters", params ({ { "rate", 10 } }))["result"];
    ASSERT_TRUE (started.isObject());
    EXPECT_EQ (started["inputs"][0].toString(), "Line In L");
    // The lists of names from the start of the meters fix how many levels each later frame must
    // hold.
    const int inputs = started["inputs"].size(), outputs = started["outputs"].size();

    const auto from = clock.peek();
    tick (63); // about a second
    // Elapsed time is taken from the clock and not from the number of ticks, since reading the
    // clock may move it as well.
    const auto elapsedMs = (int) (clock.peek() - from);
    client->receive();
    const auto frames = client->notifications ("meters");
    // At 10 a second a frame is due every 100 ms. If 1008 ms passed, 1008 / 100 gives 10, and 9 to
    // 11 frames are accepted because the first and last may fall on either side of the edges.
    EXPECT_GE (frames.size(), elapsedMs / 100 - 1) << elapsedMs << " ms";
    EXPECT_LE (frames.size(), elapsedMs / 100 + 1) << elapsedMs << " ms";
    ASSERT_FALSE (frames.isEmpty());
    EXPECT_EQ (frames[0]["inputs"].size(), inputs);
    EXPECT_EQ (frames[0]["outputs"].size(), outputs);

    // 31 is just above 30, a rate the next test uses, and -1 is just below 0, which stops the
    // meters. The text checks the type.
    for (const juce::var& rate : { juce::var (31), juce::var (-1), juce::var ("fast") })
        EXPECT_EQ ((int) call (*client, "meters", params ({ { "rate", rate } }))["error"]["code"], -32602) << rate.toString();

    call (*client, "meters", params ({ { "rate", 0 } }));
    // Frames that came before the stop are dropped, so whatever is found after the next second was
    // sent in spite of it.
    client->received.clear();
    tick (63);
    client->receive();
    EXPECT_TRUE (client->notifications ("meters").isEmpty()) << "rate 0 stops them";
}

TEST_F (ControlServiceTest, ClientsAtDifferentRatesAndStartsEachGetTheirOwnRate)
{
    start();
    // Time moves only by the ticks here: how often the program reads the clock must not change
    // how many frames are due.
    clock.setStepPerReading (0);
    struct Taker
    {
        int rate;
        int joinsAfterTicks;
        std::unique_ptr<TestClient> client = {};
        juce::uint32 from = 0;
    };
    // Three clients share a rate but join at different ticks, so a common timer started by the
    // first of them would show. The rates of 30 and 7 don't divide a second into whole
    // milliseconds.
    Taker takers[] = { { 30, 0 }, { 30, 5 }, { 30, 9 }, { 7, 3 }, { 1, 0 } };
    for (int t = 0; t < 10; ++t)
    {
        for (auto& taker : takers)
            if (taker.joinsAfterTicks == t)
            {
                taker.client = connect();
                ASSERT_TRUE (call (*taker.client, "meters", params ({ { "rate", taker.rate } }))["result"].isObject());
                // Frames are counted from here and the time is taken right after, so both cover
                // the same stretch.
                taker.client->received.clear();
                taker.from = clock.peek();
            }
        // The joins come before the tick, so a client with 0 joins before this loop's first tick.
        tick();
    }
    tick (125); // about two seconds
    for (auto& taker : takers)
    {
        taker.client->receive();
        // Rounded up to whole milliseconds: 30 a second gives 34 ms, 7 gives 143 ms and 1 gives
        // 1000 ms.
        const auto intervalMs = (int) std::ceil (1000.0 / taker.rate);
        // Each client is measured from its own start. At 30 a second over 2080 ms, 2080 / 34 gives
        // 61, so 60 to 62 frames pass.
        const auto expected = (int) (clock.peek() - taker.from) / intervalMs;
        const auto frames = taker.client->notifications ("meters");
        EXPECT_GE (frames.size(), expected - 1) << taker.rate << " a second, joining at tick " << taker.joinsAfterTicks;
        EXPECT_LE (frames.size(), expected + 1) << taker.rate << " a second, joining at tick " << taker.joinsAfterTicks;
    }
}

TEST_F (ControlServiceTest, ShowBringsTheWindowForwardWhereThereIsOne)
{
    int shown = 0;
    tavo::service::ServiceOptions options;
    // Counts the calls, so the test sees that the window was asked for exactly once and not just
    // that the client got a true answer. The options are handed over at the start.
    options.showWindow = [&shown] { ++shown; };
    start (options);
    auto client = connect();
    EXPECT_TRUE ((bool) call (*client, "show")["result"]);
    EXPECT_EQ (shown, 1);
}
