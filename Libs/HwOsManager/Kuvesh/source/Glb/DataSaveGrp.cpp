/*
 * Collects the data of the registered instances in one shared keyed buffer and has the board save
 * it in a repeating cycle. LoadTable fills the buffer at the start, ProcessRTSendCmd counts down
 * to the next save, and each BgTask call runs one step: gather, notify, send the save command,
 * wait. The file exchange then calls IpServerListener to fetch the buffer and an external file,
 * and the close of the external file ends the wait. The first instance creates the shared objects
 * and the last one frees them. State and counters are atomic because several threads use them.
 */
#include "DataSaveGrp.h"

#include <BrzGlb.h>
#include <Conio.h>
#include <Core/System/Os/RootedPath.h>
#include <HwOsBase/GlobalIntLock.h>
#include <MorbHooks.h>
#include <NqzTimer.h>
#include <Screen.h>
#include <SysLogServer.h>

#include <algorithm>
#include <chrono>
#include <cstdarg>
#include <cstring>
#include <mutex>
#include <thread>

using QRV::Communication::FileXfer::FileInfo;
using QRV::Communication::FileXfer::RemoteFileHandler;
using QRV::Tavrolix::DataBackup::DataHandler;
namespace FileXfer = QRV::Communication::FileXfer;

// Slots emptied by destroyed instances stay as gaps until a new instance takes them, so each loop
// over the table checks for null.
CDataSaveGrp* CDataSaveGrp::S_mpTabInst_O[CDataSaveGrp::MaxInstances] = {};
std::uint32_t CDataSaveGrp::S_mNbInstance_U32 = 0;
std::atomic<std::uint32_t> CDataSaveGrp::S_mState_E{DSG_STS_WAIT_LOAD};
std::atomic<std::uint32_t> CDataSaveGrp::S_mTimer_U32{0};
// The slot where the next gathering step starts its search; it lets the work continue over several
// BgTask calls.
std::uint32_t CDataSaveGrp::S_mIdOfInstanceToSave_U32 = 0;
std::atomic<std::uint8_t> CDataSaveGrp::S_mShutdownAsked_U8{0};
std::uint8_t CDataSaveGrp::S_mShutdownRunning_U8 = 0;
// Set when no load attempt got through. BgTask then starts no save cycle, so no save command is
// sent for a buffer that was never loaded.
bool CDataSaveGrp::S_mCommunicationProblem_B = false;
std::int16_t CDataSaveGrp::S_mError_S16 = 0;
std::atomic<std::uint32_t> CDataSaveGrp::S_mNbSaves_U32{0};
std::atomic<std::uint64_t> CDataSaveGrp::S_mTimerBackupStarted_U64{0};
std::atomic<std::uint64_t> CDataSaveGrp::S_mMaxDuration_U64{0};
std::atomic<std::uint64_t> CDataSaveGrp::S_mTimerLastSuccessfulBackup_U64{0};
std::atomic<std::uint64_t> CDataSaveGrp::S_mTimerWatchDog_U64{0};
std::atomic<std::uint32_t> CDataSaveGrp::S_mWatchDogValue_U32{60};
// Tells the debug page what is being transferred: 0 after the save command, 1 for the collected
// data, 2 for the external file, 3 when a file was closed or nothing runs.
std::atomic<std::uint32_t> CDataSaveGrp::S_mDebugSaveStatus_U32{3};
std::atomic<std::uint32_t> CDataSaveGrp::S_mDebugCurrentPosInFileToSave_U32{0};
std::atomic<std::uint32_t> CDataSaveGrp::S_mDebugCurrentSizeOfFileToSave_U32{0};
std::atomic<std::uint32_t> CDataSaveGrp::S_mExternalFileSaveStatus_E{DSG_EXTERNAL_FILE_SAVE_STATUS_IDLE};
std::string CDataSaveGrp::S_mExternalDataFileName;
std::FILE* CDataSaveGrp::S_mExternalDataFileHandle = nullptr;
std::uint32_t CDataSaveGrp::S_mExternalDataBufferSize_U32 = 0;
// The window through which the external file is served; the keyed buffer needs none, as it is
// served in place.
unsigned char* CDataSaveGrp::S_mpInternalDataBuffer_U8 = nullptr;
DataHandler* CDataSaveGrp::S_mpDataHandler_O = nullptr;
cBrzSave* CDataSaveGrp::S_mpBrzSave_O = nullptr;
Jvx::Osa::Processes::SharedMemory CDataSaveGrp::S_mSnmp_H;
// These two belong to the reading side, OpenExternalFile and ReadExternalFile. The handle above
// belongs to the serving side, and the two do not affect each other.
bool CDataSaveGrp::S_mFileOpened_B = false;
std::uint32_t CDataSaveGrp::S_mReadPosition_U32 = 0;

