// The stand-in configuration service as a program of its own:
//   configuration-service [--requests PATH] [--events PATH] [--store DIR]
// It answers until SIGINT or SIGTERM.

#include <csignal>
#include <cstring>
#include <iostream>
#include <string>

#include "Qrv/Sim/ConfigurationService.hpp"

namespace {

int Usage()
{
    std::cerr << "usage: configuration-service [--requests PATH] [--events PATH] [--store DIR]\n";
    return 2;
}

} // namespace

int main(int argc, char** argv)
{
    Qrv::Sim::ConfigurationService::Settings settings = Qrv::Sim::ConfigurationService::DefaultSettings();
    for (int i = 1; i < argc; ++i) {
        const std::string option = argv[i];
        // The comma drops the 2 that Usage returns: help that was asked for ends with 0, a wrong
        // command line with 2.
        if (option == "--help" || option == "-h")
            return Usage(), 0;
        // Each remaining option takes a value, so one standing last is an error.
        if (i + 1 >= argc)
            return Usage();
        const std::string value = argv[++i];
        if (option == "--requests")
            settings.requestPath = value;
        else if (option == "--events")
            settings.eventPath = value;
        else if (option == "--store")
            settings.storeDirectory = value;
        else
            return Usage();
    }

    // Blocked before the service starts its thread, which inherits the mask. Otherwise a signal
    // could reach that thread and end the process by its default action, with no Stop. One that
    // comes during the start stays pending until sigwait takes it.
    sigset_t signals;
    sigemptyset(&signals);
    sigaddset(&signals, SIGINT);
    sigaddset(&signals, SIGTERM);
    pthread_sigmask(SIG_BLOCK, &signals, nullptr);

    Qrv::Sim::ConfigurationService service(settings);
    try {
        service.Start();
    } catch (const std::exception& error) {
        std::cerr << "configuration-service: " << error.what() << "\n";
        return 1;
    }
    std::cerr << "configuration-service: requests on " << settings.requestPath << ", events on "
              << settings.eventPath << "\n";
    int received = 0;
    sigwait(&signals, &received);
    service.Stop();
    return 0;
}
