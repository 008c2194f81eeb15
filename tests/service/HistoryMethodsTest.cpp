// The history methods as a client uses them: the steps with when, what and from where, newest
// first; undo (of several steps at once) and redo, with what they cannot do answered.
#include "ServiceFixture.h"

#include "devices/values/DeviceValues.h"
#include "service/JsonRpc.h"

namespace values = tavo::values;

// The tests make steps in three ways, by a client's set, by a write outside any client and by a
// change in the simulated converter, then compare the history as short texts.
class HistoryMethodsTest : public ServiceFixture
{
protected:
    // Turns each step into one text such as "1 Monitor Out R mute from window", so a whole list,
    // its order included, is compared at once. Anything that isn't an array gives an empty list.
    juce::StringArray stepsOf (const juce::var& list)
    {
        juce::StringArray out;
        if (auto* steps = list.getArray())
            for (const auto& s : *steps)
                out.add (juce::String ((int) s["index"]) + " " + s["name"].toString() + " from " + s["origin"].toString());
        return out;
    }
};

TEST_F (HistoryMethodsTest, TheHistoryListsEveryStepNewestFirstWithItsOriginAndUndoRedoWorkThroughIt)
{
    start();
    auto client = connect();
    const auto clientId = (int) call (*client, "version")["result"]["client"];
    EXPECT_TRUE (stepsOf (call (*client, "history")["result"]["steps"]).isEmpty());

    // Read before the set, because the step must later show this as the value it replaced.
    const auto before = values::read (*values::find ("Monitor Out L volume"), device());
    call (*client, "set", params ({ { "name", "Monitor Out L volume" }, { "value", "-12 dB" } }));
    {
        // As a gesture in the window is.
        const CSysExRegisters::Transaction step (device(), "Monitor Out R mute");
        // The write happens while the transaction is alive, and the end of the block closes it.
        // The step is then listed under the name given to the transaction.
        values::write (*values::find ("Monitor Out R mute"), device(), { 1 });
    }
    // On the converter itself: found by the background reads within a cycle.
    const auto dim = values::registersOf (*values::find ("Monitor Out L dim")).spans[0];
    // Sets the dim's bits whatever they were before and leaves the rest of the register alone. No
    // one tells the service, so the 150 ticks must be long enough for a background read to reach
    // this register.
    simulated->setRegister (dim.address, (uint8_t) (simulated->getRegister (dim.address) | dim.mask));
    tick (150);

    auto history = call (*client, "history")["result"];
    EXPECT_EQ (stepsOf (history["steps"]),
               juce::StringArray ({ "1 Monitor Out L dim from converter", "2 Monitor Out R mute from window", "3 Monitor Out L volume from client" }));
    // Steps are numbered from 1 at the newest while the array starts at 0, so the oldest of the
    // three is number 3 at place 2.
    const auto first = history["steps"][2];
    EXPECT_EQ (first["from"].toString(), "tavoctl or another client");
    EXPECT_EQ ((int) first["values"], 1);
    EXPECT_EQ (first["changes"][0]["before"].toString(), values::text (*values::find ("Monitor Out L volume"), before));
    EXPECT_EQ (first["changes"][0]["after"].toString(), "-12.0 dB");
    EXPECT_TRUE (juce::Time::fromISO8601 (first["time"].toString()).toMilliseconds() > 0) << first["time"].toString();

    call (*client, "subscribe");
    // Drops the writes made so far, so that only those of the undo are counted.
    writesHeard();
    const auto undone = call (*client, "undo", params ({ { "steps", 2 } }));
    ASSERT_TRUE (undone["result"].isObject()) << juce::JSON::toString (undone);
    // Two steps back takes the dim first and then the mute. The answer names the one undone last,
    // which is the oldest of the two.
    EXPECT_EQ (undone["result"]["undone"].toString(), "Monitor Out R mute");
    EXPECT_EQ (values::read (*values::find ("Monitor Out L dim"), device()).number, 0);
    EXPECT_EQ (values::read (*values::find ("Monitor Out R mute"), device()).number, 0);
    EXPECT_EQ (values::read (*values::find ("Monitor Out L volume"), device()).number, -120) << "the oldest step stays";
    EXPECT_EQ (writesHeard().size(), 2) << "the dim and the mute, once each";
    tick (3);
    client->receive();
    const auto changes = client->notifications ("changed");
    ASSERT_FALSE (changes.isEmpty());
    // The change belongs to whoever asked for the undo, although the steps it took back came from
    // the window and the converter.
    EXPECT_EQ (changes.getLast()["origin"].toString(), "client");
    EXPECT_EQ ((int) changes.getLast()["client"], clientId);

    history = call (*client, "history")["result"];
    EXPECT_EQ (stepsOf (history["steps"]), juce::StringArray ({ "1 Monitor Out L volume from client" }));
    // The step undone last stands first here, because it is the next one to be redone.
    EXPECT_EQ (stepsOf (history["undone"]), juce::StringArray ({ "1 Monitor Out R mute from window", "2 Monitor Out L dim from converter" }));

    // Without a count a single step is redone: the mute comes back, the dim stays undone, and the
    // history grows from one step to two.
    EXPECT_EQ (call (*client, "redo")["result"]["redone"].toString(), "Monitor Out R mute");
    EXPECT_EQ (stepsOf (call (*client, "history")["result"]["steps"]).size(), 2);
}

TEST_F (HistoryMethodsTest, WhatUndoAndRedoCannotDoIsAnsweredAndNothingIsSent)
{
    start();
    auto client = connect();
    writesHeard();
    struct Case
    {
        const char* method;
        juce::var params;
        int code;
    };
    // On an empty history there is nothing to undo or redo. A count that isn't a number and an
    // unknown converter have their own codes, so a client can tell a bad request from an empty
    // history.
    const Case nothing[] = {
        { "undo", {}, tavo::service::rpc::nothingToDo },
        { "redo", {}, tavo::service::rpc::nothingToDo },
        { "undo", params ({ { "steps", "two" } }), tavo::service::rpc::invalidParams },
        { "undo", params ({ { "converter", "no such" } }), tavo::service::rpc::noConverter },
    };
    for (const auto& c : nothing)
        EXPECT_EQ ((int) call (*client, c.method, c.params)["error"]["code"], c.code) << c.method << " " << juce::JSON::toString (c.params);

    call (*client, "set", params ({ { "name", "Monitor Out L volume" }, { "value", "-12 dB" } }));
    // The set above was meant to write. Its write is dropped here so that the last check covers
    // only the refused calls.
    writesHeard();
    // With one step in the history only a count of 1 can be met. Asking for 2 is refused whole and
    // doesn't undo the one step there is, and 0 is answered the same way.
    const Case outOfRange[] = {
        { "undo", params ({ { "steps", 0 } }), tavo::service::rpc::nothingToDo },
        { "undo", params ({ { "steps", 2 } }), tavo::service::rpc::nothingToDo },
        { "redo", {}, tavo::service::rpc::nothingToDo },
    };
    for (const auto& c : outOfRange)
        EXPECT_EQ ((int) call (*client, c.method, c.params)["error"]["code"], c.code) << c.method << " " << juce::JSON::toString (c.params);
    EXPECT_TRUE (writesHeard().isEmpty());
}
