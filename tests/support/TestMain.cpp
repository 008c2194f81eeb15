/*
 * Runs the GoogleTest and GoogleMock tests with JUCE initialised, inside a temporary home folder
 * made for this process. The environment variables are set first in main, so code that looks up
 * its folders during a test finds the private ones.
 */
#include <gmock/gmock.h>
#include <gtest/gtest.h>
#include <juce_gui_basics/juce_gui_basics.h>

#include <cstdlib>
#include <sys/stat.h>

namespace
{
// Every test process gets its own home, configuration and runtime folders, removed at exit.
struct PrivateHome
{
    PrivateHome()
    {
        // mkdtemp overwrites the six X characters in place, so this has to be a writable array.
        char pattern[] = "/tmp/tavo-test-XXXXXX";
        // When no folder can be made, the environment keeps its inherited values.
        if (auto* made = ::mkdtemp (pattern))
        {
            folder = juce::File (juce::String (made));
            folder.getChildFile ("config").createDirectory();
            ::setenv ("HOME", folder.getFullPathName().toRawUTF8(), 1);
            ::setenv ("XDG_CONFIG_HOME", folder.getChildFile ("config").getFullPathName().toRawUTF8(), 1);
            ::setenv ("XDG_STATE_HOME", folder.getChildFile ("state").getFullPathName().toRawUTF8(), 1);
            const auto runtime = folder.getChildFile ("runtime");
            ::mkdir (runtime.getFullPathName().toRawUTF8(), 0700);
            ::setenv ("XDG_RUNTIME_DIR", runtime.getFullPathName().toRawUTF8(), 1);
        }
    }

    ~PrivateHome() { folder.deleteRecursively(); }

    juce::File folder;
};
} // namespace

int main (int argc, char** argv)
{
    // Declared before the JUCE initialiser and therefore destroyed after it, so the folder
    // outlasts JUCE's shutdown.
    PrivateHome home;
    ::testing::InitGoogleMock (&argc, argv);
    juce::ScopedJuceInitialiser_GUI juce;
    return RUN_ALL_TESTS();
}
