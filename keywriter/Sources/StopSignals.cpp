/*
 * Carries stop signals out of the handler into the event loop through a pipe. The handler can
 * reach only the file-wide writeEnd, which is therefore set before the handlers are installed and
 * cleared after the earlier ones are back. If no pipe can be made, the signals keep their earlier
 * handling.
 */
#include "StopSignals.h"

#include <QSocketNotifier>

#include <cerrno>
#include <iterator>
#include <type_traits>
#include <fcntl.h>
#include <unistd.h>

namespace {

volatile sig_atomic_t writeEnd = -1;

constexpr int TakenSignals[] = {SIGINT, SIGTERM, SIGHUP};

void onStopSignal(int signalNumber)
{
    // The interrupted code may be about to read errno, which write can change.
    const int saved = errno;
    const unsigned char number = static_cast<unsigned char>(signalNumber);
    if (writeEnd >= 0)
        (void)!::write(writeEnd, &number, 1);
    errno = saved;
}

} // namespace

StopSignals::StopSignals(QObject* parent) : QObject(parent)
{
    if (::pipe2(pipeEnds, O_CLOEXEC | O_NONBLOCK) != 0)
        return;
    writeEnd = pipeEnds[1];
    notifier = new QSocketNotifier(pipeEnds[0], QSocketNotifier::Read, this);
    connect(notifier, &QSocketNotifier::activated, this, [this] { readPipe(); });
    struct sigaction action{};
    action.sa_handler = onStopSignal;
    sigemptyset(&action.sa_mask);
    action.sa_flags = SA_RESTART;
    static_assert(std::size(TakenSignals) == std::extent_v<decltype(previous)>);
    for (size_t i = 0; i < std::size(TakenSignals); ++i)
        ::sigaction(TakenSignals[i], &action, &previous[i]);
}

StopSignals::~StopSignals()
{
    if (pipeEnds[0] < 0)
        return;
    for (size_t i = 0; i < std::size(TakenSignals); ++i)
        ::sigaction(TakenSignals[i], &previous[i], nullptr);
    writeEnd = -1;
    delete notifier;
    ::close(pipeEnds[0]);
    ::close(pipeEnds[1]);
}

void StopSignals::readPipe()
{
    unsigned char number = 0;
    // The pipe does not block, so the loop ends once it is empty.
    while (::read(pipeEnds[0], &number, 1) == 1)
        emit received(number);
}
