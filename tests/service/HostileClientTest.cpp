// What bad input and bad clients get from the control service: a clear error or a close, and
// nothing reaches the converter; the other clients go on being served.
#include "ServiceFixture.h"

#include "StrictJson.h"
#include "support/LogCapture.h"

#include <sys/wait.h>

// Most tests send raw text instead of a built request, so that broken lines reach the service as
// they are. They end by checking that nothing was written to the converter, that other clients are
// still served, or both.
class HostileClientTest : public ServiceFixture
{
protected:
    /** The service still answers a new client. */
    bool stillServes()
    {
        // Uses a fresh connection, so this shows that new clients are still accepted and not only
        // that an old one is answered.
        auto probe = connect();
        return call (*probe, "version")["result"].isObject();
    }
};

TEST_F (HostileClientTest, BadLinesAreAnsweredWithAnErrorAndNothingReachesTheConverter)
{
    start();
    // The brackets match, 200 opened and 200 closed, so the text is well-formed JSON and only its
    // depth can be the reason to refuse it.
    const std::string deep = std::string (200, '[') + std::string (200, ']');
    // The JSON library also reads strings in single quotes: a '"' in one must not hide the
    // brackets after it from the nesting cap.
    const std::string quotedDeep = "{\"jsonrpc\":\"2.0\",\"id\":1,\"method\":\"version\",\"params\":{\"a\":['\"'," + deep + "]}}";
    // A complete, valid request. Followed by a NUL byte and more text it checks that the line is
    // judged to its full length: read as a C string it would end at the NUL and pass.
    const std::string version = "{\"jsonrpc\":\"2.0\",\"id\":1,\"method\":\"version\"}";
    struct Case
    {
        const char* what;
        std::string line;
        int code;
        // Whether the service also ends the connection. Of these cases only the line over the cap
        // does; after the others the client may go on.
        bool closed;
    };
    // The codes follow how far a line gets: -32700 when it can't be read as JSON, -32600 when it
    // is JSON but no request, -32601 for an unknown method, -32602 for parameters of the wrong
    // shape, and further codes once the parameters are understood. The slot 4294967299 is 2^32 +
    // 3, so cut down to 32 bits it would pass as slot 3. Slot 3 itself is within range and gets
    // -32006, because this program keeps no slots.
    const Case cases[] = {
        { "not JSON", "{\"jsonrpc\":\"2.0\",\"id\":1,\"method\":\"set\",", -32700, false },
        { "not UTF-8", "{\"jsonrpc\":\"2.0\",\"id\":1,\"method\":\"\xff\xfe\"}", -32700, false },
        { "nested too deep", deep, -32700, false },
        { "nested too deep behind a single-quoted string", quotedDeep, -32700, false },
        { "a NUL byte after a whole request", version + std::string (1, '\0') + "{\"method\":\"set\"}", -32700, false },
        { "not an object", "42", -32600, false },
        { "a batch", "[{\"jsonrpc\":\"2.0\",\"id\":1,\"method\":\"version\"}]", -32600, false },
        { "no jsonrpc", "{\"id\":1,\"method\":\"version\"}", -32600, false },
        { "an object as id", "{\"jsonrpc\":\"2.0\",\"id\":{},\"method\":\"version\"}", -32600, false },
        { "unknown method", "{\"jsonrpc\":\"2.0\",\"id\":1,\"method\":\"format\"}", -32601, false },
        { "params by position", "{\"jsonrpc\":\"2.0\",\"id\":1,\"method\":\"set\",\"params\":[\"Monitor Out L mute\",1]}", -32602, false },
        { "unknown value", "{\"jsonrpc\":\"2.0\",\"id\":1,\"method\":\"set\",\"params\":{\"name\":\"Monitor Out Z mute\",\"value\":1}}", -32002, false },
        { "out of range", "{\"jsonrpc\":\"2.0\",\"id\":1,\"method\":\"set\",\"params\":{\"name\":\"Monitor Out L volume\",\"value\":\"-200 dB\"}}", -32003, false },
        { "unknown converter", "{\"jsonrpc\":\"2.0\",\"id\":1,\"method\":\"set\",\"params\":{\"converter\":\"7\",\"name\":\"Monitor Out L mute\",\"value\":1}}", -32001, false },
        { "a converter by number", "{\"jsonrpc\":\"2.0\",\"id\":1,\"method\":\"get\",\"params\":{\"converter\":7}}", -32602, false },
        { "a register as an object", "{\"jsonrpc\":\"2.0\",\"id\":1,\"method\":\"setRegister\",\"params\":{\"register\":{},\"value\":1}}", -32602, false },
        { "an unknown register", "{\"jsonrpc\":\"2.0\",\"id\":1,\"method\":\"setRegister\",\"params\":{\"register\":\"REG_NOWHERE\",\"value\":1}}", -32002, false },
        { "a byte out of range", "{\"jsonrpc\":\"2.0\",\"id\":1,\"method\":\"setRegister\",\"params\":{\"register\":256,\"value\":300}}", -32003, false },
        { "a level that is no number", "{\"jsonrpc\":\"2.0\",\"id\":1,\"method\":\"setRegister\",\"params\":{\"register\":\"REG_OUT_VOLUME+1\",\"value\":\"1e2\"}}", -32003, false },
        { "the converter's own register", "{\"jsonrpc\":\"2.0\",\"id\":1,\"method\":\"setRegister\",\"params\":{\"register\":\"REG_MODEL\",\"value\":3}}", -32004, false },
        { "a count of none", "{\"jsonrpc\":\"2.0\",\"id\":1,\"method\":\"registers\",\"params\":{\"register\":\"REG_CLOCK\",\"count\":0}}", -32003, false },
        { "a count without a register", "{\"jsonrpc\":\"2.0\",\"id\":1,\"method\":\"registers\",\"params\":{\"count\":3}}", -32602, false },
        { "a scene by a relative path", "{\"jsonrpc\":\"2.0\",\"id\":1,\"method\":\"sceneLoad\",\"params\":{\"file\":\"a.trs\"}}", -32602, false },
        { "a scene that is not there", "{\"jsonrpc\":\"2.0\",\"id\":1,\"method\":\"sceneLoad\",\"params\":{\"file\":\"/nonexistent/a.trs\"}}", -32602, false },
        { "a dry run as a text", "{\"jsonrpc\":\"2.0\",\"id\":1,\"method\":\"sceneLoad\",\"params\":{\"file\":\"/nonexistent/a.trs\",\"dryRun\":\"yes\"}}", -32602, false },
        { "groups as one text", "{\"jsonrpc\":\"2.0\",\"id\":1,\"method\":\"sceneLoad\",\"params\":{\"file\":\"/nonexistent/a.trs\",\"only\":\"mixer\"}}", -32602, false },
        { "an unknown group", "{\"jsonrpc\":\"2.0\",\"id\":1,\"method\":\"sceneLoad\",\"params\":{\"file\":\"/nonexistent/a.trs\",\"only\":[\"mixer\",\"speakers\"]}}", -32602, false },
        { "two groups in one name", "{\"jsonrpc\":\"2.0\",\"id\":1,\"method\":\"sceneLoad\",\"params\":{\"file\":\"/nonexistent/a.trs\",\"only\":[\"mixer,outputs\"]}}", -32602, false },
        { "no group", "{\"jsonrpc\":\"2.0\",\"id\":1,\"method\":\"sceneLoad\",\"params\":{\"file\":\"/nonexistent/a.trs\",\"only\":[]}}", -32602, false },
        { "a ramp as a number", "{\"jsonrpc\":\"2.0\",\"id\":1,\"method\":\"sceneLoad\",\"params\":{\"file\":\"/nonexistent/a.trs\",\"ramp\":1}}", -32602, false },
        { "a slot out of range", "{\"jsonrpc\":\"2.0\",\"id\":1,\"method\":\"sceneSlot\",\"params\":{\"slot\":9}}", -32602, false },
        { "a slot far out of range", "{\"jsonrpc\":\"2.0\",\"id\":1,\"method\":\"sceneSlot\",\"params\":{\"slot\":4294967299}}", -32602, false },
        { "a slot as a text", "{\"jsonrpc\":\"2.0\",\"id\":1,\"method\":\"sceneSlot\",\"params\":{\"slot\":\"3\"}}", -32602, false },
        { "a slot between two", "{\"jsonrpc\":\"2.0\",\"id\":1,\"method\":\"sceneSlot\",\"params\":{\"slot\":1.5}}", -32602, false },
        { "a slot stored as a text", "{\"jsonrpc\":\"2.0\",\"id\":1,\"method\":\"sceneSlot\",\"params\":{\"slot\":3,\"store\":\"yes\"}}", -32602, false },
        { "slots where the program keeps none", "{\"jsonrpc\":\"2.0\",\"id\":1,\"method\":\"sceneSlot\",\"params\":{\"slot\":3}}", -32006, false },
        { "a scene saved into no folder", "{\"jsonrpc\":\"2.0\",\"id\":1,\"method\":\"sceneSave\",\"params\":{\"file\":\"/nonexistent/a.trs\"}}", -32602, false },
        { "a line over the cap", "{\"jsonrpc\":\"2.0\",\"id\":1,\"method\":\"version\",\"params\":{\"x\":\"" + std::string (70000, 'a') + "\"}}", -32011, true },
    };
    writesHeard();
    // A new client for each case, so a closed connection or half-read input from one can't change
    // the result of the next.
    for (const auto& c : cases)
    {
        auto client = connect();
        client->sendRaw (c.line + "\n");
        tick (5);
        client->receive();
        ASSERT_FALSE (client->received.isEmpty()) << c.what;
        const auto answer = client->received.getFirst();
        EXPECT_EQ ((int) answer["error"]["code"], c.code) << c.what << ": " << juce::JSON::toString (answer);
        // An answer needs its id even where the request's own could not be read, since JSON-RPC
        // clients expect the member in every answer.
        EXPECT_TRUE (answer.hasProperty ("id")) << c.what;
        EXPECT_EQ (client->closedByService, c.closed) << c.what;
    }
    // Checked once after all cases: the lines that name real values and registers must have been
    // refused before anything was sent.
    EXPECT_TRUE (writesHeard().isEmpty());
    EXPECT_TRUE (stillServes());
}

