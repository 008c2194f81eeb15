// Writes the manual page tavoctl(1) to standard output, from the same text as tavoctl --help.
#include "cli/HelpText.h"

#include <iostream>

int main()
{
    std::cout << tavo::cli::manualPage (JUCE_STRINGIFY (TAVO_VERSION), TAVO_RELEASE_DATE);
    return 0;
}
