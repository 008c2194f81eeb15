/*
 * Carries the settings between the storage and the application's fields. load() opens the storage
 * and turns its texts into checked values; save() copies the fields, the connection records and
 * the window's state back into it, and writeStorage() puts them on disk if anything changed. Until
 * load() has opened a storage, saving does nothing and counts as success. The free functions hold
 * the rules for window size, position and zoom.
 */
#include "app/SettingsStore.h"

#include "settings/SettingsReaders.h"
#include "app/TavoRemoteApplication.h"
#include "log/ProgramLog.h"
#include "files/StrictNumbers.h"
#include "window/CommandIds.h"
#include "window/MainAppWindow.h"

#include <algorithm>

namespace keys = tavo::settingsKeys;

namespace tavo
{
juce::File settingsFileFor (const juce::PropertiesFile::Options& options)
{
    // The folder is the one of the log ("Vark" in the user's application-data folder, which
    // honours $XDG_CONFIG_HOME), not PropertiesFile's default home-folder location on Linux.
    return getApplicationDataFolder().getChildFile (options.applicationName + "." + options.filenameSuffix);
}

// Centres a 1060 x 780 window, 530 and 390 being half its size. An area of 1920 x 1080 at the
// origin gives the position 430, 150; a smaller area than the window gives negative offsets, as
// 800 wide gives x = 400 - 530 = -130.
juce::Rectangle<int> defaultWindowBounds (juce::Rectangle<int> userArea)
{
    return { userArea.getX() + userArea.getWidth() / 2 - 530,
             userArea.getY() + userArea.getHeight() / 2 - 390,
             1060,
             780 };
}

juce::Rectangle<int> windowBoundsFromSetting (const juce::String& text, juce::Rectangle<int> displaysArea)
{
    // Far beyond any screen, yet small enough that position plus size cannot overflow.
    constexpr int farthest = 1 << 24;
    // Text that holds no numbers parses as zeros, so the limits below turn it into a window of the
    // minimum size at 0, 0.
    const auto stored = juce::Rectangle<int>::fromString (text);
    if (displaysArea.isEmpty())
        displaysArea = defaultWindowBounds ({}); // no display known: no larger than the default window
    const auto limit = [] (int size, int minimum, int available)
    {
        // The upper bound is raised to the minimum when the displays are smaller than that, since
        // jlimit needs its bounds in order; the minimum size then wins over the available one.
        return juce::jlimit (minimum, juce::jmax (minimum, available), size);
    };
    return { juce::jlimit (-farthest, farthest, stored.getX()),
             juce::jlimit (-farthest, farthest, stored.getY()),
             limit (stored.getWidth(), minimumWindowWidth, displaysArea.getWidth()),
             limit (stored.getHeight(), minimumWindowHeight, displaysArea.getHeight()) };
}

float zoomFromSetting (const juce::String& text)
{
    namespace ids = CommandIds;
    // The range comes from the menu's own table, whatever the order of its entries, so a new zoom
    // step widens it without a change here. A value between two steps is accepted as it is and not
    // rounded.
    const auto first = std::begin (ids::zoomValues) + 1; // after Auto
    const auto smallest = *std::min_element (first, std::end (ids::zoomValues));
    const auto largest = *std::max_element (first, std::end (ids::zoomValues));

    const auto value = parseFiniteNumber (text);
    if (value && *value >= smallest && *value <= largest)
        return (float) *value;
    return -1.0f;
}

// The last attempt promised in this text is made by the destructor of SettingsStore, which saves
// again.
juce::String settingsNotSavedMessage (const juce::String& reason)
{
    return "Tavo Remote could not save its settings: " + reason
           + ".\n\nThe connection records, the zoom and the TCP/IP address of this session are not saved."
             " Free some space or make the folder writable before closing this message: the program tries"
             " once more as it closes.";
}
} // namespace tavo