namespace {

DataSaveGrpSettings& SettingsRecord()
{
    // Built on first use, so the record exists even for a caller that runs while other statics are
    // still being set up.
    static DataSaveGrpSettings settings;
    return settings;
}

// The external data file's name and handle: the application's thread sets the
// name, the file exchange's listener opens and serves the file.
std::mutex& ExternalFileLock()
{
    static std::mutex lock;
    return lock;
}

// Keeps the mapped address for the Unmap call in the last destructor; null when the shared memory
// could not be opened.
void* SnmpMapping = nullptr;

// The attribute lets the compiler check the arguments against the format, as it does for printf.
void Log(const char* format, ...) __attribute__((format(printf, 1, 2)));
void Log(const char* format, ...)
{
    va_list args;
    va_start(args, format);
    CSysLogServer::GetInstance().mTavrolixSource.VLogMessage(CDataSaveGrp::LogChannel, 1, 1, 1, 1, format, args);
    va_end(args);
}

unsigned long long Now()
{
    // The value is in timer ticks; it needs TickToTime before it can be compared with seconds or
    // milliseconds.
    return GL_NqzTimer_O.GetCurrentTick();
}

unsigned long long SecondsSince(unsigned long long start)
{
    // The last argument is the number of units per second: 1 gives seconds here, and ShutDown
    // passes 1000 for milliseconds.
    return GL_NqzTimer_O.TickToTime(GL_NqzTimer_O.Elapsed(start, Now()), 1);
}

// Indexed by the state's value, so the order must follow the DSG_STS_ constants.
const char* const StateNames[] = {
    "DSG_STS_WAIT_LOAD",
    "DSG_STS_LOAD",
    "DSG_STS_WAIT_SAVE",
    "DSG_STS_GATHERING",
    "DSG_STS_NOTIFYING",
    "DSG_STS_SAVING_TABLES",
    "DSG_STS_WAITING_4_END_OF_SAVE_TABLES",
    "DSG_STS_SAVE_COMPLETE",
    "DSG_STS_SHUT_DOWN",
};

// Indexed by status value in the same way; a new status needs its name at the matching place.
const char* const ExternalStatusNames[] = {
    "DSG_EXTERNAL_FILE_SAVE_STATUS_IDLE",
    "DSG_EXTERNAL_FILE_SAVE_STATUS_WAITING4BACKUP",
    "DSG_EXTERNAL_FILE_SAVE_STATUS_BACKUP_IN_PROGRESS",
    "DSG_EXTERNAL_FILE_SAVE_STATUS_BACKUP_DONE",
};

std::string ServerAddress()
{
    return SettingsRecord().serverAddress;
}

} // namespace

// ---- instances -------------------------------------------------------------

CDataSaveGrp::CDataSaveGrp(bool registerInstance)
{
    // The number is the count of instances alive before this one. It is not the slot in the table,
    // which is chosen further down.
    m_InstanceNumber_U32 = S_mNbInstance_U32++;
    if (m_InstanceNumber_U32 == 0) {
        // The machinery starts afresh with its first instance.
        S_mState_E = DSG_STS_WAIT_LOAD;
        // A zero timer means that the first save cycle starts at the first BgTask call after
        // loading, without waiting for an interval.
        S_mTimer_U32 = 0;
        S_mIdOfInstanceToSave_U32 = 0;
        S_mShutdownAsked_U8 = 0;
        S_mShutdownRunning_U8 = 0;
        S_mCommunicationProblem_B = false;
        S_mError_S16 = 0;
        S_mNbSaves_U32 = 0;
        S_mTimerBackupStarted_U64 = 0;
        S_mMaxDuration_U64 = 0;
        S_mTimerWatchDog_U64 = 0;
        S_mWatchDogValue_U32 = Settings().loadWatchdogSeconds;
        S_mDebugSaveStatus_U32 = 3;
        S_mDebugCurrentPosInFileToSave_U32 = 0;
        S_mDebugCurrentSizeOfFileToSave_U32 = 0;
        S_mExternalFileSaveStatus_E = DSG_EXTERNAL_FILE_SAVE_STATUS_IDLE;
        S_mFileOpened_B = false;
        S_mReadPosition_U32 = 0;
        // The parentheses fill the window with zeros.
        S_mpInternalDataBuffer_U8 = new unsigned char[WindowSize]();
        S_mpDataHandler_O = new DataHandler(DataBufferSize);
        // Published only once what it serves exists: the file exchange may
        // call it on its own thread at once.
        RemoteFileHandler& files = RemoteFileHandler::Instance();
        files.RegisterHandler(ExternalFileId, &CDataSaveGrp::IpServerListener);
        files.RegisterHandler(DataFileId, &CDataSaveGrp::IpServerListener);
        std::fill(std::begin(S_mpTabInst_O), std::end(S_mpTabInst_O), nullptr);
        // Without the shared memory the machinery still starts, but GL_pSnmpVarLayout_X is null,
        // so its readers must check it.
        if (S_mSnmp_H.Open("snmp", SnmpSize)) {
            SnmpMapping = S_mSnmp_H.Map();
            GL_pSnmpVarLayout_X = static_cast<const std::uint8_t*>(SnmpMapping);
        } else {
            SnmpMapping = nullptr;
            GL_pSnmpVarLayout_X = nullptr;
        }
        S_mpBrzSave_O = new cBrzSave();
    }
    if (registerInstance) {
        // The instance takes the first free slot. When all are taken it stays out of the table,
        // and BgTask then neither saves nor notifies it.
        for (CDataSaveGrp*& slot : S_mpTabInst_O) {
            if (slot == nullptr) {
                slot = this;
                break;
            }
        }
    }
    m_ChangedData_B = false;
    // Counts as a successful backup so that the debug page has a starting point before the first
    // save.
    S_mTimerLastSuccessfulBackup_U64 = Now();
    NewAddDebugScreen(1, 15, 7, "DataSaveGrp");
}