TEST_F (HostileClientTest, AnAnswerQuotingAControlCharacterIsStillJson)
{
    start();
    auto client = connect();
    // The answer names the unknown method, bell character and all.
    client->sendRaw ("{\"jsonrpc\":\"2.0\",\"id\":1,\"method\":\"ring\\u0007\\u001f\"}\n");
    tick (5);
    char buffer[4096];
    // Reads the socket directly, because the test needs the bytes as sent and not the text a JSON
    // reader makes of them. The flag makes the call return at once, so a missing answer fails the
    // test and doesn't hang it.
    const auto n = ::recv (client->fd, buffer, sizeof (buffer), MSG_DONTWAIT);
    // Rules out an error (-1) and an empty read before the length is reduced by one below.
    ASSERT_GT (n, 1);
    // Leaves out the last byte, the line end, which isn't part of the JSON text.
    const std::string answer (buffer, (size_t) n - 1);
    EXPECT_TRUE (tavo::fuzzing::StrictJson::isValid (answer)) << answer;
    // The doubled backslashes stand for the escapes as written, six characters each. The control
    // characters must come back in that form and not as raw bytes.
    EXPECT_NE (answer.find ("ring\\u0007\\u001f"), std::string::npos) << answer;
}

TEST_F (HostileClientTest, AClientThatSaysNothingOrStopsMidLineIsClosed)
{
    start();
    LogCapture log;
    auto silent = connect();
    auto halfway = connect();
    // Has no line end, so the service holds the start of a request but never a whole one. Sending
    // a few bytes must not be enough to stay connected.
    halfway->sendRaw ("{\"jsonrpc\":\"2.0\",\"id\":1,");
    // A tick is 16 ms: 625 × 16 ms = 10,000 ms.
    tick (625); // 10 s
    for (auto* client : { silent.get(), halfway.get() })
    {
        client->receive();
        EXPECT_TRUE (client->closedByService);
        // Exactly one message, the error that gives the reason, comes before the close.
        ASSERT_EQ (client->received.size(), 1);
        EXPECT_EQ ((int) client->received[0]["error"]["code"], -32012);
    }
    EXPECT_TRUE (log.contains ("sent nothing")) << log.text();
    EXPECT_EQ (service->clientCount(), 0);
}

