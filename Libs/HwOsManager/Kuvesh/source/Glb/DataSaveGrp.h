#pragma once
// Data save groups: the base class of every object whose tables survive a
// restart, and the static machinery that saves them all. Every 1,000 fields
// each registered instance with changed data writes it into one shared keyed
// buffer, every instance is notified, the microcode saves its tables, and the
// board then fetches the buffer (file 27) and an optional external data file
// (file 28) from this PC through the file exchange; the board's close of file
// 28 completes the save. At start the buffer is read back from the board.
//
// Threads: BgTask, LoadTable and ShutDown run in the application's thread,
// ProcessRTSendCmd in the real-time thread, IpServerListener in the file
// exchange's listener thread. Words more than one thread touches are relaxed
// atomics; each has one writer per state.
#include "DataHandler.h"

#include <Core/System/Os/Processes/SharedMemory.h>
#include <Debug.h>
#include <QRV/Communication/FileXfer.h>

#include <atomic>
#include <cstdint>
#include <cstdio>
#include <string>

class cBrzSave;

// Save-cycle states.
enum DSG_STATE : std::uint32_t {
    DSG_STS_WAIT_LOAD = 0,
    DSG_STS_LOAD = 1,
    DSG_STS_WAIT_SAVE = 2,
    DSG_STS_GATHERING = 3,
    DSG_STS_NOTIFYING = 4,
    DSG_STS_SAVING_TABLES = 5,
    DSG_STS_WAITING_4_END_OF_SAVE_TABLES = 6,
    DSG_STS_SAVE_COMPLETE = 7,
    DSG_STS_SHUT_DOWN = 8,
};

enum DSG_EXTERNAL_FILE_SAVE_STATUS : std::uint32_t {
    DSG_EXTERNAL_FILE_SAVE_STATUS_IDLE = 0,
    DSG_EXTERNAL_FILE_SAVE_STATUS_WAITING4BACKUP = 1,
    DSG_EXTERNAL_FILE_SAVE_STATUS_BACKUP_IN_PROGRESS = 2,
    DSG_EXTERNAL_FILE_SAVE_STATUS_BACKUP_DONE = 3,
};

// Times and endpoints of the machinery; tests override them.
struct DataSaveGrpSettings {
    // The board's file server (resolved through the board network when used).
    std::string serverAddress = QRV::Communication::FileXfer::Constant::UCodeServerAddress;
    unsigned loadAttempts = 3;
    unsigned loadRetryPauseMs = 200;
    unsigned saveIntervalFields = 1000;
    unsigned loadWatchdogSeconds = 60;
    unsigned saveWatchdogSeconds = 180;
    unsigned shutdownLimitMs = 180000;
};

class CDataSaveGrp : public virtual CDebug {
public:
    static constexpr unsigned MaxInstances = 1000;
    static constexpr unsigned DataFileId = 27;      // "dtsvgrp.bin"
    static constexpr unsigned ExternalFileId = 28;  // "extdata.bin"
    static constexpr unsigned DataBufferSize = 0x500000;
    static constexpr unsigned WindowSize = 0x200000;
    static constexpr unsigned SnmpSize = 65814;
    static constexpr std::uint16_t LogChannel = 270;

    explicit CDataSaveGrp(bool registerInstance = true);
    ~CDataSaveGrp() override;
    CDataSaveGrp(const CDataSaveGrp&) = delete;
    CDataSaveGrp& operator=(const CDataSaveGrp&) = delete;

    void v_debugScreen(bool) override {}
    void v_key(unsigned short) override {}
    // Writes the instance's data into the buffer (CreateKey, WriteData, ...).
    virtual void v_save() {}
    // A save cycle was run.
    virtual void v_SaveTableCompleted() {}

    // 0 on success, 1 when loading failed (no save is ever run afterwards).
    static int LoadTable(bool load);
    static void BgTask();
    static int ProcessRTSendCmd();
    static void ProcessClocked() {}
    static int GetStatus() { return static_cast<int>(S_mState_E.load(std::memory_order_relaxed)); }
    static void ShutDown();

