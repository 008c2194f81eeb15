#include "app/SettingsStore.h"

#include "app/TavoRemoteApplication.h"

void SettingsStore::load()
{
    application.validConnections = 14;
    application.numConnections = 1;

    const auto* display = juce::Desktop::getInstance().getDisplays().getPrimaryDisplay();
    const auto area = display != nullptr ? display->userArea : juce::Rectangle<int> (0, 0, 1060, 780);
    application.windowBounds = juce::Rectangle<int> (1060, 780).withCentre (area.getCentre());
}

void SettingsStore::save() {}
