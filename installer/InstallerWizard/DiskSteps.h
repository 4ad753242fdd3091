// Choosing the target disk, and checking or rebuilding its server layout:
// an msdos table with a FAT16 "DOS", an ext4 "LINUX" and a swap "SWAP"
// partition, then syslinux.
#pragma once

#include "InstallerWizard/Wizard.h"
#include "ZoltLinuxTools/DiskDiagnostics.h"

#include <cstdint>
#include <functional>
#include <memory>
#include <string>

namespace Qrv::Tavrolix::InstallerLib {
class BoardIdentityReader;
}

namespace Qrv::Tavrolix::InstallerWizard {

using DiskPtr = std::shared_ptr<Qrv::ZoltLinuxTools::Disk>;

// The disk as its user recognises it: path, model and size, such as
// "/dev/sda (ST500DM002, 500.1 GB)".
std::string DiskDescription(const Qrv::ZoltLinuxTools::Disk& disk);
// Its size alone: "500.1 GB".
std::string DiskSizeText(const Qrv::ZoltLinuxTools::Disk& disk);
// Said after any failure or stop once a format has written to the disk:
// "The disk <path> was formatted and holds no installation." ("partly
// formatted" when the format did not finish).
std::string FormattedWithoutInstallationText(const std::string& disk, bool partly = false);

class SelectDiskStep : public WizardStep {
public:
    // Smallest disk offered: 2,415,919,104 bytes.
    static constexpr int64_t MinimumDiskSize = 2415919104LL;

    SelectDiskStep();
    bool Run() override;
    bool SelectDisk();
    bool CheckDiskSize();
    const DiskPtr& GetDisk() const { return disk_; }

private:
    DiskPtr disk_;
};

class PartitionStep : public WizardStep {
public:
    static constexpr int64_t FatSectors = 4096513;            // sectors 63 to 4,096,575
    static constexpr int64_t MinimumFatBytes = 1073741824LL;   // larger than 1,073,741,823
    static constexpr int64_t MinimumLinuxBytes = 1073741824LL; // larger than 1,073,741,823
    static constexpr int64_t MinimumSwapBytes = 268435456LL;   // larger than 268,435,455

    explicit PartitionStep(InstallerLib::BoardIdentityReader& identity);

    bool Run() override;
    bool AnalyzePartitions();
    bool IsPartitionsReady() const;
    // Extends the plan to a full format and asks; true when confirmed.
    bool ReFormatPartition();
    // Asks the question of a format whose plan is complete; true when confirmed.
    bool AskFormat();
    // What the boot loader of a format needs (syslinux configuration, splash
    // image, modules, boot code), as the plan uses them; empty when all
    // are there, else what is missing.
    std::string BootFilesProblem() const;
    // Why the disk cannot be written (opened for writing, nothing written);
    // empty when it can.
    std::string WriteProblem() const;
    // Everything a format and its installation need, as asked before the
    // question and again after its answer: the boot files, formatCheck and
    // the disk; empty when all is there.
    std::string FormatProblem() const;
    // Whether the plan keeps partition 1 (FAT) as it is.
    bool KeepsFatPartition() const { return !createFatPartition; }

    // Called once the plan of a format is known, before its question and
    // again after its answer: why the installation that follows cannot
    // succeed; empty when it can. A problem ends the step before anything
    // is written.
    std::function<std::string()> formatCheck;
    bool ApplyPartitionsChanges();
    bool ClearConfigurationLines();
    bool BackupDosBootLoader();
    bool InstallBootloader();

    // Whether the partitions the plan creates are ones the analysis accepts
    // afterwards; checked before anything is written.
    bool PlannedLayoutAcceptable() const;
    // The same for a full format of an empty disk of `length` sectors.
    static bool FreshLayoutAcceptable(int64_t length, int64_t sectorSize);

    void SetDisk(DiskPtr disk) { disk_ = std::move(disk); }
    // The package the format's question says is installed after it
    // ("Tavrolix 15.02.01 (Linux)"); empty: none named.
    void SetPackageLabel(std::string label) { packageLabel_ = std::move(label); }
    void SetFormatRequested(bool on) { formatRequested = on; }
    // Whether the last run wrote to the disk (its format began).
    bool DiskWritten() const { return diskWritten_; }

    // The partition plan.
    bool formatRequested = false;
    bool createPartitionTable = false;
    bool createFatPartition = false;
    bool setFatBootable = false;
    bool createLinuxPartition = false;
    bool createSwapPartition = false;
    bool deletePartition1 = false;
    bool deletePartition2 = false;
    bool deletePartition3 = false;
    bool deletePartition4 = false;
    bool clearConfigurationLines = false;
    int64_t keptLength1 = -1;
    int64_t keptLength2 = -1;
    int64_t keptLength3 = -1;

private:
    // Plan extension of a full format (no drawing).
    void ExtendPlanToFullFormat();
    bool IsOlderGeneration();
    bool ShowFailure(const char* reason = nullptr);
    // Says why the format is not done and that the disk was not touched.
    bool Refuse(const std::string& reason);
    bool ApplyAsRoot();

    InstallerLib::BoardIdentityReader& identity_;
    DiskPtr disk_;
    std::string packageLabel_;
    int primaryCount_ = 0;
    bool diskWritten_ = false;
};

} // namespace Qrv::Tavrolix::InstallerWizard
