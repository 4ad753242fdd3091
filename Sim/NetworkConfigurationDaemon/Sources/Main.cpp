// The stand-in network-configuration daemon as a program of its own:
//   network-configuration-daemon [--socket PATH] [--state FILE]
// It answers until SIGINT or SIGTERM. The socket defaults to the system's
// endpoint under the file root (QRV_ROOT); with a state file the settings
// written by the server survive a restart.

#include <csignal>
#include <iostream>
#include <string>

#include "Qrv/Sim/NetworkConfigurationDaemon.hpp"

namespace {

int Usage()
{
    std::cerr << "usage: network-configuration-daemon [--socket PATH] [--state FILE]\n";
    return 2;
}

} // namespace

int main(int argc, char** argv)
{
    Qrv::Sim::NetworkConfigurationDaemon::Settings settings =
        Qrv::Sim::NetworkConfigurationDaemon::DefaultSettings();
    for (int i = 1; i < argc; ++i) {
        const std::string option = argv[i];
        if (option == "--help" || option == "-h")
            return Usage(), 0;
        if (i + 1 >= argc)
            return Usage();
        const std::string value = argv[++i];
        if (option == "--socket")
            settings.socketPath = value;
        else if (option == "--state")
            settings.stateFile = value;
        else
            return Usage();
    }

    sigset_t signals;
    sigemptyset(&signals);
    sigaddset(&signals, SIGINT);
    sigaddset(&signals, SIGTERM);
    pthread_sigmask(SIG_BLOCK, &signals, nullptr);

    Qrv::Sim::NetworkConfigurationDaemon daemon(settings);
    try {
        daemon.Start();
    } catch (const std::exception& error) {
        std::cerr << "network-configuration-daemon: " << error.what() << "\n";
        return 1;
    }
    std::cerr << "network-configuration-daemon: answering on " << settings.socketPath << "\n";
    int received = 0;
    sigwait(&signals, &received);
    daemon.Stop();
    return 0;
}