namespace
{
juce::Rectangle<int> primaryDisplayArea()
{
    if (const auto* display = juce::Desktop::getInstance().getDisplays().getPrimaryDisplay())
        return display->userArea;
    // With no display known, an area of exactly the default window's size makes
    // defaultWindowBounds() place it at 0, 0.
    return { 1060, 780 };
}

juce::Rectangle<int> displaysArea()
{
    // One rectangle around the user areas of all displays, so a window stretched over two screens
    // keeps its size: two of 1920 side by side allow a width of 3840.
    return juce::Desktop::getInstance().getDisplays().getTotalBounds (true);
}

// A number stored under key; nothing when the key is absent, empty or not a number, so that
// text such as "abc" keeps the default instead of reading as 0.
std::optional<int> intValue (const juce::PropertySet& settings, const char* key)
{
    return tavo::parseInteger (settings.getValue (key));
}
} // namespace

// Either function may be empty and is then replaced by the program's own: the settings file and
// the main window.
SettingsStore::SettingsStore (TavoRemoteApplication& app, StorageOpener opener, WindowStateSource source)
    : application (app), openStorage (std::move (opener)), windowState (std::move (source))
{
    if (! openStorage)
        openStorage = [] (const juce::PropertiesFile::Options& options) -> std::unique_ptr<tavo::SettingsStorage>
        {
            return std::make_unique<tavo::FileSettingsStorage> (tavo::settingsFileFor (options), options);
        };

    // Asked at each save rather than once here, because the window can come and go during the life
    // of the store; a null answer means that there is none to save.
    if (! windowState)
        windowState = [this]() -> tavo::SettingsWindowState* { return application.getMainWindow(); };
}

SettingsStore::~SettingsStore()
{
    // This reads the application's fields and asks for the window, so the application must still
    // be alive, and the source must give nullptr once the window is gone.
    save();
    writeStorage();
}

// False only when a write was needed and failed; getWriteFailure() then has the reason.
bool SettingsStore::saveNow()
{
    save();
    return writeStorage();
}

juce::String SettingsStore::getWriteFailure() const
{
    return storage != nullptr ? storage->getLastWriteError() : juce::String();
}

bool SettingsStore::writeStorage()
{
    // No storage means nothing to write, which is no failure.
    if (storage == nullptr || storage->saveIfNeeded())
        return true;

    // The same failure at quitting and again at closing is logged once.
    const auto reason = storage->getLastWriteError();
    if (reason != failureLogged)
        logLine ("Settings could not be saved: " + reason);
    failureLogged = reason;
    return false;
}

// The pointer is good until the next load(), which destroys the storage behind it; it is nullptr
// before the first.
juce::PropertySet* SettingsStore::getProperties() const noexcept
{
    return storage != nullptr ? &storage->values() : nullptr;
}

void SettingsStore::load()
{
    // The old storage goes first because a file storage writes its pending changes as it is
    // destroyed. Opened earlier, the new one would read the file without them. Changes held only
    // in the application's fields are not saved here.
    storage.reset();
    storage = openStorage (application.getPropertiesFileOptions ("TavoRemote"));
    if (storage == nullptr)
        return;

    const auto& settings = storage->values();
    auto& app = application;

    // A missing or unreadable value leaves the field as it was; a number other than 0 means on.
    if (const auto value = intValue (settings, keys::useOpenGL))
        app.useOpenGL = *value != 0;

    // A zoom outside the menu's range (0, NaN, 1e308...) would make the window unusable and be
    // saved back: it reads as Auto.
    if (settings.getValue (keys::zoom).isNotEmpty())
        app.setZoom (tavo::zoomFromSetting (settings.getValue (keys::zoom)));

    // Goes through the setter, as the zoom does, rather than straight into the field.
    if (const auto value = intValue (settings, keys::alwaysOnTop))
        app.setAlwaysOnTop (*value != 0);

    // A stored position is kept, even off-screen; its size is one the displays can show.
    app.windowBounds = settings.getValue (keys::windowPosition).isNotEmpty()
                           ? tavo::windowBoundsFromSetting (settings.getValue (keys::windowPosition), displaysArea())
                           : tavo::defaultWindowBounds (primaryDisplayArea());

    // 0 stays 0 here: the next device scan takes it for the default links.
    app.validConnections = keys::readValidConnections (settings);
    app.tcpipAddress = keys::readTcpipAddress (settings);
    app.ignoreDrvUpdate = intValue (settings, keys::ignoreDrvUpdate).value_or (0) != 0;
    app.ignoreAppUpdate = intValue (settings, keys::ignoreAppUpdate).value_or (0) != 0;

    // One record is the fallback, so a missing key or a stored 0 gives 1. The count has to be
    // settled before loadConnections() below, which reads that many slots.
    app.numConnections = 1;
    if (const auto value = intValue (settings, keys::numConnections))
    {
        const auto count = (juce::uint8) *value;
        if (count >= 1 && count <= maxConnectionRecords)
            app.numConnections = count;
    }

    loadConnections (settings);
}