TEST_F (HostileClientTest, AClientThatNeverReadsIsDroppedWithALogLineAndTheOthersGoOn)
{
    start();
    LogCapture log;
    // Connected first, so the client that doesn't read becomes number 2, the number the log line
    // is checked for.
    auto reader = connect();
    ASSERT_TRUE (call (*reader, "subscribe")["result"].isObject());
    auto hoarder = connect();
    std::string requests;
    // The 200 requests go out in one piece and their answers are never collected, so what the
    // service has to send piles up until it gives the client up.
    for (int i = 0; i < 200; ++i)
        requests += "{\"jsonrpc\":\"2.0\",\"id\":" + std::to_string (i) + ",\"method\":\"get\"}\n";
    hoarder->sendRaw (requests);
    tick (20);

    EXPECT_TRUE (log.contains ("client 2 does not read what it is sent; it is dropped")) << log.text();
    EXPECT_EQ (service->clientCount(), 1);
    // The reader was subscribed all along. Its set must still be carried out and answered after
    // the other was dropped.
    EXPECT_TRUE (call (*reader, "set", params ({ { "name", "Phones L mute" }, { "value", "on" } }))["result"].isObject());
}

TEST_F (HostileClientTest, ManyClientsAtOnceAreServedUpToTheCapAndTheRestToldSo)
{
    start();
    std::vector<std::unique_ptr<TestClient>> many;
    for (int i = 0; i < 100; ++i)
        many.push_back (connect());
    for (auto& client : many)
        client->sendRaw ("{\"jsonrpc\":\"2.0\",\"id\":1,\"method\":\"version\"}\n");
    tick (20);

    int served = 0, refused = 0;
    for (auto& client : many)
    {
        client->receive();
        // Served or refused, each client gets one message and no more.
        ASSERT_EQ (client->received.size(), 1);
        // A refusal counts only with both the code and the close. A client with one but not the
        // other lands in neither count, and the totals below no longer add up.
        if (client->received[0]["result"].isObject())
            ++served;
        else if ((int) client->received[0]["error"]["code"] == -32010 && client->closedByService)
            ++refused;
    }
    EXPECT_EQ (served, tavo::service::ControlService::maxClients);
    EXPECT_EQ (refused, 100 - tavo::service::ControlService::maxClients);

    // Destroys all but the first ten clients, which ends their connections. The ticks let the
    // service notice before a new client asks for a place.
    many.resize (10);
    tick (2);
    EXPECT_TRUE (stillServes()) << "places come free as clients leave";
}

