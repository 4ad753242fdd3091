#pragma once
// The run's log: the host's own lines (channel 65), the header of the log
// files, and the log as a whole for the length of the run.
#include <DeviceLog.h>
#include <SysLogServer.h>

#include <string>

constexpr unsigned HostLogChannel = 65;

// A line of the host's, its format checked against its arguments at every call.
void HostLog(unsigned char criticity, const char* format, ...) __attribute__((format(printf, 2, 3)));

// The log files' header: the version and the hardware edition the menu
// shows. Before the first line of a run, once the server's files are there;
// setting it again with the same text changes nothing.
void WriteLogHeader();

// The log of the run, taken before anything logs and given back last: the
// log server, the configuration's IP bridge and its logger (in place before
// any store loads), and the driver front ends' and the hub's system-log
// lines, which go to the run's log, never to the machine's log or the
// console. At the end the last lines reach the files.
class RunLog {
public:
    RunLog();
    ~RunLog();
    RunLog(const RunLog&) = delete;
    RunLog& operator=(const RunLog&) = delete;

private:
    class DeviceLines final : public Qrv::Device::ILogSink {
    public:
        void Write(int level, const char* text) override;
    };
    DeviceLines m_deviceLines;
};
