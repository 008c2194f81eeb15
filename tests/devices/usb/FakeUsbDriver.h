#pragma once

#include "FakeTusbAudioControl.h"
#include "devices/usb/UsbDriverLocation.h"

#include <juce_core/juce_core.h>

#include <map>
#include <memory>

/** Installs copies of the fake USB driver library under a private base folder for the lifetime
    of the object, and lets the test configure and inspect each installed copy. Each copy is a
    separate file, so each is loaded as a separate library with a device of its own. */
class FakeUsbDriver
{
public:
    /** The three places, in the order the program tries them. */
    enum Place { tavoDriver = 0, xcUsbFirst = 1, xcUsbSecond = 2 };

    FakeUsbDriver()
    {
        base.createDirectory();
        tavo::setUsbDriverBaseFolder (base);
    }

    ~FakeUsbDriver()
    {
        tavo::setUsbDriverBaseFolder ({});
        libraries.clear();
        base.deleteRecursively();
    }

    /** Copies the fake (complete or lacking one entry point) into a place and configures it. */
    void install (Place place, const FakeTusbConfig& config = {}, bool complete = true)
    {
        const auto target = tavo::usbDriverLibraryCandidates()[place];
        target.getParentDirectory().createDirectory();
        juce::File (complete ? FAKE_TUSB_LIBRARY : FAKE_TUSB_INCOMPLETE_LIBRARY).copyFileTo (target);
        auto& library = libraries[place];
        library = std::make_unique<juce::DynamicLibrary> (target.getFullPathName());
        configure (place, config);
    }

    void configure (Place place, const FakeTusbConfig& config)
    {
        reinterpret_cast<FakeTusbConfigureFn> (libraries.at (place)->getFunction ("FakeTusbAudio_Configure")) (&config);
    }

    FakeTusbState state (Place place = tavoDriver) const
    {
        FakeTusbState s {};
        reinterpret_cast<FakeTusbGetStateFn> (libraries.at (place)->getFunction ("FakeTusbAudio_GetState")) (&s);
        return s;
    }

private:
    juce::File base = juce::File::getSpecialLocation (juce::File::tempDirectory).getNonexistentChildFile ("usbdriver", "");
    std::map<int, std::unique_ptr<juce::DynamicLibrary>> libraries;
};
