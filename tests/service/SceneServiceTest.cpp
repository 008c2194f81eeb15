// Scene loads through the control service: the backup before the first write, the ramp of a
// rising level on the service's tick while every other client is still served, and a load
// refused whole when its backup cannot be written; the quick slots kept in the settings file.
#include "ServiceFixture.h"

#include "devices/manager/UndoHistory.h"
#include "devices/protocol/RegisterAddresses.h"
#include "devices/values/DeviceValues.h"

#include <sys/stat.h>

namespace
{
constexpr int monitorLeft = 4;
int volumeTenths (int code) { return code >= 216 ? -960 : (24 - code) * 5; }

class SceneServiceTest : public ServiceFixture
{
protected:
    SceneServiceTest()
    {
        folder.createDirectory();
        previousState = juce::SystemStats::getEnvironmentVariable ("XDG_STATE_HOME", {});
        ::setenv ("XDG_STATE_HOME", folder.getChildFile ("state").getFullPathName().toRawUTF8(), 1);
    }

    ~SceneServiceTest() override
    {
        ::setenv ("XDG_STATE_HOME", previousState.toRawUTF8(), 1);
        folder.deleteRecursively();
    }

    /** A scene raising Monitor Out L from -30 dB (set here) to 0 dB. */
    juce::File risingScene()
    {
        EXPECT_TRUE (call (*connect(), "set", params ({ { "name", "Monitor Out L volume" }, { "value", -30 } })).hasProperty ("result"));
        auto f = folder.getChildFile ("up.trs");
        f.replaceWithText ("<Scene><Tavo Connection=\"0\"><OutputsPane><OUTPUT_MON_LEFT Volume=\"0\"/></OutputsPane></Tavo></Scene>");
        return f;
    }

    static std::string loadLine (const juce::File& scene, int id)
    {
        return "{\"jsonrpc\":\"2.0\",\"id\":" + std::to_string (id) + ",\"method\":\"sceneLoad\",\"params\":{\"file\":\""
             + scene.getFullPathName().toStdString() + "\"}}\n";
    }

    juce::File backups() const { return folder.getChildFile ("state/Vark/scene-backups"); }

    const juce::File folder = juce::File::createTempFile ("service-scene");
    juce::String previousState;
};
} // namespace

TEST_F (SceneServiceTest, ARisingLevelRampsOnTheTickWhileOtherClientsAreServed)
{
    start();
    const auto scene = risingScene();
    writesHeard();
    const int volume = tavo::outputVolumeAddress (monitorLeft);

    const auto stepsBefore = manager->getHistory (&device())->getUndoSteps().size();
    auto loading = connect();
    auto other = connect();
    loading->sendRaw (loadLine (scene, 7));

    // Tick by tick: the level on the converter, and whether the other client's read is answered
    // while the load is still rising.
    std::vector<std::pair<juce::uint32, int>> levels;
    juce::var answer;
    int otherAnswers = 0, answeredWhileRising = 0;
    for (int round = 0; round < 100 && answer.isVoid(); ++round)
    {
        other->sendRaw ("{\"jsonrpc\":\"2.0\",\"id\":" + std::to_string (1000 + round) + ",\"method\":\"get\",\"params\":{\"name\":\"Monitor Out L volume\"}}\n");
        tick();
        levels.push_back ({ clock.peek(), volumeTenths (simulated->getRegister (volume)) });
        loading->receive();
        for (const auto& m : loading->received)
            if (m["id"] == juce::var (7))
                answer = m;
        other->receive();
        const int now = other->received.size();
        if (now > otherAnswers && answer.isVoid() && levels.back().second < 0)
            ++answeredWhileRising;
        otherAnswers = now;
    }
    ASSERT_TRUE (answer.hasProperty ("result")) << juce::JSON::toString (answer);
    EXPECT_GT (answeredWhileRising, 5) << "the service serves while the level rises";

    // The backup holds the state before the load and was written before the first write.
    const auto page = answer["result"]["pages"][0];
    const juce::File backup (page["backup"].toString());
    ASSERT_TRUE (backup.existsAsFile()) << juce::JSON::toString (answer);
    EXPECT_EQ (backup.getParentDirectory(), backups());
    EXPECT_TRUE (backup.loadFileAsString().contains ("<OUTPUT_MON_LEFT Volume=\"-300\""));
    EXPECT_EQ (page["ramped"][0]["name"].toString(), "Monitor Out L volume");

    // The load with its ramp is one undo step from a scene, the level from before it to the scene's.
    const auto& steps = manager->getHistory (&device())->getUndoSteps();
    ASSERT_EQ (steps.size(), stepsBefore + 1);
    EXPECT_EQ (steps.back().name, "Load Scene up.trs");
    EXPECT_EQ (steps.back().origin, tavo::StepOrigin::scene);
    ASSERT_EQ (steps.back().entries.size(), 1u);
    EXPECT_EQ (steps.back().entries[0].before().number, -300);
    EXPECT_EQ (steps.back().entries[0].after().number, 0);

    // The wire: the lower level, then fifteen rises of at most a fifteenth of 30 dB, ending at 0 dB.
    std::vector<int> written;
    for (const auto& line : writesHeard())
        if (line.startsWith ("write " + juce::String (volume) + " = "))
            written.push_back (volumeTenths (line.fromFirstOccurrenceOf (" = ", false, false).getIntValue()));
    ASSERT_EQ (written.size(), 16u) << ::testing::PrintToString (written);
    EXPECT_EQ (written.front(), -300);
    EXPECT_EQ (written.back(), 0);
    for (size_t i = 1; i < written.size(); ++i)
    {
        EXPECT_GT (written[i], written[i - 1]);
        EXPECT_LE (written[i] - written[i - 1], 300 / 15 + 5) << "never a jump above the step";
    }

    // From the first step to the full level takes about 300 ms on the converter.
    juce::uint32 firstStep = 0, full = 0;
    for (const auto& [time, level] : levels)
    {
        if (firstStep == 0 && level > -300)
            firstStep = time;
        if (full == 0 && level == 0)
            full = time;
    }
    ASSERT_NE (full, 0u);
    EXPECT_GE (full - firstStep, 260u);
    EXPECT_LE (full - firstStep, 400u);
}

