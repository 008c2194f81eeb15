/*
 * Scans for converters, keeps the list of those in use and services them from a timer tick.
 * startScan drops everything open and queues the links, the connection set fills allDevices, and
 * setUpScannedDevices enters the suitable ones in activeDevices, which holds plain pointers to
 * objects owned by allDevices. A device therefore has to leave activeDevices, its history and its
 * background read before it is destroyed. While no device is active the ticks scan at intervals;
 * otherwise they service each device and remove those that fail. Undo histories are kept by serial
 * number and can outlive their device.
 */
#include "devices/manager/DeviceManager.h"

#include "log/ProgramLog.h"
#include "devices/manager/DeviceIdentityRecord.h"
#include "devices/links/pcie/CMixerAPI.h"
#include "devices/protocol/CMidiDevice.h"
#include "devices/protocol/DeviceIdentity.h"
#include "devices/protocol/RegisterMap.h"
#include "settings/SettingsReaders.h"

#include <algorithm>
#include <utility>

// The settings state the mask as a number of their own; the build stops if it no longer equals
// 0x02 | 0x04 | 0x08 = 0x0E.
static_assert (tavo::settingsKeys::defaultLinkMask == (CMidiConnections::pcieBit | CMidiConnections::midiPortsBit | CMidiConnections::danteBit),
               "the settings' default links are PCIe/Thunderbolt, USB and Dante");

DeviceManager::DeviceManager (LinkFactory& factory, DeviceManagerHost& managerHost)
    : links (factory), host (managerHost)
{
}

DeviceManager::~DeviceManager()
{
    // Goes out first, while the devices and their links still exist.
    for (auto* device : activeDevices)
        device->SendDeviceCommand (2);

    detachHistories (nullptr);
    deactivateAll();
    allDevices.clear(); // each device writes its host mode and stops its connection
    connections.reset();
    mixerApi.reset();
}

CMidiDevice* DeviceManager::getActiveDevice (int index) const noexcept
{
    return juce::isPositiveAndBelow (index, (int) activeDevices.size()) ? activeDevices[(size_t) index] : nullptr;
}

// Holds the caller until every link is discovered; timerTick runs the same scan in pieces.
void DeviceManager::buildDeviceList()
{
    startScan();
    connections->finishOpen (allDevices);
    setUpScannedDevices();
}

void DeviceManager::startScan()
{
    // Made once and kept across rescans, unlike the connections.
    if (mixerApi == nullptr)
        mixerApi = links.createMixerApi();

    // A mask of 0 names no link: the settings' default links are scanned, and kept as the mask.
    if (host.getValidConnections() == 0)
        host.setValidConnections (tavo::settingsKeys::defaultLinkMask);

    // Taken down from user to owner: histories and background reads refer to devices, and devices
    // to links, so each goes before what it refers to.
    detachHistories (nullptr);
    deactivateAll();
    allDevices.clear();
    connections.reset();

    connections = std::make_unique<CMidiConnections> (links);
    connections->beginOpen (host.getValidConnections(), acceptedIdentifiers(), host.getTcpipAddress());
}

void DeviceManager::setUpScannedDevices()
{
    const int n = (int) allDevices.size();
    if (n == 0)
        return;

    // With 10 devices found, 8 is reported; the last two can still be set up, but get no record.
    host.setNumConnections ((juce::uint8) std::min (n, maxConnectionRecords));

    // The index counts all devices found, not the active ones: if 0 and 2 are accepted, records 0
    // and 2 are written and record 1 keeps what it had.
    for (int i = 0; i < n; ++i)
    {
        auto& device = *allDevices[(size_t) i];
        if (device.IsTavo())
            setUpActiveDevice (i, device);
    }
}

void DeviceManager::setUpActiveDevice (int index, CMidiDevice& device)
{
    activeDevices.push_back (&device);

    if (index < maxConnectionRecords)
    {
        const auto record = makeConnectionRecord (device);
        host.setConnectionRecord (index, record);
        logLine (juce::String::formatted ("Found nDevice [%d] DeviceID [%02lx] with XBay Device [%02lx]",
                                          index, (unsigned long) record.deviceId, (unsigned long) record.xbayId));
    }

    noteUsbRateWithoutDriver (device);
    device.SetHostMode (reportingModeFor (device, host.isShowingAnalyserPage()));
    device.SetWatchedRegisters (REG_METERS, REG_RTA_BANDS);
    device.AddListener (&answerListener);

    const auto serial = device.GetSerial();
    // Keys made up for devices without a serial number start at 4294967296, just above the limit
    // detachHistories tests for, and the counter keeps two such devices apart.
    const uint64_t key = serial != tavo::noSerial ? serial : (1ull << 32) + unnamedKeys++;
    // A serial number met before finds its earlier history here, so undo goes on after a
    // reconnection; a new key yields an empty entry to fill.
    auto& history = histories[key];
    if (history == nullptr)
        history = std::make_unique<tavo::UndoHistory>();
    history->attach (device);
    backgroundReads[&device] = std::make_unique<tavo::BackgroundRead> (device);
    // Told last, when the device is listed and its history and background read are in place.
    tellDeviceListeners ([&device] (DeviceListener& l) { l.deviceActivated (device); });
}

tavo::UndoHistory* DeviceManager::getHistory (const CMidiDevice* device) const
{
    // Histories of converters that are gone stay here without a device, so a null argument must
    // not be compared: it would match one of them.
    for (const auto& [key, history] : histories)
        if (device != nullptr && history->getDevice() == device)
            return history.get();
    return nullptr;
}