CDataSaveGrp::~CDataSaveGrp()
{
    // Leaving the table comes first, so that BgTask finds no pointer to a destroyed instance.
    for (CDataSaveGrp*& slot : S_mpTabInst_O) {
        if (slot == this)
            slot = nullptr;
    }
    // Only the last instance frees the shared objects; the others just leave the table.
    if (S_mNbInstance_U32 > 0 && --S_mNbInstance_U32 == 0) {
        // The exchange must not serve from the buffers being freed.
        RemoteFileHandler& files = RemoteFileHandler::Instance();
        files.RegisterHandler(ExternalFileId, nullptr);
        files.RegisterHandler(DataFileId, nullptr);
        {
            // The listener uses this handle under the same lock.
            std::lock_guard guard(ExternalFileLock());
            if (S_mExternalDataFileHandle != nullptr) {
                std::fclose(S_mExternalDataFileHandle);
                S_mExternalDataFileHandle = nullptr;
            }
        }
        delete[] S_mpInternalDataBuffer_U8;
        S_mpInternalDataBuffer_U8 = nullptr;
        delete S_mpDataHandler_O;
        S_mpDataHandler_O = nullptr;
        // Cleared before the unmapping, so that a reader who checks the pointer does not reach
        // memory that is gone.
        GL_pSnmpVarLayout_X = nullptr;
        if (SnmpMapping != nullptr)
            S_mSnmp_H.Unmap(SnmpMapping);
        SnmpMapping = nullptr;
        S_mSnmp_H.Close();
        delete S_mpBrzSave_O;
        S_mpBrzSave_O = nullptr;
    }
}

// ---- settings and names ----------------------------------------------------

void CDataSaveGrp::SetSettings(const DataSaveGrpSettings& settings)
{
    // Settings are read where they are used, so a new save interval or watchdog time counts from
    // the next cycle that reads it.
    SettingsRecord() = settings;
}

const DataSaveGrpSettings& CDataSaveGrp::Settings()
{
    return SettingsRecord();
}

unsigned CDataSaveGrp::SnmpMappedSize()
{
    // The size is 0 when nothing is mapped, so a caller can use it as the limit for reading.
    return SnmpMapping != nullptr ? SnmpSize : 0;
}

const char* CDataSaveGrp::StateName(std::uint32_t state)
{
    // An unknown value gives an empty string and not null, so the result can be printed directly.
    return state < std::size(StateNames) ? StateNames[state] : "";
}

const char* CDataSaveGrp::ExternalStatusName(std::uint32_t status)
{
    return status < std::size(ExternalStatusNames) ? ExternalStatusNames[status] : "";
}

void CDataSaveGrp::SetState(std::uint32_t state)
{
    // Relaxed order makes the change of state itself atomic but gives no order to other data
    // written around it.
    S_mState_E.store(state, std::memory_order_relaxed);
}

// ---- loading ---------------------------------------------------------------

int CDataSaveGrp::LoadTable(bool load)
{
    // Returns 0 once the buffer can be used and 1 when there is none or no attempt got through.
    // Without a buffer the state is left as it was.
    DataHandler* data = S_mpDataHandler_O;
    if (data == nullptr)
        return 1;
    S_mWatchDogValue_U32 = Settings().loadWatchdogSeconds;
    // Skipping the load still opens the save cycle, which then starts from an empty buffer.
    if (!load) {
        data->Init();
        Log("Load data not required");
        SetState(DSG_STS_WAIT_SAVE);
        return 0;
    }
    clrscr();
    cprintf("Loading user data from KJX...\r\n");
    cprintf("   Opening file...");
    RemoteFileHandler& files = RemoteFileHandler::Instance();
    const std::string address = ServerAddress();
    // A setting of 0 still gives one attempt.
    const unsigned attempts = std::max(1u, Settings().loadAttempts);
    unsigned lastError = 0;
    bool loaded = false;
    for (unsigned attempt = 0; attempt < attempts && !loaded; ++attempt) {
        // The pause lies between attempts only: three attempts wait twice at most.
        if (attempt != 0)
            std::this_thread::sleep_for(std::chrono::milliseconds(Settings().loadRetryPauseMs));
        if (files.Open(address, DataFileId, FileXfer::ReadAccess, FileXfer::Synchronous, 0) != FileXfer::Success) {
            lastError = files.LastError();
            Log("Open failed (0x%X)", lastError);
            cprintf("Failed (0x%X)\r\n", lastError);
            S_mError_S16 = -1;
            continue;
        }
        const unsigned remoteSize = files.GetFileSize();
        Log("Open success %d bytes", static_cast<int>(remoteSize));
        cprintf("Successful (%d bytes)\r\n   Reading file...", static_cast<int>(remoteSize));
        // The read asks for the whole buffer whatever size the remote file has; a difference in
        // size is judged below, once the bytes are in.
        if (files.Read(data->Buffer(), data->BufferSize(), 0) != FileXfer::Success) {
            lastError = files.LastError();
            Log("Read failed (0x%X)", lastError);
            // A read that stopped half-way leaves nothing usable behind.
            data->Init();
            S_mError_S16 = -1;
            // The file is closed before the retry, as the next attempt opens it again.
            files.Close();
            continue;
        }
        cprintf("Successful\r\n");
        // The contents come from outside, so they are checked before any key is looked up: a wrong
        // offset or a lost end mark would mislead every later search.
        const char* fault = data->CheckLoaded();
        if (fault == nullptr && remoteSize != data->BufferSize())
            fault = "Size differs from the buffer";
        if (fault == nullptr) {
            cprintf("   Magic Number %X Nb elems %ld Size %ld Free %ld\r\n", data->Signature(),
                    static_cast<long>(data->NbElements()), static_cast<long>(data->DataSize()),
                    static_cast<long>(data->FreeSpace()));
            Log("   Magic Number %X Nb elems %ld Size %ld Free %ld\r\n", data->Signature(),
                static_cast<long>(data->NbElements()), static_cast<long>(data->DataSize()),
                static_cast<long>(data->FreeSpace()));
        } else {
            if (data->Signature() != DataHandler::SignatureValue)
                Log("Signature not found");
            else
                Log("Invalid data found (%s): starting empty", fault);
            // Bad contents are not retried. The load counts as done with an empty buffer and
            // saving goes on, whereas a failed open or read on every attempt stops the save cycle.
            data->Init();
            cprintf("No valid data found\r\n");
        }
        files.Close();
        SetState(DSG_STS_LOAD);
        S_mError_S16 = 0;
        loaded = true;
    }
    if (loaded) {
        cprintf("   Loading user data successful\r\n");
        SetState(DSG_STS_WAIT_SAVE);
        return 0;
    }
    cprintf("Failed (0x%X)\r\n", lastError);
    cprintf("\r\nError while loading data from KJX\r\n");
    cprintf("\r\n --- Press any key to continue --- \r\n");
    // The call does not return until a key is pressed, so the operator sees the error before the
    // start goes on.
    CScreen::getInstance().getch();
    S_mCommunicationProblem_B = true;
    SetState(DSG_STS_WAIT_SAVE);
    return 1;
}