void SettingsStore::save()
{
    if (storage == nullptr)
        return;

    // setValue() reports a change only when the text differs from the stored one, so saving
    // unchanged fields causes no write.
    auto& settings = storage->values();
    const auto& app = application;

    settings.setValue (keys::useOpenGL, (int) app.useOpenGL);
    settings.setValue (keys::zoom, (double) app.zoom);
    // A bool is stored as the text "1" or "0", which intValue() reads back in load().
    settings.setValue (keys::alwaysOnTop, app.alwaysOnTop);
    settings.setValue (keys::validConnections, (int) app.validConnections);
    settings.setValue (keys::tcpipAddress, app.tcpipAddress);
    settings.setValue (keys::ignoreDrvUpdate, (int) app.ignoreDrvUpdate);
    settings.setValue (keys::ignoreAppUpdate, (int) app.ignoreAppUpdate);
    settings.setValue (keys::numConnections, (int) app.numConnections);
    saveConnections (settings);

    // Without a window the position and pane keys keep the values already in the storage.
    if (auto* window = windowState())
    {
        settings.setValue (keys::windowPosition, window->getBoundsToSave().toString());
        window->savePaneState (settings);
    }
}

// The nine keys of a connection slot, in reading and writing order.
void SettingsStore::loadConnections (const juce::PropertySet& settings)
{
    // The array has maxConnectionRecords entries, and the application's count can have been set
    // elsewhere than in load(), so it is bounded again here.
    const auto count = juce::jmin ((int) application.numConnections, maxConnectionRecords);

    for (int slot = 0; slot < count; ++slot)
    {
        // A missing or unreadable key gives 0, so an incomplete slot still yields a record. The
        // suffixes must match those in saveConnections() letter for letter, or a field would
        // silently come back as 0.
        const auto read = [&] (const char* suffix) { return tavo::parseInteger (settings.getValue (keys::connectionKey (slot, suffix))).value_or (0); };
        auto& record = application.connections[(size_t) slot];

        record.deviceId = (juce::uint8) read ("DeviceID");
        record.serialNumber = (juce::int32) read ("SerialNumber");
        record.fwRev = (juce::uint16) read ("FWRev");
        record.pcbRev = (juce::uint8) read ("PCBRev");
        record.appDate = (juce::uint16) read ("AppDate");
        record.xbayId = (juce::uint8) read ("XBayID");
        record.xbaySerialNumber = (juce::int32) read ("XBaySN");
        record.xbayPcbRev = (juce::uint8) read ("XBayPCBRev");
        record.xbayFwRev = (juce::uint16) read ("XBayFWRev");
    }
}

void SettingsStore::saveConnections (juce::PropertySet& settings) const
{
    // Slots past the count are neither written nor removed. When the count falls from 3 to 1, the
    // keys of slots 1 and 2 stay in the file, but loadConnections() reads slot 0 alone.
    const auto count = juce::jmin ((int) application.numConnections, maxConnectionRecords);

    for (int slot = 0; slot < count; ++slot)
    {
        // The narrower fields widen to int without loss, so the casts in loadConnections() restore
        // the same values.
        const auto write = [&] (const char* suffix, int value) { settings.setValue (keys::connectionKey (slot, suffix), value); };
        const auto& record = application.connections[(size_t) slot];

        write ("DeviceID", record.deviceId);
        write ("SerialNumber", record.serialNumber);
        write ("FWRev", record.fwRev);
        write ("PCBRev", record.pcbRev);
        write ("AppDate", record.appDate);
        write ("XBayID", record.xbayId);
        write ("XBaySN", record.xbaySerialNumber);
        write ("XBayPCBRev", record.xbayPcbRev);
        write ("XBayFWRev", record.xbayFwRev);
    }
}
