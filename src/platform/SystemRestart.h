#pragma once

namespace tavo
{
/** Restarts the computer after a driver setting that needs it. The application uses the system's
    restart; tests install a fake so that nothing ever restarts the machine they run on. */
class SystemRestart
{
public:
    virtual ~SystemRestart() = default;

    /** Asks for a restart where the user is allowed to; false when it was not attempted or refused. */
    virtual bool restart() = 0;
};

/** The platform's restart: on Linux the service manager's reboot, without asking for a password. */
SystemRestart& getSystemRestart();
} // namespace tavo
