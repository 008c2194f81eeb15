#pragma once

#include "devices/manager/BackgroundRead.h"
#include "devices/manager/CMidiConnections.h"
#include "devices/manager/DeviceManagerHost.h"
#include "devices/manager/UndoHistory.h"
#include "devices/protocol/CardCodes.h"
#include "devices/protocol/RegisterEvents.h"

#include <functional>
#include <map>
#include <memory>
#include <vector>

class CMidiDevice;
class CMixerAPI;

/** The device layer of the main window: scans the enabled links for devices, remembers them in
    the connection records, services every active device on each timer tick, drops a device that
    fails and rescans while none is active. Everything runs on the message thread. */
class DeviceManager
{
public:
    DeviceManager (LinkFactory& factory, DeviceManagerHost& host);

    /** Sends the host-closing command to every active device, then destroys devices, links and
        the mixer handle, in that order. */
    ~DeviceManager();

    /** Opens the links of the link mask and rebuilds the device lists, waiting for every link's
        discovery. The rescans of timerTick wait for none: a link that discovers on the network
        does it on a thread of its own, and the scan ends in a later tick. */
    void buildDeviceList();

    /** One 16 ms tick: rescan while no device is active, otherwise service every active device. */
    void timerTick();

    /** The devices the user interface works with; index 0 is the first found. */
    const std::vector<CMidiDevice*>& getActiveDevices() const noexcept { return activeDevices; }

    /** The active device at index, or nullptr when there is none. */
    CMidiDevice* getActiveDevice (int index) const noexcept;

    CMixerAPI* getMixerApi() const noexcept { return mixerApi.get(); }
    CMidiConnections* getConnections() const noexcept { return connections.get(); }
    int getTickCount() const noexcept { return tickCount; }

    /** Counts ticks from 0 again: the next tick is the first, which rescans while no device is active. */
    void restartTickCount() noexcept { tickCount = 0; }

    /** Refreshes the main component unless it is minimised: what every active device's answers
        call while the meter (128) or analyser (640) blocks arrive. */
    static void onDeviceRegistersChanged (void* context, void* unused);

    /** Identifiers of the devices the driver link accepts. */
    static std::vector<uint16_t> acceptedIdentifiers()
    {
        return { tavo::modelTavo, tavo::cardKind (tavo::xbayThunderbolt, tavo::modelTavo), tavo::cardKind (tavo::xbayThunderbolt3, tavo::modelTavo) };
    }

    static constexpr int rescanTicks = 125;

    /** The undo history of an active device: one per serial number for the program's run, so
        that a converter that drops and comes back finds its steps again. Null for a device that
        is not active. */
    tavo::UndoHistory* getHistory (const CMidiDevice* device) const;

    /** Hears the active devices come and go: a device is announced when it becomes active and
        again just before it is dropped or destroyed (a rescan, a failure, the manager's end). */
    class DeviceListener
    {
    public:
        virtual ~DeviceListener() = default;
        virtual void deviceActivated (CMidiDevice&) {}
        virtual void deviceDeactivating (CMidiDevice&) {}
    };
    void addDeviceListener (DeviceListener* listener) { deviceListeners.push_back (listener); }
    void removeDeviceListener (DeviceListener* listener);

private:
    /** Hears every active device's answers. */
    struct AnswerListener : tavo::RegisterListener
    {
        explicit AnswerListener (DeviceManager& m)
            : manager (m)
        {
        }
        void answerStored (CSysExRegisters& device, uint16_t, int) override;
        DeviceManager& manager;
    };
    AnswerListener answerListener { *this };

    /** The old devices and links go and the new links are begun (CMidiConnections::beginOpen). */
    void startScan();
    /** Once every link's devices are open: the active ones set up and recorded. */
    void setUpScannedDevices();
    void setUpActiveDevice (int index, CMidiDevice& device);
    void removeActiveDevice (int index);
    /** Lets go of the histories of a device about to be destroyed (all devices with nullptr). */
    void detachHistories (const CMidiDevice* device);
    /** Tells the device listeners every active device is going, before the lists are cleared. */
    void deactivateAll();
    /** Says once per run that a USB-card converter's rate cannot be set without the driver library. */
    void noteUsbRateWithoutDriver (CMidiDevice& device);

    LinkFactory& links;
    DeviceManagerHost& host;

    std::vector<std::unique_ptr<CMidiDevice>> allDevices;
    std::vector<CMidiDevice*> activeDevices;
    // One per active device, beside it.
    std::map<const CMidiDevice*, std::unique_ptr<tavo::BackgroundRead>> backgroundReads;
    std::unique_ptr<CMidiConnections> connections;
    std::unique_ptr<CMixerAPI> mixerApi;
    int tickCount = 0;
    // While a tick services the devices, their meter and analyser blocks ask for one refresh
    // at its end rather than one each.
    bool servicing = false;
    bool refreshDue = false;
    bool usbDriverNoteLogged = false;
    // By serial number; a converter without one has a history for as long as it stays.
    std::map<uint64_t, std::unique_ptr<tavo::UndoHistory>> histories;
    uint64_t unnamedKeys = 0;
    std::vector<DeviceListener*> deviceListeners;
    /** Calls every device listener still listening; one may remove itself (or another) meanwhile. */
    void tellDeviceListeners (const std::function<void (DeviceListener&)>& call);

    JUCE_DECLARE_NON_COPYABLE (DeviceManager)
};