// ---- the save cycle --------------------------------------------------------

int CDataSaveGrp::ProcessRTSendCmd()
{
    // The timer counts only while waiting for the next save; during a cycle it keeps the interval
    // BgTask has loaded.
    if (S_mState_E.load(std::memory_order_relaxed) == DSG_STS_WAIT_SAVE) {
        std::uint32_t timer = S_mTimer_U32.load(std::memory_order_relaxed);
        // BgTask may store a new interval between the load and the decrement. The exchange then
        // fails, reloads `timer` and tries again, so the new value is not lost and the count
        // cannot fall below zero and wrap. Each call takes off one at most.
        while (timer != 0 && !S_mTimer_U32.compare_exchange_weak(timer, timer - 1, std::memory_order_relaxed)) {
        }
    }
    return 0;
}

void CDataSaveGrp::BgTask()
{
    // The state is read once, so each call does one step and a new state is acted on in the next
    // call.
    const std::uint32_t state = S_mState_E.load(std::memory_order_relaxed);
    const bool shutdown = S_mShutdownAsked_U8.load(std::memory_order_relaxed) != 0;
    const unsigned long long started = S_mTimerBackupStarted_U64.load(std::memory_order_relaxed);
    // A cycle's running time is measured at each call, so the maximum also grows during a save
    // that never completes.
    if (state != DSG_STS_WAIT_SAVE && started != 0) {
        const unsigned long long duration = GL_NqzTimer_O.Elapsed(started, Now());
        if (duration > S_mMaxDuration_U64.load(std::memory_order_relaxed))
            S_mMaxDuration_U64.store(duration, std::memory_order_relaxed);
    }
    switch (state) {
    case DSG_STS_WAIT_SAVE:
        if (S_mCommunicationProblem_B) {
            // After a failed load a shutdown has nothing to gather and ends at once; otherwise the
            // timer is set again and no save starts.
            if (shutdown)
                SetState(DSG_STS_SHUT_DOWN);
            else
                S_mTimer_U32 = Settings().saveIntervalFields;
            break;
        }
        // A shutdown does not wait for the timer to run out.
        if (S_mTimer_U32.load(std::memory_order_relaxed) != 0 && !shutdown)
            break;
        if (shutdown) {
            Log("Start Shutdown");
            S_mShutdownRunning_U8 = 1;
        } else {
            Log("Start Save");
            S_mShutdownRunning_U8 = 0;
        }
        // Loaded at the start of the cycle but counted down only after it, so the interval runs
        // from the end of one save to the start of the next.
        S_mTimer_U32 = Settings().saveIntervalFields;
        S_mIdOfInstanceToSave_U32 = 0;
        SetState(DSG_STS_GATHERING);
        S_mTimerBackupStarted_U64 = Now();
        break;
    case DSG_STS_GATHERING:
        for (std::uint32_t slot = S_mIdOfInstanceToSave_U32; slot < MaxInstances; ++slot) {
            CDataSaveGrp* instance = S_mpTabInst_O[slot];
            // The mark is cleared before v_save runs. A change made during v_save sets it again
            // and is picked up in the next cycle; clearing it afterwards would lose that change.
            if (instance != nullptr && instance->m_ChangedData_B.exchange(false, std::memory_order_relaxed)) {
                instance->v_save();
                // The search resumes after this slot at the next call. One v_save per call spreads
                // the gathering over several background passes.
                S_mIdOfInstanceToSave_U32 = slot + 1;
                return;
            }
        }
        S_mIdOfInstanceToSave_U32 = MaxInstances;
        // A shutdown leaves the cycle here: the data has been gathered into the buffer, and the
        // notifying and saving steps are passed over.
        SetState(shutdown ? DSG_STS_SHUT_DOWN : DSG_STS_NOTIFYING);
        break;
    case DSG_STS_NOTIFYING:
        // Counted before the save command goes out, so a cycle that the watchdog ends is counted
        // too.
        ++S_mNbSaves_U32;
        Log("Notifying");
        // Every registered instance is told, also those that had nothing to save.
        for (CDataSaveGrp* instance : S_mpTabInst_O) {
            if (instance != nullptr)
                instance->v_SaveTableCompleted();
        }
        SetState(shutdown ? DSG_STS_SHUT_DOWN : DSG_STS_SAVING_TABLES);
        break;
    case DSG_STS_SAVING_TABLES:
        Log("Save Tables");
        S_mDebugSaveStatus_U32 = 0;
        // The loading limit gives way to the saving one. Limit and start time must be set before
        // the waiting state, or CheckWatchDog could measure from an earlier cycle.
        S_mWatchDogValue_U32 = Settings().saveWatchdogSeconds;
        S_mTimerWatchDog_U64 = Now();
        // Waiting before the command goes out: the board may fetch and close
        // the files before SaveTbl returns.
        SetState(DSG_STS_WAITING_4_END_OF_SAVE_TABLES);
        if (S_mpBrzSave_O != nullptr) {
            // The mailbox takes no lock of its own; the real-time command work
            // sends under this one.
            ZoltDisableInterrupt(__FILE__, __LINE__);
            S_mpBrzSave_O->SaveTbl();
            ZoltEnableInterrupt(__FILE__, __LINE__);
        }
        break;
    case DSG_STS_WAITING_4_END_OF_SAVE_TABLES:
        // Two things end this wait: the listener, when the external file is closed, or the
        // watchdog.
        CheckWatchDog();
        break;
    case DSG_STS_SAVE_COMPLETE:
        Log("Save Complete (%d)", static_cast<int>(S_mNbSaves_U32.load()));
        // Reached only through the listener's change of state, so a cycle ended by the watchdog
        // reports no finished backup and does not move the time of the last one.
        S_mExternalFileSaveStatus_E = DSG_EXTERNAL_FILE_SAVE_STATUS_BACKUP_DONE;
        SetState(DSG_STS_WAIT_SAVE);
        S_mTimerLastSuccessfulBackup_U64 = Now();
        break;
    case DSG_STS_SHUT_DOWN:
        // No step leads out of this state; ShutDown watches for it and returns.
        Log("Shutdown Complete (%d)", static_cast<int>(S_mNbSaves_U32.load()));
        break;
    default:
        break;
    }
}

