// Helpers shared by the driver tests: an opened node as the kernel would hand it over.
#pragma once

#include <gtest/gtest.h>

#include <memory>
#include <string>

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

}  // namespace drvtest
