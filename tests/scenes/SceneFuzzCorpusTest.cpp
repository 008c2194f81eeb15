#include "FileReadersHarness.h"
#include "support/FuzzCorpus.h"

// The scene-reader fuzzer's seeds: real scenes and the files that must be refused.
TEST (SceneReaderCorpus, EverySeedIsReadOrRefusedAndNoValueLeavesItsRange)
{
    replayFuzzCorpus (TAVO_SCENE_CORPUS, tavo::fuzzing::runSceneReader);
}