void CDataSaveGrp::CheckWatchDog()
{
    const unsigned seconds = S_mWatchDogValue_U32.load(std::memory_order_relaxed);
    if (GL_NqzTimer_O.IsTimeElapsed(S_mTimerWatchDog_U64.load(std::memory_order_relaxed),
                                    GL_NqzTimer_O.TimeToTick(seconds, 1))) {
        // The gathered records stay in the buffer, and the whole buffer is served each time, so
        // the next cycle offers them again even though the instances' marks are already cleared.
        Log("Watchdog triggered (%d sec)\r\n", static_cast<int>(seconds));
        // Only the listener moves 6 to 7: a close arriving now is not lost.
        std::uint32_t expected = DSG_STS_WAITING_4_END_OF_SAVE_TABLES;
        S_mState_E.compare_exchange_strong(expected, DSG_STS_WAIT_SAVE, std::memory_order_relaxed);
    }
}

void CDataSaveGrp::ShutDown()
{
    cprintf("\r\nDataSaveGrp shutdown...       \r\n");
    // BgTask reads this flag at every call, so a cycle already under way is also turned towards
    // the shutdown at its next branch.
    S_mShutdownAsked_U8 = 1;
    const unsigned long long start = Now();
    const unsigned limit = Settings().shutdownLimitMs;
    for (;;) {
        const unsigned long long elapsed = GL_NqzTimer_O.TickToTime(GL_NqzTimer_O.Elapsed(start, Now()), 1000);
        // The subtraction is unsigned; without the test a late pass would show a huge time left.
        const unsigned long long left = elapsed < limit ? limit - elapsed : 0;
        // 65,432 ms left is shown as 1:05:432, that is 1 minute, 5 seconds and 432 milliseconds.
        const int minutes = static_cast<int>(left / 60000);
        const long seconds = static_cast<long>(left / 1000 % 60);
        const long millis = static_cast<long>(left % 1000);
        // Read before BgTask runs, so the line on the console names the step that is about to be
        // done.
        const std::uint32_t state = S_mState_E.load(std::memory_order_relaxed);
        switch (state) {
        case DSG_STS_GATHERING:
            cprintf("\rSaving - Gathering data of instance %4ld      %d:%2.2ld:%3.3ld",
                    static_cast<long>(S_mIdOfInstanceToSave_U32), minutes, seconds, millis);
            break;
        case DSG_STS_NOTIFYING:
            cprintf("\rSaving - Notifying all instances              %d:%2.2ld:%3.3ld", minutes, seconds, millis);
            break;
        case DSG_STS_SAVING_TABLES:
            cprintf("\rSaving - Saving tables                        %d:%2.2ld:%3.3ld", minutes, seconds, millis);
            break;
        case DSG_STS_WAITING_4_END_OF_SAVE_TABLES:
            cprintf("\rSaving - Waiting for save tables result       %d:%2.2ld:%3.3ld", minutes, seconds, millis);
            break;
        case DSG_STS_SAVE_COMPLETE:
            cprintf("\rSaving - Complete                                     ");
            break;
        default:
            break;
        }
        // The loop drives the state machine itself and does not depend on another caller of
        // BgTask.
        BgTask();
        // Tested after BgTask, so one step runs even with a limit of 0. The failure then waits for
        // a key, so the call can last longer than the limit.
        if (elapsed >= limit) {
            const unsigned now = S_mState_E.load(std::memory_order_relaxed);
            cprintf("\r\nDataSaveGrp shutdown failed (state = 0x%x)!!", now);
            cprintf("\r\n --- Press any key to continue --- \r\n");
            CScreen::getInstance().getch();
            Log("Shutdown failed (state = 0x%x)!!", now);
            return;
        }
        if (S_mState_E.load(std::memory_order_relaxed) == DSG_STS_SHUT_DOWN) {
            cprintf("\rSaving - Complete                                     ");
            cprintf("\r\nDataSaveGrp shutdown done");
            Log("Shutdown done");
            return;
        }
        // Waiting for the board: no need to spin the console at full speed.
        if (state == DSG_STS_WAITING_4_END_OF_SAVE_TABLES)
            std::this_thread::sleep_for(std::chrono::milliseconds(1));
    }
}

