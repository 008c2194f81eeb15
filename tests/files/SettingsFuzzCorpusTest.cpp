#include "FileReadersHarness.h"
#include "support/FuzzCorpus.h"

// The settings-reader fuzzer's seeds: a real settings file and the files that must be refused.
TEST (SettingsReaderCorpus, EverySeedIsReadOrRefusedAndWhatIsReadSurvivesARoundTrip)
{
    replayFuzzCorpus (TAVO_SETTINGS_CORPUS, tavo::fuzzing::runSettingsReader);
}