TEST_F (HostileClientTest, AClientGoneMidRequestChangesNothing)
{
    start();
    writesHeard();
    {
        auto leaving = connect();
        // Stops inside the value, without closing brackets or a line end. What has arrived could
        // be taken for a set to -40, so the service must not act before the line is complete.
        leaving->sendRaw ("{\"jsonrpc\":\"2.0\",\"id\":1,\"method\":\"set\",\"params\":{\"name\":\"Monitor Out L volume\",\"value\":-40");
        // Lets the service take in the partial line before the end of the block closes the
        // connection.
        tick (2);
    }
    tick (5);
    EXPECT_TRUE (writesHeard().isEmpty());
    EXPECT_EQ (service->clientCount(), 0);

    // Gone while its set waits for the read-back: the change stands, nobody is answered.
    auto waiting = connect();
    waiting->sendRaw ("{\"jsonrpc\":\"2.0\",\"id\":1,\"method\":\"set\",\"params\":{\"name\":\"Monitor Out L volume\",\"value\":-40}}\n");
    // One pass of the service takes in the request. The client hangs up right after it, before any
    // tick in which the converter's answer could be awaited.
    service->pump();
    waiting->hangUp();
    tick (10);
    // One write and no more: losing the client neither takes the change back nor sends it again.
    EXPECT_EQ (writesHeard().size(), 1);
    EXPECT_TRUE (stillServes());
}