// ---- the keyed buffer --------------------------------------------------------

unsigned CDataSaveGrp::CreateKey(unsigned key, unsigned length)
{
    // Reserves the record without data; WriteData then fills it from its start. A record that
    // already has this length keeps its old bytes until they are overwritten.
    return S_mpDataHandler_O ? S_mpDataHandler_O->AddData(key, nullptr, length, true) : DataHandler::Failure;
}

unsigned CDataSaveGrp::AddDataToKey(unsigned key, unsigned length)
{
    // Makes the record longer, or creates it, and leaves the write cursor on the added part.
    return S_mpDataHandler_O ? S_mpDataHandler_O->AddData(key, nullptr, length, false) : DataHandler::Failure;
}

int CDataSaveGrp::OpenKey(unsigned key)
{
    // Offset and length are dropped; what counts is that the read position moves to the record,
    // ready for ReadData.
    unsigned offset = 0, length = 0;
    return S_mpDataHandler_O ? S_mpDataHandler_O->GetDataInfo(key, offset, length) : 0;
}

unsigned CDataSaveGrp::SaveData(unsigned key, const unsigned char* data, unsigned length, bool replace)
{
    // Copies everything at once and leaves the cursor full, so a WriteData after it adds nothing.
    return S_mpDataHandler_O ? S_mpDataHandler_O->AddData(key, data, length, replace) : DataHandler::Failure;
}

int CDataSaveGrp::WriteData(const unsigned char* data, unsigned length)
{
    // Continues at the one write cursor that all instances share, so the pieces of a record must
    // be written before anyone calls CreateKey, AddDataToKey or SaveData again.
    return S_mpDataHandler_O ? S_mpDataHandler_O->WriteData(data, length) : 0;
}

int CDataSaveGrp::ReadData(unsigned char* data, unsigned length)
{
    // Reads on from the shared read position and does not stop at the record's end, so the caller
    // must keep to the length from GetDataInfo.
    return S_mpDataHandler_O ? S_mpDataHandler_O->ReadData(data, length) : 0;
}

int CDataSaveGrp::RetrieveData(unsigned key, unsigned char* data, unsigned length)
{
    // Works by key alone and leaves the shared read position where it is.
    return S_mpDataHandler_O ? S_mpDataHandler_O->GetData(key, data, length) : 0;
}

int CDataSaveGrp::GetDataInfo(unsigned key, unsigned& offset, unsigned& length)
{
    if (S_mpDataHandler_O == nullptr) {
        // Without a buffer the answer is the same as for an absent key, so callers need one check
        // only.
        offset = DataHandler::Failure;
        length = 0;
        return 0;
    }
    return S_mpDataHandler_O->GetDataInfo(key, offset, length);
}

unsigned char* CDataSaveGrp::Buffer()
{
    // The buffer is not reallocated, so the pointer holds until the last instance is destroyed.
    return S_mpDataHandler_O ? S_mpDataHandler_O->Buffer() : nullptr;
}

unsigned CDataSaveGrp::BufferSize()
{
    return S_mpDataHandler_O ? S_mpDataHandler_O->BufferSize() : 0;
}

void CDataSaveGrp::SetCurrentPosition(unsigned position)
{
    // The position is not checked here; beyond the buffer's end ReadData copies nothing.
    if (S_mpDataHandler_O)
        S_mpDataHandler_O->SetCurrentPosition(position);
}

unsigned CDataSaveGrp::CurrentPosition()
{
    return S_mpDataHandler_O ? S_mpDataHandler_O->CurrentPosition() : 0;
}

// ---- the external data file ------------------------------------------------

void CDataSaveGrp::SetExternalDataFileName(const std::string& name)
{
    std::lock_guard guard(ExternalFileLock());
    // The name is used at the listener's next open; a file already being served stays the same.
    S_mExternalDataFileName = name;
}

void CDataSaveGrp::SetExternalDataFileName(const char* name)
{
    // Null is turned into an empty name, since a std::string must not be built from a null
    // pointer.
    SetExternalDataFileName(std::string(name != nullptr ? name : ""));
}

bool CDataSaveGrp::OpenExternalFile()
{
    RemoteFileHandler& files = RemoteFileHandler::Instance();
    // Opening again closes the earlier transfer first, so reading starts from position 0.
    if (S_mFileOpened_B)
        CloseExternalFile();
    if (files.Open(ServerAddress(), ExternalFileId, FileXfer::ReadAccess, FileXfer::Synchronous, 0) !=
        FileXfer::Success) {
        Log("Could not open external data files (0x%X)", static_cast<unsigned>(files.LastError()));
        return false;
    }
    Log("Open external data success %d bytes", static_cast<int>(files.GetFileSize()));
    S_mFileOpened_B = true;
    S_mReadPosition_U32 = 0;
    return true;
}

unsigned CDataSaveGrp::GetExternalFileSize()
{
    return S_mFileOpened_B ? RemoteFileHandler::Instance().GetFileSize() : 0;
}

