#pragma once
// Human-readable texts of the storage records, for debug screens and logs.
#include <QRV/STRV/Data/Collection.h>
#include <QRV/STRV/Data/Disk.h>
#include <QRV/STRV/Data/Partition.h>
#include <QRV/STRV/Data/SgList.h>

#include <string>

namespace QRV::STRV::Data::Logger {

// "Temp Current 40 Lifetime min 20 max 55"
std::string Print(const std::string& prefix, const DiskImpl::Stats& stats);
// week "/" year
std::string PrintManufactured(const std::string& prefix, const DiskImpl::BaseInfo& info);
// Minutes as "2Y3M4D5h6m" (years of 365 days, months of 30).
std::string PrintPowerOnTime(unsigned long long minutes);
// "WWN 0x... vendor model serial Fw rev (n GB LBA 512)"
std::string PrintDiskSummary(const std::string& prefix, const DiskImpl::BaseInfo& info);
// Summary, power-on time, then position, defect lists and temperature: three lines.
std::string Print(const std::string& prefix, const DiskImpl::BaseInfo& info);
std::string Print(const std::string& prefix, const DiskImpl::Disk& disk);

std::string Print(const std::string& prefix, const std::string& name, const SgList& list);
std::string Print(const std::string& name, const SgList& list);
std::string Print(const std::string& prefix, unsigned ticket, unsigned partition, bool write, bool read, unsigned block,
                  unsigned offset, unsigned size, const SgList& list, unsigned priority);
std::string Print(const std::string& prefix, unsigned ticket, unsigned partition, bool write, unsigned block,
                  unsigned offset, unsigned size, const SgList& list, unsigned priority);
// A request carries no ticket: it shows as 0xffffffff.
std::string Print(const std::string& prefix, const ReadWriteRequest& request);

// Every partition with its trays and slots, then the drives not yet listed.
std::string PrintSystemInfo(const Collection<Partition>& partitions, const Collection<DiskImpl::Disk>& disks);

} // namespace QRV::STRV::Data::Logger
