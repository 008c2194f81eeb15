#pragma once

#include <array>
#include <cstdint>

/** The byte layout of the register protocol's SysEx messages.

    Every message is F0 00 01 54 <command byte> ... F7. The command byte holds the command number
    in bits 6..3 and, in the short form, address bits 7..5 in bits 2..0; the value 7 in bits 2..0
    marks the long form. Multi-byte fields are spread over 7-bit bytes, most significant first. */
namespace tavo::sysex
{
constexpr uint8_t messageStart = 0xF0;
constexpr uint8_t messageEnd = 0xF7;

/** The protocol header after F0: the word 0x0100 low byte first, then 0x54. */
constexpr uint16_t headerWord = 0x0100;
constexpr uint8_t headerByte = 0x54;

constexpr uint8_t commandWrite = 0;
constexpr uint8_t commandReadRequest = 13;
constexpr uint8_t commandReadAnswer = 14;
constexpr uint8_t longFormMarker = 7;

constexpr int shortMessageSize = 8;
constexpr int longReadSize = 11;
constexpr int longWriteSize = 10;

/** Where the data of an answer starts. */
constexpr int shortAnswerDataOffset = 7;
constexpr int longAnswerDataOffset = 10;

/** The register space of a device. */
constexpr int registerCount = 8192;

/** Data bytes that carry n register bytes at seven bits each: ceil (8n / 7). */
constexpr int packedLength (int n) { return (8 * n + 6) / 7; }

constexpr bool isLongForm (uint8_t commandByte) { return (commandByte & 7) == longFormMarker; }
constexpr uint8_t commandNumber (uint8_t commandByte) { return (uint8_t) ((commandByte >> 3) & 0x0F); }

using ShortMessage = std::array<uint8_t, shortMessageSize>;
using LongReadMessage = std::array<uint8_t, longReadSize>;
using LongWriteMessage = std::array<uint8_t, longWriteSize>;

/** Short form: the low four bits of command, the low eight bits of address and value, and bit 0
    of high (address bit 8). */
constexpr ShortMessage makeShortMessage (int command, int address, int value, int high)
{
    const auto a = (uint8_t) address;
    const auto v = (uint8_t) value;
    return { messageStart, (uint8_t) (headerWord & 0xFF), (uint8_t) (headerWord >> 8), headerByte,
             (uint8_t) (((command & 0x0F) << 3) | (a >> 5)),
             (uint8_t) (((a & 0x1F) << 2) | (v >> 6)),
             (uint8_t) (((v & 0x3F) << 1) | (high & 1)),
             messageEnd };
}

/** Long read request of count + 1 registers from a 16-bit address. */
constexpr LongReadMessage makeLongRead (uint16_t address, uint16_t count)
{
    return { messageStart, (uint8_t) (headerWord & 0xFF), (uint8_t) (headerWord >> 8), headerByte,
             (uint8_t) ((commandReadRequest << 3) | longFormMarker),
             (uint8_t) ((address >> 9) & 0x7F),
             (uint8_t) ((address >> 2) & 0x7F),
             (uint8_t) (((address & 3) << 5) | ((count >> 11) & 0x1F)),
             (uint8_t) ((count >> 4) & 0x7F),
             (uint8_t) ((count & 0x0F) << 3),
             messageEnd };
}

/** Long write of one register at a 16-bit address. */
constexpr LongWriteMessage makeLongWrite (uint16_t address, uint8_t value)
{
    return { messageStart, (uint8_t) (headerWord & 0xFF), (uint8_t) (headerWord >> 8), headerByte,
             (uint8_t) ((commandWrite << 3) | longFormMarker),
             (uint8_t) ((address >> 9) & 0x7F),
             (uint8_t) ((address >> 2) & 0x7F),
             (uint8_t) (((address & 3) << 5) | (value >> 3)),
             (uint8_t) ((value & 7) << 4),
             messageEnd };
}
} // namespace tavo::sysex