// Null stands for every device. Histories under a serial number stay in the map, detached, for
// setUpActiveDevice to attach again.
void DeviceManager::detachHistories (const CMidiDevice* device)
{
    for (auto it = histories.begin(); it != histories.end();)
    {
        auto& history = *it->second;
        if (history.getDevice() != nullptr && (device == nullptr || history.getDevice() == device))
            history.detach();
        // A converter without a serial number cannot be recognised again.
        if (history.getDevice() == nullptr && it->first > 0xFFFFFFFFull)
            it = histories.erase (it);
        else
            ++it;
    }
}

void DeviceManager::removeDeviceListener (DeviceListener* listener)
{
    deviceListeners.erase (std::remove (deviceListeners.begin(), deviceListeners.end(), listener), deviceListeners.end());
}

void DeviceManager::tellDeviceListeners (const std::function<void (DeviceListener&)>& call)
{
    // A call may remove listeners, so the loop runs over a copy, and the search in the live list
    // skips one that was removed meanwhile and may no longer exist.
    const auto listening = deviceListeners;
    for (auto* listener : listening)
        if (std::find (deviceListeners.begin(), deviceListeners.end(), listener) != deviceListeners.end())
            call (*listener);
}

void DeviceManager::deactivateAll()
{
    while (! activeDevices.empty())
    {
        // The device leaves the list before the listeners hear of it, so getActiveDevice no longer
        // returns it during the call, while the object itself still lives in allDevices.
        auto* device = activeDevices.back();
        activeDevices.pop_back();
        backgroundReads.erase (device);
        tellDeviceListeners ([device] (DeviceListener& l) { l.deviceDeactivating (*device); });
    }
}

void DeviceManager::AnswerListener::answerStored (CSysExRegisters& device, uint16_t, int)
{
    // Once a meter or analyser block came in this service round, every answer refreshes: at
    // once inside a wait for an answer, at the end of the tick's round of every device else.
    if (! device.HasChanged())
        return;
    if (manager.servicing)
        manager.refreshDue = true;
    else
        onDeviceRegistersChanged (&manager, nullptr);
}

void DeviceManager::noteUsbRateWithoutDriver (CMidiDevice& device)
{
    // The flag is set on logging alone, so a device without the card, or with the library found,
    // leaves the check open for the next one.
    if (usbDriverNoteLogged || ! device.HasUsbCard())
        return;
    const auto* usb = device.GetUsbDriver();
    if (usb != nullptr && usb->FoundLibrary())
        return;
    logLine ("No USB audio driver library: the sample rate of a converter with the USB card is read from the device and cannot be set here.");
    usbDriverNoteLogged = true;
}

void DeviceManager::timerTick()
{
    ++tickCount;

    // A rescan's links that discover on the network do it in the background; the scan goes on
    // in the ticks that find them done.
    if (activeDevices.empty() && connections != nullptr && connections->isOpening())
    {
        // The next rescan comes 2 s after this one ends, as it did when the scan held the ticks.
        if (connections->continueOpen (allDevices))
        {
            setUpScannedDevices();
            // The scan condition next holds when the count reaches rescanTicks + 1, which is
            // rescanTicks ticks from here.
            tickCount = 1;
        }
    }
    else if (activeDevices.empty() && (tickCount - 1) % rescanTicks == 0)
    {
        startScan();
        // Links made in place are finished within this tick. If one is still discovering in the
        // background, isOpening sends the following ticks to the branch above.
        if (connections->continueOpen (allDevices))
            setUpScannedDevices();
    }

    if (activeDevices.empty())
    {
        // Without devices no answer can prompt a refresh, so each tick asks for one.
        if (! host.isMinimised())
            host.refreshMainComponent();
        return;
    }

    refreshDue = false;
    // The index moves on only past a device that stays. If B fails in A, B, C, its removal puts C
    // at index 1, which is serviced next.
    for (int i = 0; i < (int) activeDevices.size();)
    {
        auto* device = activeDevices[(size_t) i];
        servicing = true;
        const bool alive = device->Service();
        servicing = false;
        if (alive)
        {
            // Follows Service, so that an answer stored there has already ended the wait for the
            // previous read.
            if (auto it = backgroundReads.find (device); it != backgroundReads.end())
                it->second->tick();
            ++i;
            continue;
        }

        logLine (juce::String::formatted (">>> Service Failed: Removing device [%d] from list <<<", i));
        removeActiveDevice (i);
    }

    // However many answers came in during the round, they lead to one refresh.
    if (std::exchange (refreshDue, false))
        onDeviceRegistersChanged (this, nullptr);
}

void DeviceManager::removeActiveDevice (int index)
{
    auto* device = activeDevices[(size_t) index];
    detachHistories (device);
    // The destructor takes its listener off the device, so this has to happen while the device
    // exists.
    backgroundReads.erase (device);
    activeDevices.erase (activeDevices.begin() + index);
    tellDeviceListeners ([device] (DeviceListener& l) { l.deviceDeactivating (*device); });

    // Destroys the device, so it comes after everything that used the pointer. The links stay open
    // until the next startScan.
    allDevices.erase (std::remove_if (allDevices.begin(), allDevices.end(),
                                      [device] (const auto& d) { return d.get() == device; }),
                      allDevices.end());
}

void DeviceManager::onDeviceRegistersChanged (void* context, void*)
{
    // The manager arrives as an untyped context, as this has the form of a plain callback; a null
    // one is ignored.
    auto* manager = static_cast<DeviceManager*> (context);
    if (manager == nullptr || manager->host.isMinimised())
        return;
    manager->host.refreshMainComponent();
}
