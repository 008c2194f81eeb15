#include "devices/protocol/CSysExRegisters.h"

#include "log/ProgramLog.h"
#include "devices/protocol/DeviceCommandCheck.h"
#include "platform/MillisecondClock.h"

using namespace tavo::sysex;

CSysExRegisters::CSysExRegisters()
{
    receiveQueue.Allocate (receiveQueueSize);
    lastReceiveTime = lastRequestTime = tavo::millisecondCounter();
}

CSysExRegisters::~CSysExRegisters() = default;

bool CSysExRegisters::IsLinkOpen()
{
    return link != nullptr && link->IsOpen (connectionIndex);
}

bool CSysExRegisters::SendShortMessage (int command, int address, int value, int high)
{
    if (! IsLinkOpen())
        return false;

    const auto message = makeShortMessage (command, address, value, high);
    return link->Write (connectionIndex, message.data(), (int) message.size());
}

bool CSysExRegisters::WriteRegister (int address, uint8_t value)
{
    if (address > 255 && longAddressing)
    {
        if (! IsLinkOpen())
            return false;

        const auto message = makeLongWrite ((uint16_t) address, value);
        return link->Write (connectionIndex, message.data(), (int) message.size());
    }

    return SendShortMessage (commandWrite, address, value, address > 255 ? 1 : 0);
}

bool CSysExRegisters::SetRegister (int address, uint8_t value)
{
    if (address < 0 || address >= imageSize)
        return false;

    image[address] = value;
    return WriteRegister (address, value);
}

uint8_t CSysExRegisters::GetRegister (int address) const
{
    if (address < 0 || address >= imageSize)
        return 0xFF;
    return image[address];
}

bool CSysExRegisters::SendReadRequest (uint16_t first, uint16_t count)
{
    if (first > 255 && longAddressing)
    {
        if (! IsLinkOpen())
            return false;

        const auto message = makeLongRead (first, count);
        return link->Write (connectionIndex, message.data(), (int) message.size());
    }

    // Without long addressing only address bits 7..0 and the 256 flag travel.
    return SendShortMessage (commandReadRequest, first, count, first > 255 ? 1 : 0);
}

bool CSysExRegisters::RequestRegisters (uint16_t first, uint16_t last)
{
    lastRequestTime = tavo::millisecondCounter();
    return SendReadRequest (first, (uint16_t) (last - first));
}

bool CSysExRegisters::WaitForResponse (uint16_t first, uint16_t last)
{
    // A wait started while another one is pumping (from Poll or the change callback) would
    // steal its answers: refuse it.
    if (busy)
        return false;

    struct BusyScope
    {
        explicit BusyScope (bool& f)
            : flag (f)
        {
            flag = true;
        }
        ~BusyScope() { flag = false; }
        bool& flag;
    } busyScope (busy);

    const auto count = (uint16_t) (last - first);

    for (int attempt = 0; attempt < waitAttempts; ++attempt)
    {
        lastRequestTime = tavo::millisecondCounter();
        if (! SendReadRequest (first, count))
            return false;

        const auto start = tavo::millisecondCounter();
        const auto answersBefore = answerCount;

        do
        {
            if (tavo::millisecondCounter() - start > waitTimeoutMs)
            {
                logLine ("CSysExRegisters::WaitForResponse TIMEOUT");
                return false;
            }
            Service();
        } while (answerCount - answersBefore < 1);

        if (lastAnswerAddress == first)
            return true;
        // An answer for another range arrived: ask again.
    }

    return false;
}

bool CSysExRegisters::SendDeviceCommand (int command)
{
    const auto c = (uint8_t) (command & 0x0F);
    return SendShortMessage (c,
                             DeviceCommandCheck::addressByteFor (c),
                             DeviceCommandCheck::checkByteFor (c),
                             0);
}

void CSysExRegisters::SetChangeCallback (uint16_t watchedA, uint16_t watchedB, ChangeCallback callback, void* value1, void* value2)
{
    watchedAddressA = watchedA;
    watchedAddressB = watchedB;
    changeCallback = callback;
    changeValue1 = value1;
    changeValue2 = value2;
}