    // The keyed buffer.
    static unsigned CreateKey(unsigned key, unsigned length);
    static unsigned AddDataToKey(unsigned key, unsigned length);
    static int OpenKey(unsigned key);
    static unsigned SaveData(unsigned key, const unsigned char* data, unsigned length, bool replace);
    static int WriteData(const unsigned char* data, unsigned length);
    static int ReadData(unsigned char* data, unsigned length);
    static int RetrieveData(unsigned key, unsigned char* data, unsigned length);
    static int GetDataInfo(unsigned key, unsigned& offset, unsigned& length);
    static unsigned char* Buffer();
    static unsigned BufferSize();
    static void SetCurrentPosition(unsigned position);
    static unsigned CurrentPosition();

    // The external data file on this PC (empty: none).
    static void SetExternalDataFileName(const std::string& name);
    static void SetExternalDataFileName(const char* name);
    // Reading the external data file back from the board.
    static bool OpenExternalFile();
    static unsigned GetExternalFileSize();
    static unsigned ReadExternalFile(unsigned char* data, unsigned size);
    static void CloseExternalFile();

    // The file exchange's handler of files 27 and 28.
    static unsigned IpServerListener(QRV::Communication::FileXfer::FileInfo& info);

    // The "DataSaveGrp" page (1, 15, 7).
    static void DebugScreen(bool firstTime);
    static void Key(unsigned short key);

    static void SetSettings(const DataSaveGrpSettings& settings);
    static const DataSaveGrpSettings& Settings();
    // Bytes of the mapped "snmp" memory (0 when not mapped).
    static unsigned SnmpMappedSize();
    // Names of a state and of an external file status ("" for an unknown value).
    static const char* StateName(std::uint32_t state);
    static const char* ExternalStatusName(std::uint32_t status);

    std::uint32_t m_InstanceNumber_U32 = 0;
    // Set by the subclass (from any thread) when its data must be saved.
    std::atomic<bool> m_ChangedData_B{false};

    static CDataSaveGrp* S_mpTabInst_O[MaxInstances];
    static std::uint32_t S_mNbInstance_U32;
    static std::atomic<std::uint32_t> S_mState_E;
    static std::atomic<std::uint32_t> S_mTimer_U32;
    static std::uint32_t S_mIdOfInstanceToSave_U32;
    static std::atomic<std::uint8_t> S_mShutdownAsked_U8;
    static std::uint8_t S_mShutdownRunning_U8;
    static bool S_mCommunicationProblem_B;
    static std::int16_t S_mError_S16;
    static std::atomic<std::uint32_t> S_mNbSaves_U32;
    static std::atomic<std::uint64_t> S_mTimerBackupStarted_U64;
    static std::atomic<std::uint64_t> S_mMaxDuration_U64;
    static std::atomic<std::uint64_t> S_mTimerLastSuccessfulBackup_U64;
    static std::atomic<std::uint64_t> S_mTimerWatchDog_U64;
    static std::atomic<std::uint32_t> S_mWatchDogValue_U32;
    static std::atomic<std::uint32_t> S_mDebugSaveStatus_U32;
    static std::atomic<std::uint32_t> S_mDebugCurrentPosInFileToSave_U32;
    static std::atomic<std::uint32_t> S_mDebugCurrentSizeOfFileToSave_U32;
    static std::atomic<std::uint32_t> S_mExternalFileSaveStatus_E;
    static std::string S_mExternalDataFileName;
    static std::FILE* S_mExternalDataFileHandle;
    static std::uint32_t S_mExternalDataBufferSize_U32;
    static unsigned char* S_mpInternalDataBuffer_U8;
    static QRV::Tavrolix::DataBackup::DataHandler* S_mpDataHandler_O;
    static cBrzSave* S_mpBrzSave_O;
    static Jvx::Osa::Processes::SharedMemory S_mSnmp_H;
    static bool S_mFileOpened_B;
    static std::uint32_t S_mReadPosition_U32;

private:
    static void SetState(std::uint32_t state);
    static void CheckWatchDog();
};
