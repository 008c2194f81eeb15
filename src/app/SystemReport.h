#pragma once

#include <juce_core/juce_core.h>

/** "Tavo Remote 1.0.26 Build date: Mar 25 2025": the first text of every log. */
juce::String welcomeText();

/** The date the program was built, as "Mmm d yyyy" (month, day and year separated by blanks). */
juce::String buildDateText();

/** Turns a compiler date ("Mar  5 2025", the day padded with a blank) into "Mar 5 2025". */
juce::String formatBuildDate (juce::StringRef compilerDate);

/** The description of this computer written to the log at start and into the support report. */
juce::String systemReport();