TEST_F (HostileClientTest, AClientGoneMidSceneLoadHasItCarriedOutWhole)
{
    // Gone while the load waits for the converter's registers: it is carried out all the same,
    // whole, as a set is; a load cut off half-way would leave a scene nobody chose.
    start();
    const auto volume = *tavo::values::find ("Monitor Out L volume");
    // Read before the scene is saved, so it is the level the scene holds and the one the load must
    // bring back.
    const auto saved = tavo::values::read (volume, device()).number;
    const juce::TemporaryFile scene (".trs");
    auto saving = connect();
    ASSERT_TRUE (call (*saving, "sceneSave", params ({ { "file", scene.getFile().getFullPathName() } })).hasProperty ("result"));
    // Moves the level away from the saved one, so the load has something to write and its effect
    // can be seen.
    call (*saving, "set", params ({ { "name", "Monitor Out L volume" }, { "value", -50 } }));
    // The write of that set is dropped, so those counted at the end come from the load.
    writesHeard();

    auto loading = connect();
    loading->sendRaw ("{\"jsonrpc\":\"2.0\",\"id\":1,\"method\":\"sceneLoad\",\"params\":{\"file\":\"" + scene.getFile().getFullPathName().toStdString() + "\"}}\n");
    // A single pass lets the service pick up the request, and the client is gone before the load
    // can finish.
    service->pump();
    loading->hangUp();
    // Allows more time than a single set gets above, since a load first waits for the registers
    // and then writes.
    tick (40);
    EXPECT_GT (writesHeard().size(), 0);
    EXPECT_EQ (tavo::values::read (volume, device()).number, saved);
    EXPECT_TRUE (stillServes());
}

TEST_F (HostileClientTest, AnotherUsersConnectionIsRefused)
{
    // Changing to another user needs root, and the modes are opened up further down only for this
    // test's own folder and socket.
    if (::getuid() != 0)
        GTEST_SKIP() << "needs root to run a child as another user";
    start();
    LogCapture log;
    // Open the way so that only the peer check stands between the other user and the service.
    ::chmod (runtime.getFullPathName().toRawUTF8(), 0711);
    ::chmod (service->socketPath().getParentDirectory().getFullPathName().toRawUTF8(), 0777);
    ::chmod (service->socketPath().getFullPathName().toRawUTF8(), 0777);

    const auto path = service->socketPath();
    // The child plays the other user while the parent keeps running the service. Both must run at
    // the same time, because the child's connection is only handled during the parent's ticks.
    const pid_t child = ::fork();
    if (child == 0)
    {
        // The group is changed first, because once the user is no longer root the process may not
        // change its group. Exit code 77 tells the parent that this failed, which skips the test.
        // The child leaves through _exit so that it doesn't run the exit handlers it inherited
        // from the parent.
        if (::setgid (65534) != 0 || ::setuid (65534) != 0)
            ::_exit (77);
        TestClient other (path);
        // Code 3 means the socket couldn't be reached at all. That isn't the refusal being tested,
        // so it must not end as 0.
        if (! other.connected)
            ::_exit (3);
        other.sendRaw ("{\"jsonrpc\":\"2.0\",\"id\":1,\"method\":\"version\"}\n");
        // Waits up to 400 × 5 ms = 2 s for the close. The child then reports 0 only if it was
        // closed and received nothing, not even an error.
        for (int i = 0; i < 400 && ! other.closedByService; ++i)
        {
            ::usleep (5000);
            other.receive();
        }
        ::_exit (other.closedByService && other.received.isEmpty() ? 0 : 1);
    }
    ASSERT_GT (child, 0);
    // On Linux -1 doesn't read as a normal exit, so a child that is still running when the loop
    // ends fails the check below.
    int status = -1;
    // With WNOHANG waitpid returns 0 while the child runs, so the service is ticked between looks.
    // The 600 rounds of 5 ms give at least 3 s, longer than the child's own 2 s of waiting.
    for (int i = 0; i < 600 && ::waitpid (child, &status, WNOHANG) == 0; ++i)
    {
        tick();
        ::usleep (5000);
    }
    ASSERT_TRUE (WIFEXITED (status));
    if (WEXITSTATUS (status) == 77)
        GTEST_SKIP() << "the child could not change its user";
    EXPECT_EQ (WEXITSTATUS (status), 0) << "closed without an answer";
    // The close alone could have other causes. The log line shows that it was the user id that led
    // to the refusal.
    EXPECT_TRUE (log.contains ("refused a connection from user 65534")) << log.text();
}
