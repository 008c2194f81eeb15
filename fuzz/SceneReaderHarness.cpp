/*
 * Parses the input as XML and restores its pages into a device's registers, then checks the
 * digital I/O and trim registers. Input the parser refuses passes only when it left an error text.
 */
#include "FileReadersHarness.h"

#include "devices/protocol/CMidiDevice.h"
#include "devices/protocol/AdapterCodes.h"
#include "devices/protocol/RegisterMap.h"
#include "devices/protocol/TrimCodes.h"
#include "files/SafeXmlReader.h"
#include "scenes/SceneDocument.h"

namespace tavo::fuzzing
{
bool runSceneReader (const uint8_t* data, size_t size)
{
    juce::String error;
    const auto root = parseXmlBytes (data, size, error);
    if (root == nullptr)
        return error.isNotEmpty();

    CMidiDevice device;
    device.SetRegister (REG_MODEL, (uint8_t) modelTavo);
    // Both halves start from valid codes, so trims no page touches pass the check below. This is
    // set once, so the second pass starts from the trims the first one left.
    device.SetRegister (REG_TRIM, lineInTrimCode (3) | (lineOutTrimCode (5) << 4));

    bool ok = true;
    for (const bool opticalIsAdat : { false, true })
    {
        device.SetRegister (REG_ADAPTER_FLAGS, opticalIsAdat ? adapterFlagOpticalInIsAdat : 0);
        device.SetRegister (REG_DIGITAL_IO, 0x01);

        scenes::PaneFlags flags;
        scenes::readPaneFlags (*root, flags);
        // Pages of connections 1 to 7 are restored with no device: that path is exercised too,
        // while only page 0 can change the registers checked here.
        for (int connection = 0; connection < 8; ++connection)
            if (auto* page = scenes::findPage (*root, connection))
            {
                scenes::LinkMasks links;
                scenes::restorePage (*page, connection == 0 ? &device : nullptr, links);
            }

        const auto io = device.GetRegister (REG_DIGITAL_IO);
        const auto trims = device.GetRegister (REG_TRIM);
        ok = ok && (io & 0xF0) == 0 && isSelectableDigitalIn (digitalInputOf (io), opticalIsAdat)
             && lineInTrimCode (lineInTrimIndex (trims)) == (trims & 0x0F) && (trims & 0x80) == 0;
    }
    return ok;
}
} // namespace tavo::fuzzing
