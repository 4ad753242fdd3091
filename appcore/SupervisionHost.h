#pragma once
// The supervision the host runs over the simulated board: the supervision
// block with its field-tick writer and the microcode log, the store, the
// published time measure and supervisor, the simulated clock, and the
// background pass (task 9 "BgTask") that drains the alarm queue to the log.
// What only the real-time hub feeds stays 0.
#include <memory>

namespace Sim {
class Board;
}

class SupervisionHost {
public:
    explicit SupervisionHost(Sim::Board& board);
    ~SupervisionHost();
    SupervisionHost(const SupervisionHost&) = delete;
    SupervisionHost& operator=(const SupervisionHost&) = delete;

    // One pass of the background loop.
    void BackgroundPass();

private:
    struct State;
    std::unique_ptr<State> m;
};