unsigned CDataSaveGrp::ReadExternalFile(unsigned char* data, unsigned size)
{
    RemoteFileHandler& files = RemoteFileHandler::Instance();
    const unsigned remote = GetExternalFileSize();
    // Returns 0 at the end of the file as well as after an error or without an open file, so a
    // caller's loop simply stops at 0.
    if (!S_mFileOpened_B || data == nullptr || size == 0 || S_mReadPosition_U32 >= remote)
        return 0;
    // The request is cut to what is left: with 1000 bytes in all and 900 already read, asking for
    // 200 reads 100.
    const unsigned wanted = std::min(size, remote - S_mReadPosition_U32);
    if (files.Read(data, wanted, 0) != FileXfer::Success) {
        Log("Could not read remote UCODE_EXTERNAL_DATA at 0x%X/0x%X (0x%X)\r\n", S_mReadPosition_U32, remote,
            static_cast<unsigned>(files.LastError()));
        return 0;
    }
    // The reported count is limited to what was asked, so the position cannot pass the file's
    // size.
    const unsigned got = std::min(files.GetLastNumberOfBytesRead(), wanted);
    S_mReadPosition_U32 += got;
    return got;
}

void CDataSaveGrp::CloseExternalFile()
{
    // The exchange is closed only if this side has opened it, so a second call changes nothing.
    if (S_mFileOpened_B)
        RemoteFileHandler::Instance().Close();
    S_mFileOpened_B = false;
    S_mReadPosition_U32 = 0;
}

// ---- the file exchange's side ----------------------------------------------

unsigned CDataSaveGrp::IpServerListener(FileInfo& info)
{
    // Called by the file exchange for each operation on the two registered files; any id other
    // than the external file's is treated as the keyed buffer. A return of 0 accepts the
    // operation.
    switch (info.operation) {
    case FileXfer::OpOpenRead:
        if (info.fileId == ExternalFileId) {
            std::lock_guard guard(ExternalFileLock());
            // A handle left from a transfer that was never closed is released before the new open
            // replaces it.
            if (S_mExternalDataFileHandle != nullptr) {
                std::fclose(S_mExternalDataFileHandle);
                S_mExternalDataFileHandle = nullptr;
            }
            std::uint32_t size = 0;
            // Without a name the open is still accepted, with size 0. The board can then open and
            // close the file as usual, and that close is what completes the save.
            if (!S_mExternalDataFileName.empty()) {
                const std::string path = Jvx::Os::RootedPath(S_mExternalDataFileName.c_str());
                // The `e` in the mode closes the handle in programs started from this process, so
                // they do not inherit it.
                S_mExternalDataFileHandle = std::fopen(path.c_str(), "rbe");
                // Stays -1 when the file cannot be opened or measured, which leads to the failure
                // branch below.
                long length = -1;
                if (S_mExternalDataFileHandle != nullptr && std::fseek(S_mExternalDataFileHandle, 0, SEEK_END) == 0) {
                    length = std::ftell(S_mExternalDataFileHandle);
                    std::rewind(S_mExternalDataFileHandle);
                }
                // The exchange carries the size in 32 bits, so a longer file is handled like one
                // that cannot be opened.
                if (S_mExternalDataFileHandle != nullptr && length >= 0 && length <= 0xFFFFFFFFL) {
                    size = static_cast<std::uint32_t>(length);
                    Log("Opening external data file %s (%d bytes)", S_mExternalDataFileName.c_str(),
                        static_cast<int>(size));
                } else {
                    if (S_mExternalDataFileHandle != nullptr)
                        std::fclose(S_mExternalDataFileHandle);
                    // A failed open also ends with size 0 and is not refused, so the save can
                    // still complete.
                    S_mExternalDataFileHandle = nullptr;
                    Log("Could not open external data file %s\r\n", S_mExternalDataFileName.c_str());
                }
            }
            S_mExternalDataBufferSize_U32 = size;
            info.fileSize = size;
            info.data = S_mpInternalDataBuffer_U8;
            S_mExternalFileSaveStatus_E = DSG_EXTERNAL_FILE_SAVE_STATUS_BACKUP_IN_PROGRESS;
            S_mDebugSaveStatus_U32 = 2;
        } else {
            if (S_mpDataHandler_O == nullptr)
                return FileXfer::OpenRefused;
            // Served straight from the keyed buffer without a copy, so the size is always the full
            // buffer and not just the used part.
            info.fileSize = S_mpDataHandler_O->BufferSize();
            info.data = S_mpDataHandler_O->Buffer();
            S_mDebugSaveStatus_U32 = 1;
            Log("Opening data save group (%d bytes)", static_cast<int>(info.fileSize));
        }
        S_mDebugCurrentPosInFileToSave_U32 = 0;
        S_mDebugCurrentSizeOfFileToSave_U32 = info.fileSize;
        // Each open restarts the watchdog, which gives the transfer the full time.
        S_mTimerWatchDog_U64 = Now();
        return 0;
    case FileXfer::OpReadRequest:
        if (info.fileId == ExternalFileId) {
            std::lock_guard guard(ExternalFileLock());
            if (S_mExternalDataFileHandle != nullptr && S_mpInternalDataBuffer_U8 != nullptr) {
                // At most one window per read: the peer asks again for the rest.
                const unsigned wanted = std::min(info.size, WindowSize);
                // Reads follow each other through the handle's own position; the place asked for
                // is not looked at.
                const std::size_t got = std::fread(S_mpInternalDataBuffer_U8, 1, wanted, S_mExternalDataFileHandle);
                if (got < wanted) {
                    Log("Request to read %ld bytes of external data file returned %ld bytes",
                        static_cast<long>(wanted), static_cast<long>(got));
                    // No stale bytes of an earlier read go out.
                    std::memset(S_mpInternalDataBuffer_U8 + got, 0, wanted - got);
                }
                // The full count is reported even after a short read: if 100 bytes are wanted and
                // 60 come, 40 zeros follow and the size stays 100.
                info.size = wanted;
                info.operation = FileXfer::OpReadInPlace;
                // Restarted at each read of the external file, so a long transfer does not trip
                // the watchdog as long as the reads keep coming.
                S_mTimerWatchDog_U64 = Now();
            }
        }
        // Counts for both files, for the progress shown on the debug page.
        S_mDebugCurrentPosInFileToSave_U32 += info.size;
        return 0;
    case FileXfer::OpClose:
        if (info.fileId == ExternalFileId) {
            std::uint32_t expected = DSG_STS_WAITING_4_END_OF_SAVE_TABLES;
            // Only this file's close completes the save, so it has to be the last one fetched. If
            // the watchdog has already ended the wait, the exchange fails and the close is merely
            // logged.
            if (S_mState_E.compare_exchange_strong(expected, DSG_STS_SAVE_COMPLETE, std::memory_order_relaxed))
                Log("Closing external data file - DataSaveGrp finished");
            else
                Log("Closing external data file");
            std::lock_guard guard(ExternalFileLock());
            if (S_mExternalDataFileHandle != nullptr) {
                std::fclose(S_mExternalDataFileHandle);
                S_mExternalDataFileHandle = nullptr;
            }
        } else {
            Log("Closing data save group file");
        }
        // Back to 3, so the debug page shows no transfer between the two files.
        S_mDebugSaveStatus_U32 = 3;
        return 0;
    default:
        return 0;
    }
}

