// tavo-sim: serves simulated converters over the redirector (TCP) and Dante (UDP) roles until
// SIGINT or SIGTERM.
#include "simulator/DanteRole.h"
#include "simulator/SimOptions.h"
#include "simulator/TcpRedirectorRole.h"

#include <csignal>
#include <iostream>
#include <mutex>

namespace
{
// A type that a signal handler may portably write. The handler only sets it and main polls it,
// since printing or locking is not allowed in a handler.
volatile std::sig_atomic_t stopRequested = 0;

void requestStop (int) { stopRequested = 1; }

/** Lines from every role's thread, one whole line at a time. */
struct Console
{
    std::mutex mutex;

    void print (const juce::String& line)
    {
        const std::lock_guard<std::mutex> guard (mutex);
        // endl flushes, so each line shows at once even when the output goes to a pipe.
        std::cout << "tavo-sim: " << line << std::endl;
    }
};
} // namespace

int main (int argc, char* argv[])
{
    using namespace tavo::sim;

    struct sigaction action {};
    action.sa_handler = requestStop;
    sigemptyset (&action.sa_mask);
    sigaction (SIGINT, &action, nullptr);
    sigaction (SIGTERM, &action, nullptr);

    juce::StringArray args;
    for (int i = 1; i < argc; ++i)
        args.add (juce::String::fromUTF8 (argv[i]));

    const auto parsed = parseCommandLine (args);
    // Help wins over a parse error and exits with 0; a bad command line exits with 2, and a record
    // file or role that cannot be opened or started with 1.
    if (parsed.options.help)
    {
        std::cout << usageText();
        return 0;
    }
    if (parsed.error.isNotEmpty())
    {
        std::cerr << "tavo-sim: " << parsed.error << "\nTry 'tavo-sim --help'.\n";
        return 2;
    }
    const auto& options = parsed.options;

    // Declared before the devices and roles, whose callbacks refer to it, so it is destroyed after
    // them. The same holds for record.
    Console console;
    auto events = [&console] (const juce::String& line) { console.print (line); };

    std::unique_ptr<RecordFile> record;
    if (options.recordFile.isNotEmpty())
    {
        record = std::make_unique<RecordFile> (juce::File::getCurrentWorkingDirectory().getChildFile (options.recordFile));
        if (! record->isOpen())
        {
            std::cerr << "tavo-sim: cannot write " << options.recordFile << "\n";
            return 1;
        }
    }

    std::vector<std::unique_ptr<SimulatedDevice>> devices;
    auto makeDevice = [&] (const juce::String& name)
    {
        // Held by pointer, so a device stays in place when the vector grows and the references
        // given to the roles remain valid.
        devices.push_back (std::make_unique<SimulatedDevice> (options.device));
        auto& device = *devices.back();
        if (record != nullptr)
            device.getWireRecord().setLineSink ([r = record.get()] (const juce::String& line) { r->writeLine (line); });
        // name is copied into the listener because the callers pass temporaries that end with the
        // call.
        if (options.verbose)
            device.setMessageListener ([&console, name] (const juce::String& line) { console.print (name + ": " + line); });
        return &device;
    };

    std::unique_ptr<TcpRedirectorRole> tcp;
    std::vector<std::unique_ptr<DanteRole>> dante;
    bool started = true;

    if (options.tcp)
    {
        TcpRedirectorRole::Config config;
        config.address = options.tcpAddress;
        tcp = std::make_unique<TcpRedirectorRole> (*makeDevice ("TCP"), config, events);
        started = tcp->start();
    }
    for (auto& address : options.danteAddresses)
    {
        // After one failure no further role is tried; those already running are stopped at the end
        // of main.
        if (! started)
            break;
        DanteRole::Config config;
        config.address = address;
        config.port = options.dantePort;
        dante.push_back (std::make_unique<DanteRole> (*makeDevice ("Dante " + address), config, events));
        started = dante.back()->start();
    }

    if (started)
    {
        console.print (options.device.identity.describe() + "; " + juce::String (options.device.streamRate, 0) + " blocks/s; faults: "
                       + options.device.faults.describe());
        // The handler only sets the flag, so a signal is noticed within about 50 ms.
        while (stopRequested == 0)
            juce::Thread::sleep (50);
        console.print ("stopping");
    }

    // The roles go before the devices, which they use until they are stopped.
    dante.clear();
    tcp.reset();
    return started ? 0 : 1;
}
