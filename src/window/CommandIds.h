#pragma once

#include "devices/protocol/HardwareMenuCodes.h"

#include <juce_gui_basics/juce_gui_basics.h>

/** The application commands of the main window (menu, toolbar menu button, key shortcuts). */
namespace CommandIds
{
enum : juce::CommandID
{
    exitApp = juce::StandardApplicationCommandIDs::quit, // 0x1001
    mainMenu = 0x200000,
    connection = 0x200010,
    restoreDefaults = 0x200011,
    openScene = 0x200012,
    saveScene = 0x200013,
    alwaysOnTop = 0x200014,
    about = 0x200015,
    renameConverter = 0x200016,
    undo = 0x200017,
    redo = 0x200018,
    revertScene = 0x200019,
    history = 0x20001A,
    remoteControl = 0x20001B,
    zoomFirst = 0x200020, // Auto, 50% ... 300%
    asioBufferFirst = 0x200040, // 32 x 2^k, k = 0..8
    payloadFirst = 0x200050, // Auto, 2 ... 64
    adapterSettings = 0x200060,
    showLatency = 0x200070,
    groupA = 0x200075,
    groupAB = 0x200076,
    adcFilterFirst = 0x200080, // filter k = 0..7
    dacFilterFirst = 0x200090,
    checkForUpdates = 0x200100,
    recallSlotFirst = 0x200110, // quick slot k + 1 = 1..8
    storeSlotFirst = 0x200120
};

constexpr int numZoomItems = 10;
constexpr int numAsioBufferSizes = 9;
constexpr int numPayloadSizes = 7;
constexpr int numFilters = tavo::numFilters;
constexpr int numSlots = 8;

/** The zoom values of the "Zoom" items, -1 meaning Auto. 0.6666 is the stored value of "66%". */
constexpr float zoomValues[numZoomItems] = { -1.0f, 0.5f, 0.6666f, 0.8f, 1.0f, 1.25f, 1.5f, 1.75f, 2.0f, 3.0f };
constexpr int payloadValues[numPayloadSizes] = { 0, 2, 4, 8, 16, 32, 64 };

inline int asioBufferSize (int k) { return 32 << k; }

} // namespace CommandIds