// ---- the debug page ----------------------------------------------------------

void CDataSaveGrp::DebugScreen(bool firstTime)
{
    CScreen& screen = CScreen::getInstance();
    // The labels are drawn once; later calls write the values only.
    if (firstTime) {
        screen.clear(2, 1, CScreen::Rows, CScreen::Columns);
        screen.say(3, 30, "Max duration");
        screen.say(4, 1, "State");
        screen.say(6, 1, "dtsvgrp.bin");
        screen.say(7, 1, "extdata.bin");
        screen.say(8, 1, "File name");
        screen.say(11, 1, "NbSaves");
        screen.say(13, 1, "Save");
    }
    // Read once, so that the timer row, the state's name and the progress rows agree with each
    // other.
    const std::uint32_t state = S_mState_E.load(std::memory_order_relaxed);
    if (state == DSG_STS_WAIT_SAVE) {
        // The padding to ten characters wipes the digits of a longer earlier value.
        screen.sayVar(3, 1, "Timer    %-10u", S_mTimer_U32.load(std::memory_order_relaxed));
    } else {
        const unsigned long long started = S_mTimerBackupStarted_U64.load(std::memory_order_relaxed);
        screen.sayVar(3, 1, "Duration %-10llu", started != 0 ? SecondsSince(started) : 0ULL);
    }
    screen.sayVar(3, 43, "%-10llu",
                  GL_NqzTimer_O.TickToTime(S_mMaxDuration_U64.load(std::memory_order_relaxed), 1));
    screen.sayVar(4, 13, "%u %-36s", state, StateName(state));
    // Both texts start empty and are printed padded, so the row of the file that is not in
    // transfer is wiped.
    char collected[48] = "";
    char external[48] = "";
    if (state == DSG_STS_WAITING_4_END_OF_SAVE_TABLES) {
        // One pair of counters serves both files, and the status below decides which row shows it.
        const long position = S_mDebugCurrentPosInFileToSave_U32.load(std::memory_order_relaxed);
        const long size = S_mDebugCurrentSizeOfFileToSave_U32.load(std::memory_order_relaxed);
        switch (S_mDebugSaveStatus_U32.load(std::memory_order_relaxed)) {
        case 0:
            std::snprintf(collected, sizeof collected, "Saving uCode Tables");
            break;
        case 1:
            std::snprintf(collected, sizeof collected, "Saving Collected Data %8ld/%-8ld", position, size);
            break;
        case 2:
            std::snprintf(external, sizeof external, "Saving External Data %8ld/%-8ld", position, size);
            break;
        default:
            break;
        }
    }
    screen.sayVar(6, 13, "%-40s", collected);
    screen.sayVar(7, 13, "%-40s", external);
    {
        // The name of the external data file, said as such when none is
        // set: the label beside it names this row's value, not the two
        // files above.
        std::lock_guard guard(ExternalFileLock());
        // Cut and padded to 60 characters, so a long name does not run on and a short one covers
        // the old text.
        screen.sayVar(8, 13, "%-60.60s",
                      S_mExternalDataFileName.empty() ? "none (no external data file)" : S_mExternalDataFileName.c_str());
    }
    screen.sayVar(9, 13, "%-48s", ExternalStatusName(S_mExternalFileSaveStatus_E.load(std::memory_order_relaxed)));
    screen.sayVar(11, 13, "%-10u", S_mNbSaves_U32.load(std::memory_order_relaxed));
    screen.sayVar(13, 13, "%-10llu seconds since last successful backup",
                  SecondsSince(S_mTimerLastSuccessfulBackup_U64.load(std::memory_order_relaxed)));
}

void CDataSaveGrp::Key(unsigned short key)
{
    switch (key) {
    case 'R':
    case 'r':
        // Starts a new maximum; during a save the next BgTask call sets it to the time that save
        // has run so far.
        S_mMaxDuration_U64 = 0;
        break;
    case 24658:
    case 24690:
        // With an empty name the next open by the board is answered with size 0.
        SetExternalDataFileName("");
        break;
    case 24660:
    case 24692:
        // Takes effect at the board's next open, like any other name set here.
        SetExternalDataFileName("/tmp/Write.txt");
        break;
    default:
        break;
    }
}
