#pragma once

/** Toolbar item identifiers; 2 to 5 are not assigned. */
enum ToolbarItemIds
{
    MenuItem = 1,
    RateItem = 6,
    ClockItem = 7,
    RoutingItem = 8,
    AnalogVUItem = 9,
    RTAItem = 10,
    AdapterItem = 11,
    XBayItem = 12,
    ConnectionStatusItem = 13
};

/** The sample-rate names (item ids 1 to 6) and clock-source names (item ids 1 to 5). */
extern const char* const sampleRateNames[6];
