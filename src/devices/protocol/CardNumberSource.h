#pragma once

#include <cstdint>

namespace tavo
{
/** Implemented by a link whose connections are driver cards (the PCIe/Thunderbolt link), so a
    device can name itself by the card number rather than by its connection index. */
class CardNumberSource
{
public:
    virtual ~CardNumberSource() = default;

    /** The driver's card number of a connection. */
    virtual int GetCardNumber (uint16_t index) = 0;
};
} // namespace tavo
