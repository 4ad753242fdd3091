/*
 * Turns disk, memory-list, request and system records into readable log text. The functions return
 * strings and write to no log themselves; larger reports are assembled from smaller ones such as
 * PrintDiskSummary and PrintPowerOnTime. PrintSystemInfo gives the widest report: it walks
 * partitions, trays and slots, matches slots to drives by WWN, then lists drives not yet matched.
 * Callers have to mind line ends, as some results close with a newline and others do not.
 */
#include <QRV/STRV/Data/Logger.h>

#include <QRV/Generic/StringHelpers.h>

#include <algorithm>
#include <iomanip>
#include <ostream>
#include <sstream>

namespace QRV::STRV::Data {

namespace Logger {

using Generic::ToHexString;

// Ends without a newline. The unsigned() casts make a byte-sized temperature print as a number
// instead of a character.
std::string Print(const std::string& prefix, const DiskImpl::Stats& stats)
{
    std::ostringstream os;
    os << prefix << "Temp Current " << unsigned(stats.GetTemperature()) << " " << "Lifetime min "
       << unsigned(stats.GetMinLifeTimeTemperature()) << " " << "max " << unsigned(stats.GetMaxLifeTimeTemperature());
    return os.str();
}

std::string PrintManufactured(const std::string& prefix, const DiskImpl::BaseInfo& info)
{
    return prefix + info.GetWeekOfManufacture() + "/" + info.GetYearOfManufacture();
}

// Splits minutes into years of 365 days, months of 30 days, days, hours and minutes, passing the
// remainder on. 600000 minutes is 1 year with 74400 left, 1 month with 31200 left and 21 days with
// 960 left, so the text is 1Y1M21D16h0m. Twelve such months fall five days short of a year, so the
// month field can read 12: 525599 gives 0Y12M4D23h59m.
std::string PrintPowerOnTime(unsigned long long minutes)
{
    const unsigned years = static_cast<std::uint8_t>(minutes / 525600);
    unsigned long long rest = minutes % 525600;
    const unsigned long long months = rest / 43200;
    rest %= 43200;
    const unsigned long long days = rest / 1440;
    rest %= 1440;
    std::ostringstream os;
    os << years << "Y" << months << "M" << days << "D" << rest / 60 << "h" << rest % 60 << "m";
    return os.str();
}

// Stays on one line with no newline at the end, because DriveLine appends more text to it.
std::string PrintDiskSummary(const std::string& prefix, const DiskImpl::BaseInfo& info)
{
    std::ostringstream os;
    os << prefix << "WWN 0x" << ToHexString<unsigned long long>(info.GetWorldWideNumber()) << " " << info.GetVendor()
       << " " << info.GetModel() << " " << info.GetSerialNumber() << " " << "Fw " << info.GetRevision() << " " << "("
       << info.GetCapacityInGB() << " GB " << "LBA " << info.GetLBASize() << ")";
    return os.str();
}

// The closing newline matters: the overload for a whole Disk relies on it to start the statistics
// on a fresh line.
std::string Print(const std::string& prefix, const DiskImpl::BaseInfo& info)
{
    std::ostringstream os;
    os << PrintDiskSummary(prefix, info) << std::endl;
    os << prefix << PrintPowerOnTime(info.GetPowerOnTime()) << std::endl;
    os << prefix << "Pos " << info.GetPosition() << " " << "PList " << info.GetPrimaryDefect() << " " << "GList "
       << info.GetGrownDefect() << " " << "Temp " << unsigned(info.GetTemperature().current) << std::endl;
    return os.str();
}

std::string Print(const std::string& prefix, const DiskImpl::Disk& disk)
{
    return Print(prefix, disk.GetBaseInfo()) + Print(prefix, disk.GetStats());
}

// An empty list still yields the header line, with 0 Items.
std::string Print(const std::string& prefix, const std::string& name, const SgList& list)
{
    std::ostringstream os;
    os << prefix << name << " : " << list.GetItems().size() << " Items" << std::endl;
    unsigned index = 0;
    for (const auto& item : list.GetItems()) {
        os << prefix << " [" << index++ << "] : " << "Add 0x" << ToHexString<unsigned long long>(item.GetAddress())
           << " Size 0x" << ToHexString<unsigned int>(item.GetSize()) << " IsPointer "
           << (item.IsPointer() ? "Yes" : "No") << std::endl;
    }
    return os.str();
}

std::string Print(const std::string& name, const SgList& list)
{
    return Print(std::string(), name, list);
}

// write wins over read, and with both false the operation is named Rebuild.
std::string Print(const std::string& prefix, unsigned ticket, unsigned partition, bool write, bool read, unsigned block,
                  unsigned offset, unsigned size, const SgList& list, unsigned priority)
{
    std::ostringstream os;
    os << prefix << "Op. " << (write ? "Write" : read ? "Read" : "Rebuild") << " " << "Ticket " << "0x"
       << ToHexString<unsigned int>(ticket) << " " << "Partition " << partition << " " << "BD " << "0x"
       << ToHexString<unsigned int>(block) << " " << "Offset " << "0x" << ToHexString<unsigned int>(offset) << " "
       << "Size " << "0x" << ToHexString<unsigned int>(size) << " " << "Priority " << priority << " " << std::endl;
    os << Print(prefix, "Mem", list);
    return os.str();
}

// Passes !write as read, so this overload cannot yield Rebuild.
std::string Print(const std::string& prefix, unsigned ticket, unsigned partition, bool write, unsigned block,
                  unsigned offset, unsigned size, const SgList& list, unsigned priority)
{
    return Print(prefix, ticket, partition, write, !write, block, offset, size, list, priority);
}

// The request supplies no ticket here, so the fixed value 0xFFFFFFFF is printed in its place.
std::string Print(const std::string& prefix, const ReadWriteRequest& r)
{
    return Print(prefix, 0xFFFFFFFFu, r.GetPartitionId(), r.IsWrite(), r.IsRead(), r.GetBlockId(), r.GetOffset(),
                 r.GetSize(), r.GetHbufMemory(), r.GetPriority());
}

namespace {

std::string DriveLine(const DiskImpl::BaseInfo& info)
{
    std::ostringstream os;
    // A WWN of 0 is taken as no information, so just the position is printed.
    if (info.GetWorldWideNumber() == 0) {
        os << "No info - Pos " << info.GetPosition();
    } else {
        os << PrintDiskSummary("", info) << " POT " << PrintPowerOnTime(info.GetPowerOnTime()) << " - Pos "
           << info.GetPosition() << " - " << PrintManufactured("", info);
    }
    return os.str();
}

// Checks the device type before the state, so an expander or an unrecognised device gets no drive
// state. Ok reads as Spare because PrintSystemInfo asks for a mark only for drives not yet matched
// to a tray slot. A state outside the listed cases gives an empty mark.
const char* StateMark(const DiskImpl::BaseInfo& info)
{
    if (info.GetDeviceType() == DiskImpl::EnclosureServices)
        return "[Expander] : ";
    if (info.GetDeviceType() != DiskImpl::DirectAccess)
        return "[Unknown] : ";
    switch (info.GetState()) {
    case DiskImpl::NotMounted:
        return "[Not Mounted] : ";
    case DiskImpl::Bad:
        return "[ Bad ] : ";
    case DiskImpl::NoPartition:
        return "[Ok-No Partition] : ";
    case DiskImpl::Ok:
        return "[Spare] : ";
    case DiskImpl::Unknown:
        return "[Unknown] : ";
    }
    return "";
}

} // namespace

std::string PrintSystemInfo(const Collection<Partition>& partitions, const Collection<DiskImpl::Disk>& disks)
{
    // Sorts a copy, since disks is const; its order is the order of the unmatched drives below.
    std::vector<DiskImpl::Disk> sorted = disks.GetItems();
    DiskImpl::SortDisksByPosition(sorted, true);

    std::ostringstream os;
    os << "Current system info: YQ4" << std::endl;
    // Lives outside the partition loop, so a drive matched in an earlier partition is not repeated
    // among the unmatched drives after a later one.
    std::vector<std::uint64_t> written;
    auto isWritten = [&](std::uint64_t wwn) { return std::find(written.begin(), written.end(), wwn) != written.end(); };

    for (const Partition& partition : partitions.GetItems()) {
        os << partition << std::endl;
        unsigned trayIndex = 0;
        for (const TrayImpl::Tray& tray : partition.GetTrays()) {
            const TrayImpl::BaseInfo& info = tray.GetBaseInfo();
            os << "Tray " << trayIndex << " Capacity " << info.GetCapacityInGB() << " GB (AV " << info.GetAVCapacityInGB()
               << " GB) -> " << info.GetAVCapacityInBlocks() << " BD - Tray is "
               << (info.IsComplete() ? "Complete" : "Incomplete");
            if (!info.HasMinimumDriveAvailable())
                os << " (Too many bad or missing disks to be operational) ";
            if (info.ShouldDisconnectMandatoryDrive())
                os << "!! At least 1 disk should have been disconnected !!";
            os << " - " << tray.GetStats().GetNbBlocksToRebuild() << " BD to Rebuild " << std::endl;

            unsigned slot = 0;
            for (const std::uint64_t wwn : info.GetDisksWWN()) {
                // setw holds for just the next value, so it is set again for the slot: tray 0,
                // slot 3 gives "[ 0- 3".
                os << "[" << std::setw(2) << trayIndex << "-" << std::setw(2) << slot++;
                // Tested before the search, so 0 never enters written, and drives with WWN 0 still
                // reach the unmatched list as "No info".
                if (wwn == 0) {
                    os << "] : Not present";
                } else {
                    const auto found = std::find_if(sorted.begin(), sorted.end(), [wwn](const DiskImpl::Disk& d) {
                        return d.GetBaseInfo().GetWorldWideNumber() == wwn;
                    });
                    if (found != sorted.end()) {
                        os << "] : " << DriveLine(found->GetBaseInfo());
                        written.push_back(wwn);
                    } else {
                        os << "] : WWN 0x" << ToHexString<unsigned long long>(wwn) << " Not found in list of disks";
                    }
                }
                os << std::endl;
            }
            ++trayIndex;
        }
        for (const DiskImpl::Disk& disk : sorted) {
            if (!isWritten(disk.GetBaseInfo().GetWorldWideNumber()))
                os << StateMark(disk.GetBaseInfo()) << DriveLine(disk.GetBaseInfo()) << std::endl;
        }
    }
    return os.str();
}

} // namespace Logger

namespace DiskImpl {
std::ostream& operator<<(std::ostream& os, const Disk& disk)
{
    return os << Logger::PrintDiskSummary("", disk.GetBaseInfo());
}
} // namespace DiskImpl

} // namespace QRV::STRV::Data
