#pragma once
// A simulated board installed as this process's kernel (device operations,
// command runner, set-user-id identity) under a temporary file root, with the
// aggregate driver front end opened for the DSP serial ports and its
// interface published; for programs without a test fixture (benchmarks and
// fuzz targets). Everything is undone on destruction.
#include <Sim/Board.h>
#include <Sim/SetUidIdentity.h>

#include <string>

namespace Sim {

class SerialMachine {
public:
    explicit SerialMachine(Board& board);
    ~SerialMachine();
    SerialMachine(const SerialMachine&) = delete;
    SerialMachine& operator=(const SerialMachine&) = delete;

    bool Ok() const { return m_ok; }
    const std::string& Root() const { return m_root; }

private:
    SetUidIdentity m_identity;
    std::string m_root;
    bool m_ok = false;
};

} // namespace Sim
