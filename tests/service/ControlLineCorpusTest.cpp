#include "ControlLineHarness.h"
#include "support/FuzzCorpus.h"

// The control-line fuzzer's seeds: requests of every method, and the hostile lines and clients
// that must get an error or a close with nothing written to the converter.
TEST (ControlLineCorpus, EverySeedIsAnsweredInTheProtocolAndOnlyChangesWrite)
{
    replayFuzzCorpus (TAVO_CONTROL_LINE_CORPUS, tavo::fuzzing::runControlLines);
    tavo::fuzzing::endControlLines();
}
