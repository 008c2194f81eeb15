#include "platform/SystemRestart.h"

#include <juce_core/juce_core.h>

namespace tavo
{
namespace
{
    class ServiceManagerRestart : public SystemRestart
    {
    public:
        bool restart() override
        {
            // --no-ask-password: the request is refused, not prompted for, where the user may not reboot.
            juce::ChildProcess process;
            if (! process.start (juce::StringArray { "systemctl", "--no-ask-password", "reboot" }, 0))
                return false;
            return process.waitForProcessToFinish (10000) && process.getExitCode() == 0;
        }
    };
} // namespace

SystemRestart& getSystemRestart()
{
    static ServiceManagerRestart restart;
    return restart;
}
} // namespace tavo
