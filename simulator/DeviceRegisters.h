#pragma once

#include <cstdint>

/** Register addresses of the converter firmware, as the simulator's model uses them. */
namespace tavo::sim::reg
{
constexpr int count = 8192;

// Identity and status block.
constexpr int model = 1;
constexpr int trim = 2;
constexpr int clock = 3;
constexpr int status5 = 5;
constexpr int modelVariant = 6;
constexpr int fwDateLo = 7;
constexpr int fwDateHi = 8;
constexpr int fwVersionLo = 10;
constexpr int fwVersionHi = 11;
constexpr int serial0 = 12; // .. 15
constexpr int xbayKind = 16;
constexpr int xbayVersion = 17;
constexpr int xbayBoard = 18;
constexpr int xbayStatus = 19;
constexpr int xbayVersionLo = 20;
constexpr int rtaSource = 21;
constexpr int hostMode = 27;
constexpr int xbaySerial0 = 28; // .. 31
constexpr int monitorLevel = 40;
constexpr int phonesLevel = 41;
constexpr int digitalIo = 42;
constexpr int adapterFlags = 124;
constexpr int routingFlags = 125;
constexpr int rateCodes = 126; // .. 127, little-endian

// Blocks the device sends on its own.
constexpr int meters = 128; // 64 channels of 16 bits: inputs 0..31, then outputs 0..31
constexpr int meterChannels = 64;
constexpr int inputMeters = 128;
constexpr int outputMeters = 192;
constexpr int metersEnd = 256;
constexpr int rtaLeft = 640;
constexpr int rtaRight = 700;
constexpr int rtaBands = 30;

// Mixer and output section.
constexpr int mixInputs = 32;
constexpr int mixOutputs = 32;
constexpr int mixMute = 256;  // 256 + 4o + (i >> 3), bit (i & 7)
constexpr int mixBitsB = 384; // same layout
constexpr int outVolume = 512;
constexpr int outMute = 544;
constexpr int outMuteHi = 550;
constexpr int groupEnables = 551;
constexpr int outDimHi = 552;
constexpr int outGroupA = 554;
constexpr int outGroupB = 555;
constexpr int filters = 559;
constexpr int outDim = 560;
constexpr int outSectionEnd = 576;
constexpr int mixVolume = 1024; // 1024 + 32o + i
constexpr int mixVolumeEnd = 2048;
constexpr int extraOutVolumes[4] = { 548, 549, 556, 557 };

// Values with a meaning of their own.
constexpr uint8_t hostModeNone = 0;
constexpr uint8_t hostModeGone = 0xA5; // set by device command 2
constexpr uint8_t levelCodeZeroDb = 24;
constexpr uint8_t levelCodeOff = 216; // -96 dB
constexpr int xbayKindUsb = 50;

constexpr int mixMuteAddress (int output, int input) { return mixMute + 4 * output + (input >> 3); }
constexpr int mixVolumeAddress (int output, int input) { return mixVolume + 32 * output + input; }
} // namespace tavo::sim::reg
