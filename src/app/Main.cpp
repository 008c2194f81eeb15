#include "app/CommandLine.h"
#include "app/TavoRemoteApplication.h"

#include <iostream>

JUCE_CREATE_APPLICATION_DEFINE (TavoRemoteApplication)

// The help and the version are answered as a command-line program answers them: before the
// application object, the message loop or a display exist.
int main (int argc, char* argv[])
{
    if (const auto answered = tavo::answerCommandLine (argc, argv, std::cout, std::cerr))
        return *answered;

    juce::JUCEApplicationBase::createInstance = &juce_CreateApplication;
    return juce::JUCEApplicationBase::main (argc, (const char**) argv);
}
