#pragma once

#include <QObject>

#include <csignal>

class QSocketNotifier;

// SIGINT, SIGTERM and SIGHUP (the terminal or the session that started the
// program went away) as a Qt signal of the thread that made the object: the
// handler only writes the signal's number into a pipe, which a socket
// notifier reads in the event loop. One object at a time; it puts the
// earlier handlers back when it goes.
class StopSignals : public QObject
{
    Q_OBJECT

public:
    explicit StopSignals(QObject* parent = nullptr);
    ~StopSignals() override;
    StopSignals(const StopSignals&) = delete;
    StopSignals& operator=(const StopSignals&) = delete;

signals:
    void received(int signalNumber);

private:
    void readPipe();

    int pipeEnds[2] = {-1, -1};
    QSocketNotifier* notifier = nullptr;
    // The handlers before, in the order of the signals taken.
    struct sigaction previous[3]{};
};
