#include "app/TavoRemoteApplication.h"

START_JUCE_APPLICATION (TavoRemoteApplication)