TEST_F (SceneServiceTest, ALoadWithoutItsBackupIsNotMadeAndTheClientIsToldWhy)
{
    start();
    const auto scene = risingScene();
    ASSERT_TRUE (folder.getChildFile ("state").createDirectory());
    ASSERT_TRUE (folder.getChildFile ("state/Vark").replaceWithText ("a file, not a folder"));
    writesHeard();

    auto client = connect();
    const auto answer = call (*client, "sceneLoad", params ({ { "file", scene.getFullPathName() } }));
    EXPECT_EQ ((int) answer["error"]["code"], -32004) << juce::JSON::toString (answer);
    EXPECT_TRUE (answer["error"]["message"].toString().startsWith ("the scene is not loaded: the folder ")) << juce::JSON::toString (answer);
    tick (30);
    EXPECT_TRUE (writesHeard().isEmpty());
    EXPECT_EQ (tavo::values::read (*tavo::values::find ("Monitor Out L volume"), device()).number, -300);
}

TEST_F (SceneServiceTest, ASlotKeptInTheSettingsFileIsWrittenAtOnceAndAFileThatCannotBeTakenIsLeftAlone)
{
    // As tavo-remote --headless keeps them: in the settings file, read again at each store.
    const auto settings = folder.getChildFile ("config/TavoRemote.xml");
    sceneLoads = std::make_unique<scenes::LoadRunner> (*manager);
    quickSlots = std::make_unique<scenes::QuickSlots> (*manager, *sceneLoads, std::make_unique<scenes::SettingsFileSlots> (settings));
    tavo::service::ServiceOptions options;
    options.sceneLoads = sceneLoads.get();
    options.sceneSlots = quickSlots.get();
    start (options);
    auto client = connect();
    const auto volume = *tavo::values::find ("Monitor Out L volume");
    const auto store = params ({ { "slot", 2 }, { "store", true } });

    // Kept beside the file's other values, the user's alone; recalled from the file.
    ASSERT_TRUE (settings.getParentDirectory().createDirectory());
    ASSERT_TRUE (settings.replaceWithText ("<?xml version=\"1.0\" encoding=\"UTF-8\"?>\n<PROPERTIES>\n"
                                           "  <VALUE name=\"ValidConnections\" val=\"2\"/>\n</PROPERTIES>\n"));
    EXPECT_TRUE (call (*client, "set", params ({ { "name", "Monitor Out L volume" }, { "value", -6 } })).hasProperty ("result"));
    auto answer = call (*client, "sceneSlot", store);
    EXPECT_EQ (juce::JSON::toString (answer["result"], true), "{\"slot\": 2, \"devices\": [0]}") << juce::JSON::toString (answer);
    const auto text = settings.loadFileAsString();
    EXPECT_TRUE (text.contains ("name=\"ValidConnections\" val=\"2\"")) << text;
    EXPECT_TRUE (text.contains ("name=\"SceneSlot_")) << text;
    struct stat info {};
    ASSERT_EQ (::stat (settings.getFullPathName().toRawUTF8(), &info), 0);
    EXPECT_EQ (info.st_mode & 0077, 0u) << "readable by others";
    EXPECT_TRUE (call (*client, "set", params ({ { "name", "Monitor Out L volume" }, { "value", -40 } })).hasProperty ("result"));
    answer = call (*client, "sceneSlot", params ({ { "slot", 2 } }));
    EXPECT_TRUE (answer.hasProperty ("result")) << juce::JSON::toString (answer);
    EXPECT_EQ (tavo::values::read (volume, device()).number, -60);

    // A file that cannot be read as settings, or written: the store is refused and says why.
    struct Case
    {
        const char* what;
        std::function<void()> prepare;
        const char* message;
    };
    const Case cases[] = {
        { "a damaged file", [&] { settings.replaceWithText ("<PROPERTIES><VALUE name="); }, "cannot be read as settings" },
        { "its folder is a file", [&] { settings.getParentDirectory().deleteRecursively(); settings.getParentDirectory().replaceWithText ("a file"); },
          "cannot write " },
    };
    for (const auto& c : cases)
    {
        SCOPED_TRACE (c.what);
        c.prepare();
        juce::MemoryBlock before;
        settings.loadFileAsData (before);
        answer = call (*client, "sceneSlot", store);
        EXPECT_EQ ((int) answer["error"]["code"], -32004) << juce::JSON::toString (answer);
        EXPECT_TRUE (answer["error"]["message"].toString().contains ("slot 2 is not stored")) << juce::JSON::toString (answer);
        EXPECT_TRUE (answer["error"]["message"].toString().contains (c.message)) << juce::JSON::toString (answer);
        juce::MemoryBlock after;
        settings.loadFileAsData (after);
        EXPECT_TRUE (before == after) << "the file is left as it was";
    }
}
