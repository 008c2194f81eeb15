/*
 * Keeps the process-wide backend in an atomic pointer it does not own; while that is null, a
 * system backend made on first use serves.
 */
#include "platform/midi/JuceMidiBackend.h"

namespace tavo
{
namespace
{
    std::atomic<MidiBackend*> installedBackend { nullptr };
}

MidiBackend& getMidiBackend()
{
    if (auto* backend = installedBackend.load (std::memory_order_acquire))
        return *backend;
    static JuceMidiBackend systemBackend;
    return systemBackend;
}

void setMidiBackend (MidiBackend* backend) noexcept
{
    installedBackend.store (backend, std::memory_order_release);
}
} // namespace tavo
