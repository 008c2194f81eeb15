#include "DeviceOpenHarness.h"
#include "ReceivePathHarness.h"
#include "support/FuzzCorpus.h"

// The fuzzers' seed corpora, replayed on every test run.
TEST (ReceivePathCorpus, EveryMalformedStreamKeepsTheEngineConsistent)
{
    replayFuzzCorpus (TAVO_FUZZ_CORPUS, tavo::fuzzing::runReceivePath);
}

TEST (DeviceOpenCorpus, EveryAnswerToOpenDecodesIntoIdentityValuesInRange)
{
    replayFuzzCorpus (TAVO_DEVICE_OPEN_CORPUS, tavo::fuzzing::runDeviceOpen);
}
