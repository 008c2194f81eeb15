#include "OscPacketHarness.h"
#include "support/FuzzCorpus.h"

// The OSC packet fuzzer's seeds: what control surfaces send, and packets that must be refused.
TEST (OscPacketCorpus, EverySeedIsReadWithinTheCapsOrRefusedWhole)
{
    replayFuzzCorpus (TAVO_OSC_CORPUS, tavo::fuzzing::runOscPacket);
}
