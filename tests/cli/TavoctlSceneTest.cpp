/*
 * Saves and loads scene files through tavoctl run in process and judges the result on simulated
 * converters. A seeded state is put on one converter, saved to a file and loaded into another with
 * a different state, and the two are then compared over the register bits a scene carries. Scene
 * code driven directly over an opened device plays the application's part, so files are checked in
 * both directions. Marks in the record of what a device heard separate a load's writes from
 * earlier traffic. The remaining tests cover dry runs, unusable files and bad command lines.
 */
#include "TavoctlFixture.h"

#include "devices/protocol/CMidiDevice.h"
#include "devices/protocol/RegisterAddresses.h"
#include "files/WholeFileWriter.h"
#include "scenes/SceneDocument.h"
#include "scenes/ScenePlan.h"

namespace
{
using TavoctlScene = TavoctlFixture;

/** The register bits a scene carries: trims, levels, digital I/O, and for outputs 0..31 the
    volume, mute and dim and the gain and mute of the 28 sources the routing page shows. */
std::vector<tavo::RegisterBit> sceneBits()
{
    std::vector<tavo::RegisterBit> bits { { REG_TRIM, 0xFF }, { REG_MONITOR_LEVEL, 0xFF }, { REG_PHONES_LEVEL, 0xFF }, { REG_DIGITAL_IO, 0xFF } };
    // Sources 2 to 5 are left out, so a difference in their gain or mute does not fail a
    // comparison.
    const int sources[] = { 0, 1, 6, 7, 8, 9, 10, 11, 12, 13, 14, 15, 16, 17, 18, 19, 20, 21, 22, 23, 24, 25, 26, 27, 28, 29, 30, 31 };
    for (int o = 0; o < tavo::numMixOutputs; ++o)
    {
        bits.push_back ({ tavo::outputVolumeAddress (o), 0xFF });
        bits.push_back (tavo::outputMuteBit (o));
        bits.push_back (tavo::outputDimBit (o));
        for (int k : sources)
        {
            bits.push_back ({ tavo::mixVolumeAddress (o, k), 0xFF });
            bits.push_back (tavo::mixMuteBit (o, k));
        }
    }
    return bits;
}

// Compares under each mask, as mute and dim are bits in registers whose other bits may differ.
// EXPECT keeps going after a mismatch, so a failure lists every register that differs.
void expectSameScene (tavo::sim::SimulatedDevice& a, tavo::sim::SimulatedDevice& b, const char* what)
{
    for (auto bit : sceneBits())
        EXPECT_EQ (a.getRegister (bit.address) & bit.mask, b.getRegister (bit.address) & bit.mask) << what << ": register " << bit.address;
}

/** Register writes a simulated device heard since the mark, without the reporting mode. */
juce::StringArray writesSince (tavo::sim::SimulatedDevice& device, int mark)
{
    // Kept as text in the order heard, so comparing two of these lists checks addresses, values
    // and order at once.
    juce::StringArray writes;
    auto lines = simlinks::heard (device);
    for (int i = mark; i < lines.size(); ++i)
        if (lines[i].startsWith ("write ") && ! lines[i].startsWith ("write 27 "))
            writes.add (lines[i]);
    return writes;
}

/** A state of its own on a simulated converter: levels, trims, mutes, dims and mix gains. */
void giveState (tavo::sim::SimulatedDevice& d, int seed)
{
    d.setRegister (REG_TRIM, (uint8_t) (0x30 + seed % 8));
    d.setRegister (REG_MONITOR_LEVEL, (uint8_t) (150 + seed));
    // Bits 2 and 3 come from the seed and the low two bits stay between 0 and 2: seed 5 gives 4 |
    // 2 = 6, seed 2 gives 0 | 2 = 2.
    d.setRegister (REG_DIGITAL_IO, (uint8_t) ((seed & 0x0C) | (seed % 3))); // a digital input that exists
    d.setRegister (tavo::outputVolumeAddress (6), (uint8_t) (30 + seed));
    d.setRegister (REG_OUT_MUTE, (uint8_t) (0x11 * (seed % 3)));
    d.setRegister (REG_OUT_DIM + 1, (uint8_t) seed);
    // The remainder keeps the codes from 0 to 215: with seed 5, source 31 gives 222 % 216 = 6.
    for (int i = 0; i < 32; ++i)
        d.setRegister (tavo::mixVolumeAddress (4, i), (uint8_t) ((i * 7 + seed) % 216));
    d.setRegister (tavo::mixMuteBit (5, 9).address, (uint8_t) (seed * 3));
}

TEST_F (TavoctlScene, ASceneSavedByTavoctlLoadsWithTheApplicationsWritesAndState)
{
    auto& source = addDevice();
    giveState (source, 5);
    const juce::File file = juce::File::createTempFile (".trs");

    auto r = run ("scene save \"" + file.getFullPathName() + "\"");
    ASSERT_EQ (r.code, 0) << r.err;
    EXPECT_EQ (r.out, "saved 1 converter to " + file.getFullPathName().toStdString() + "\n");
    const auto text = file.loadFileAsString();
    EXPECT_TRUE (text.startsWith ("<?xml version=\"1.0\" encoding=\"UTF-8\"?>\r\n\r\n<Scene Version=\"1.0.26\">")) << text.substring (0, 80);

    // Two converters in the same other state: one loaded by tavoctl, one as the application loads.
    links.tcpip.clear(); // the source stays alive, off the link
    auto& byTool = addDevice();
    giveState (byTool, 2);
    // Not added to the link, so tavoctl sees byTool alone; this one is loaded below by calling the
    // scene code itself.
    tavo::sim::SimulatedDevice byApp;
    giveState (byApp, 2);

    const int toolMark = simlinks::heard (byTool).size();
    r = run ("scene load \"" + file.getFullPathName() + "\" --no-ramp");
    ASSERT_EQ (r.code, 0) << r.err;

    std::set<simlinks::SimulatedLink*> live;
    // The set, the link and the device are declared in this order so that app, which is opened on
    // the link, is destroyed first.
    simlinks::SimulatedLink link (CMidiInterface::interfaceTcpip, { &byApp }, live);
    CMidiDevice app;
    ASSERT_TRUE (app.Open (&link, 0));
    // Taken after Open, while toolMark was taken before the whole run. The lists can match only if
    // tavoctl's own opening writes nothing but register 27.
    const int appMark = simlinks::heard (byApp).size();
    const auto root = juce::XmlDocument::parse (file);
    ASSERT_NE (root, nullptr);
    // The application works from the state it has read, as tavoctl reads it before loading.
    using namespace tavo;
    for (auto b : { RegisterBlock { identityBlock.first, statusBlock.last }, mixerBlocks[0], mixerBlocks[1], mixerBlocks[2] })
        ASSERT_TRUE (app.WaitForResponse (b.first, b.last));
    scenes::LoadOptions atOnce;
    // Matches the --no-ramp above; a ramp on one side only would add steps and the write lists
    // would differ.
    atOnce.ramp = false;
    scenes::apply (scenes::planPage (*scenes::findPage (*root, 0), app), app, atOnce);

    const auto toolWrites = writesSince (byTool, toolMark);
    // Two empty lists would be equal, so the comparison needs proof that a load took place.
    EXPECT_GT (toolWrites.size(), 30);
    EXPECT_EQ (toolWrites, writesSince (byApp, appMark));
    expectSameScene (byTool, source, "loaded by tavoctl");
    expectSameScene (byApp, source, "loaded as the application loads");
    file.deleteFile();
}

TEST_F (TavoctlScene, ASceneSavedByTheApplicationLoadsWithTavoctl)
{
    // The application's save: its document code over a device it opened.
    tavo::sim::SimulatedDevice appSide;
    giveState (appSide, 7);
    std::set<simlinks::SimulatedLink*> live;
    simlinks::SimulatedLink link (CMidiInterface::interfaceTcpip, { &appSide }, live);
    const juce::File file = juce::File::createTempFile (".trs");
    {
        CMidiDevice app;
        ASSERT_TRUE (app.Open (&link, 0));
        auto root = scenes::createScene ("1.0.26", {});
        scenes::savePage (root, 0, &app, {});
        ASSERT_TRUE (tavo::writeFileWhole (file, scenes::documentBytes (root)).wasOk());
    }

    auto& device = addDevice();
    giveState (device, 1);
    // No --no-ramp here, so rising levels may take extra writes; only the final state is compared.
    const auto r = run ("scene load \"" + file.getFullPathName() + "\"");
    ASSERT_EQ (r.code, 0) << r.err;
    EXPECT_TRUE (juce::String (r.out).startsWith ("converter 0: ")) << r.out;
    expectSameScene (device, appSide, "loaded by tavoctl");
    file.deleteFile();
}

TEST_F (TavoctlScene, ADryRunPrintsTheChangesAndWritesNothing)
{
    auto& device = addDevice();
    const juce::File file = juce::File::createTempFile (".trs");
    // The root's name plays no part in the load: the page is found by its Tavo element.
    file.replaceWithText ("<Anything><Tavo Connection=\"0\"><OutputsPane>"
                          "<MONITOR_ANALOG Volume=\"-60\"/>"
                          "<OUTPUT_LINE_LEFT Volume=\"-100\" Dim=\"0\" Mute=\"1\"/>"
                          "</OutputsPane></Tavo></Anything>");
    const auto before = device.getRegisters (0, 2048);
    const int mark = simlinks::heard (device).size();

    const auto r = run ("scene load \"" + file.getFullPathName() + "\" --dry-run");
    ASSERT_EQ (r.code, 0) << r.err;
    // Four attributes are given but three changes are listed, as Dim="0" already matches the
    // converter.
    EXPECT_EQ (r.out, "converter 0: 3 values would change\n"
                      "  outputs: Monitor Out level -20.0 dB -> -6.0 dB\n"
                      "  outputs: Line Out L volume 0.0 dB -> -10.0 dB\n"
                      "  outputs: Line Out L mute off -> on\n");
    EXPECT_TRUE (writesSince (device, mark).isEmpty());
    EXPECT_EQ (device.getRegisters (0, 2048), before);

    // The same load for real writes those values.
    EXPECT_EQ (run ("scene load \"" + file.getFullPathName() + "\"").code, 0);
    // Two scales: on an output volume -10 dB is 24 + 100 / 5 = 44, while the analog monitor level
    // holds -6 dB as 180.
    EXPECT_EQ (device.getRegister (REG_MONITOR_LEVEL), 180);
    EXPECT_EQ (device.getRegister (tavo::outputVolumeAddress (0)), 44);
    file.deleteFile();
}

TEST_F (TavoctlScene, FilesThatCannotBeReadOrWrittenAreUsageErrors)
{
    addDevice();
    const juce::File file = juce::File::createTempFile (".trs");
    file.replaceWithText ("<Scene><Tavo");
    auto r = run ("scene load \"" + file.getFullPathName() + "\"");
    EXPECT_EQ (r.code, 2);
    EXPECT_NE (r.err.find ("cannot read the scene"), std::string::npos) << r.err;

    const auto underAFile = file.getChildFile ("x.trs"); // a file is no folder
    r = run ("scene save \"" + underAFile.getFullPathName() + "\"");
    EXPECT_EQ (r.code, 2);
    EXPECT_NE (r.err.find ("cannot write " + underAFile.getFullPathName().toStdString()), std::string::npos) << r.err;

    const auto noFolder = file.getSiblingFile ("no-such-folder").getChildFile ("x.trs");
    r = run ("scene save \"" + noFolder.getFullPathName() + "\"");
    EXPECT_EQ (r.code, 2) << "a missing folder is not made";
    EXPECT_NE (r.err.find ("there is no folder"), std::string::npos) << r.err;
    EXPECT_FALSE (noFolder.getParentDirectory().exists());

    // A save needs a file name and takes no --dry-run; both are refused as usage errors.
    EXPECT_EQ (run ("scene save").code, 2);
    EXPECT_EQ (run ("scene save x.trs --dry-run").code, 2);
    file.deleteFile();
}
} // namespace
