// Helpers shared by the driver tests: an opened node as the kernel would hand it over.
#pragma once

#include <gtest/gtest.h>

#include <cstdint>
#include <memory>
#include <string>
#include <vector>

#include "drv_framework.h"
#include "drv_shim_ctl.h"

namespace drvtest {

// A file opened through a node of the given name, with its inode.
class Node {
 public:
  Node(const std::string& name, DriverState& state, unsigned index = 0) : name_(name) {
    dentry_.d_name.name = reinterpret_cast<const unsigned char*>(name_.c_str());
    file_.f_path.dentry = &dentry_;
    inode_.i_cdev = &state.pDriverDeviceState[index].Cdev_X;
  }
  Node(const Node&) = delete;
  Node& operator=(const Node&) = delete;

  struct file* file() { return &file_; }
  struct inode* inode() { return &inode_; }

 private:
  std::string name_;
  struct dentry dentry_{};
  struct file file_{};
  struct inode inode_{};
};

inline unsigned long Arg(void* p) { return reinterpret_cast<unsigned long>(p); }

// A user pointer that faults on every copy.
inline unsigned long BadArg() { return 16; }

// Passive-serial FPGAs behind a control port (nCONFIG, DCLK, DATA bits) and a status port.
struct FakeFpgas {
  uint16_t ctrl = 0x2A1, status = 0x2A2;
  uint8_t cfg = 0x04, nstatus = 0x02, clock = 0x08, confDone = 0x01 | 0x10;
  uint8_t data[2] = {0x10, 0x20};
  int nfpga = 1;
  size_t confDoneAfter = 0;  // CONF_DONE high once this many bytes were clocked in
  bool nstatusLowAfterPulse = false;
  long nstatusDropAt = -1;
  bool confDoneEarly = false;

  std::vector<uint8_t> received[2];
  uint8_t cur[2] = {0, 0};
  int bit = 0;
  uint8_t last = 0;
  int pulseZeros = 0, pulseCfg = 0;
  bool cfgDroppedDuringData = false;
  uint8_t lastWrite = 0xEE;

  void Install() {
    drvshim::SetPorts([this](uint16_t port) { return In(port); },
                      [this](uint16_t port, uint8_t v) { Out(port, v); });
  }
  void Out(uint16_t port, uint8_t v) {
    if (port != ctrl) return;
    lastWrite = v;
    if (received[0].empty() && bit == 0 && !(v & clock)) {
      if (v == 0) ++pulseZeros;
      if (v == cfg) ++pulseCfg;
    }
    if (pulseCfg > 0 && v != 0 && (v & cfg) != cfg) cfgDroppedDuringData = true;
    if (!(last & clock) && (v & clock)) {
      for (int k = 0; k < nfpga; ++k)
        if (v & data[k]) cur[k] |= static_cast<uint8_t>(1u << bit);
      if (++bit == 8) {
        for (int k = 0; k < nfpga; ++k) {
          received[k].push_back(cur[k]);
          cur[k] = 0;
        }
        bit = 0;
      }
    }
    last = v;
  }
  uint8_t In(uint16_t port) {
    if (port != status) return 0xFF;
    size_t n = received[0].size();
    uint8_t v = 0;
    bool low = (nstatusLowAfterPulse) || (nstatusDropAt >= 0 && n >= static_cast<size_t>(nstatusDropAt));
    if (!low) v |= nstatus;
    if (confDoneEarly ? n >= 1 : n >= confDoneAfter) v |= confDone;
    return v;
  }
};

}  // namespace drvtest
