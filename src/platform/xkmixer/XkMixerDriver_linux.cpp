/*
 * Passes mixer requests to the kernel by ioctl on a device node and chooses the driver the process
 * uses: the installed one, or a system driver made on first use.
 */
#include "platform/xkmixer/XkMixerDriver_linux.h"

#include <algorithm>
#include <cerrno>
#include <cstring>
#include <fcntl.h>
#include <sys/ioctl.h>
#include <unistd.h>
#include <vector>

namespace tavo
{
namespace
{
    class LinuxXkMixerDevice : public XkMixerDevice
    {
    public:
        explicit LinuxXkMixerDevice (int descriptor) : fd (descriptor) {}
        ~LinuxXkMixerDevice() override { ::close (fd); }

        bool control (uint32_t code, const void* input, size_t inputSize, void* output, size_t outputSize) override
        {
            // Has at least one byte, so the ioctl gets a valid pointer even without input and
            // output; bytes beyond the input are zero.
            std::vector<uint8_t> buffer (std::max<size_t> ({ inputSize, outputSize, 1 }), 0);
            if (inputSize > 0)
                std::memcpy (buffer.data(), input, inputSize);

            int result;
            // A signal can interrupt the call, which is then repeated and not reported as a
            // refusal.
            do
                result = ::ioctl (fd, (unsigned long) code, buffer.data());
            while (result < 0 && errno == EINTR);

            if (result < 0)
                return false;
            // Reached only on success, so a failed request leaves the caller's output untouched.
            if (outputSize > 0)
                std::memcpy (output, buffer.data(), outputSize);
            return true;
        }

    private:
        // Owned by this object, which closes it on destruction.
        const int fd;
    };
} // namespace

std::unique_ptr<XkMixerDevice> LinuxXkMixerDriver::open (int deviceNumber)
{
    const auto path = pattern.replace ("%d", juce::String (deviceNumber));

    // Only an existing device node: never create a file.
    const int fd = ::open (path.toRawUTF8(), O_RDWR | O_CLOEXEC);
    if (fd < 0)
        return nullptr;
    return std::make_unique<LinuxXkMixerDevice> (fd);
}

namespace
{
    // Not owned: the installer keeps the driver alive until it is replaced.
    std::atomic<XkMixerDriver*> installedDriver { nullptr };
}

XkMixerDriver& getXkMixerDriver()
{
    if (auto* driver = installedDriver.load (std::memory_order_acquire))
        return *driver;
    static LinuxXkMixerDriver systemDriver;
    return systemDriver;
}

void setXkMixerDriver (XkMixerDriver* driver) noexcept
{
    installedDriver.store (driver, std::memory_order_release);
}
} // namespace tavo
