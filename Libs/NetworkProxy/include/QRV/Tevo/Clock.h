#pragma once
// The steady clock of the network-proxy client. Time-outs, periods, keep-alives
// and bandwidth windows read it through a function that tests can replace;
// blocking waits (the poller, short sleeps) stay on real time.
#include <chrono>
#include <functional>

namespace QRV::Tevo {

using TimePoint = std::chrono::steady_clock::time_point;
using NowFunction = std::function<TimePoint()>;

inline TimePoint SteadyNow() { return std::chrono::steady_clock::now(); }

} // namespace QRV::Tevo
