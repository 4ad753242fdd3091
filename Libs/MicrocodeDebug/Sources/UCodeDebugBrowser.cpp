/*
 * Links the table of debug screens with the microcode's mailbox and with the drawing. The
 * constructor creates an interpreter for each table row; v_debugScreen then records which data the
 * chosen row needs and calls Display. FetchDebugDatas, polled with the mailbox, takes in an
 * answered block, sends the pending output and asks for the next block. The lock guards the
 * request, the current data id and the flags that these paths share, while the cache flag keeps
 * the input buffer unchanged during a drawing.
 */
#include "UCodeDebugBrowser.h"

#include "UCodeDebugScreenCOMRAM.h"
#include "UCodeDebugScreenConsole.h"
#include "UCodeDebugScreenDiskSched.h"
#include "UCodeDebugScreenFile.h"
#include "UCodeDebugScreenFileGroup.h"
#include "UCodeDebugScreenFileSystem.h"
#include "UCodeDebugScreenHAL.h"
#include "UCodeDebugScreenHardwareLog.h"
#include "UCodeDebugScreenLogs.h"
#include "UCodeDebugScreenOAL.h"
// Codec and cache screens.
#include "UCodeDebugScreenCache.h"
#include "UCodeDebugScreenChannelManager.h"
#include "UCodeDebugScreenClipHandler.h"
#include "UCodeDebugScreenCodA.h"
#include "UCodeDebugScreenCodVChannel.h"
#include "UCodeDebugScreenCodVModule.h"
// Writers, switch, gigabit, SDTI, statistics, storage, audio DSP and AV buffer.
#include "UCodeDebugScreenADSP.h"
#include "UCodeDebugScreenAVBuffer.h"
#include "UCodeDebugScreenGBE.h"
#include "UCodeDebugScreenKj3pSwitch.h"
#include "UCodeDebugScreenSDTI.h"
#include "UCodeDebugScreenStorage.h"
#include "UCodeDebugScreenUCode.h"
#include "UCodeDebugScreenWriter.h"
#include "UCodeDebugScreenAvCore.h"
#include "UCodeDebugScreenPlayer.h"
#include "UCodeDebugScreenPriority.h"
#include "UCodeDebugScreenReader.h"
#include "UCodeDebugScreenRecorder.h"
// Network-proxy screen.
#include "UCodeDebugScreenTevo.h"

#include "YQ4DebugScreen.h"

#include <CriticalSection.h>
#include <NqzConsole.h>
#include <ParameterStore/Config.h>

#include <arpa/inet.h>

#include <cstring>
#include <utility>

// With 1, screen id 34 gets CUCodeDebugScreenPriority2, otherwise CUCodeDebugScreenPriority. It is
// read when the browser creates its screens, so a later change does not reach an existing browser.
unsigned CUCodeDebugBrowser::mUcodePriorityMode_U32 = 1;

namespace {
// A word of the mailbox as the board sees it (the window is page-aligned and
// every word of the mailbox lies on a multiple of 4).
volatile std::uint32_t* MailboxWord(UCODE_DEBUG_INFOS* mailbox, std::size_t offset)
{
    // The offset is in bytes, hence the step through a byte pointer. Volatile makes each access a
    // real read or write of the shared window.
    return reinterpret_cast<volatile std::uint32_t*>(reinterpret_cast<volatile std::uint8_t*>(mailbox) + offset);
}

// Holds the lock for a scope, so early returns and exceptions release it too. Copying is barred
// because a second destructor would leave the lock twice.
class Locked {
public:
    explicit Locked(CCriticalSection* lock) : m_pLock(lock) { CritSectEnter(m_pLock); }
    ~Locked() { CritSectLeave(m_pLock); }
    Locked(const Locked&) = delete;
    Locked& operator=(const Locked&) = delete;

private:
    CCriticalSection* m_pLock;
};
} // namespace

// A row holds type, category, number, title, data id and screen id. The first three together must
// be unique, as v_debugScreen stops at the first match. So must each data id other than
// UCODE_DEBUG_DATA_NONE, because Display finds the screen to draw by data id alone.
std::vector<UCODE_DEBUG_BROWSER_ITEM> CUCodeDebugBrowser::BuildDebugableItems(bool tevo)
{
    std::vector<UCODE_DEBUG_BROWSER_ITEM> rows = {
        {0, 0, 0, "OAL", 0, 0},
        {0, 1, 0, "HAL - Misc", 1, 1},
        {0, 1, 1, "HAL - AVBuffer", 2, 2},
        {0, 1, 2, "HAL - Storage", 3, 3},
        {0, 1, 3, "HAL - CodV Modules", 4, 4},
        {0, 1, 4, "HAL - CodV Channels", 5, 5},
        {0, 1, 5, "HAL - CodA", 6, 6},
        {0, 1, 6, "HAL - ADSP", 7, 7},
    };
    // Number 7 is one of two screens depending on the network type, each with its own data and
    // screen id.
    if (tevo)
        rows.push_back({0, 1, 7, "HAL - Tevo", 10, 9});
    else
        rows.push_back({0, 1, 7, "HAL - SDTI", 8, 8});
    rows.push_back({0, 1, 8, "HAL - COMRAM", UCODE_DEBUG_DATA_NONE, 10});
    rows.push_back({0, 1, 9, "HAL - Console", UCODE_DEBUG_DATA_NONE, 11});
    // Without this row number 10 stays empty; the rows after it keep their numbers on both kinds
    // of server.
    if (!tevo)
        rows.push_back({0, 1, 10, "HAL - SDTI User", 9, 12});
    const UCODE_DEBUG_BROWSER_ITEM rest[] = {
        {0, 1, 11, "HAL - Logs", 11, 14},
        {0, 1, 12, "HAL - Switch", UCODE_DEBUG_DATA_NONE, 15},
        {0, 2, 0, "AVCore - Cache", 12, 16},
        {0, 2, 1, "AVCore - Data Transfers Sched", 13, 17},
        {0, 2, 2, "AVCore - Readers", 14, 18},
        {0, 2, 3, "AVCore - Writers(HR)", 15, 19},
        {0, 2, 4, "AVCore - Writers(LR)", 16, 20},
        {0, 2, 5, "AVCore - Writers(LG)", 17, 21},
        {0, 2, 6, "AVCore - Writers(BD)", 18, 22},
        {0, 2, 7, "AVCore - Filesystem", 19, 25},
        {0, 2, 8, "AVCore - FileGroups", 20, 26},
        {0, 2, 9, "AVCore - Files", 21, 27},
        {0, 2, 10, "Players", 25, 31},
        {0, 2, 11, "Recorders", 26, 32},
        {0, 2, 12, "ADSP command", 27, 33},
        {0, 2, 13, "Priority", 30, 34},
        {0, 2, 14, "SDTI transfers", 32, 36},
        {0, 4, 0, "AVCore - Readers interface", 22, 28},
        {0, 4, 1, "AVCore - Samples cache", 23, 29},
        {0, 4, 2, "AVCore - Preload engine", 24, 30},
        {0, 3, 0, "Generic - uCode", 28, 37},
        {0, 3, 1, "Generic - Channel Manager", 29, 38},
        {0, 3, 2, "GBE     - Kjx Profiling", 33, 39},
        {0, 3, 3, "Generic - Clip Handler", 31, 35},
        {7, 0, 0, "Gigabit - Configuration", 34, 40},
        {7, 0, 1, "Gigabit - ComRam", 35, 41},
        {7, 0, 2, "Gigabit - Ethernet Server (uC)", 36, 42},
        {7, 0, 3, "Gigabit - Ethernet Session (uC)", 37, 43},
        {7, 0, 4, "Gigabit - Ethernet Server (Zgn)", 38, 44},
        {7, 0, 5, "Gigabit - Ftp Server (Zgn)", 39, 45},
        {7, 0, 6, "Gigabit - Ftp Session (Zgn)", 40, 46},
        {7, 0, 7, "Gigabit - Rpc Control", 41, 47},
        {7, 0, 8, "Gigabit - Telnet Server", 42, 48},
        {7, 0, 9, "Gigabit - Http Server", 43, 49},
        {7, 0, 10, "Gigabit - System Reset", 44, 50},
        {7, 0, 12, "Gigabit - Performances", 45, 52},
        {7, 0, 13, "Gigabit - Temperature", 46, 53},
        {0, 15, 15, "Hardware Log", UCODE_DEBUG_DATA_NONE, 13},
    };
    rows.insert(rows.end(), std::begin(rest), std::end(rest));
    return rows;
}

const std::vector<UCODE_DEBUG_BROWSER_ITEM>& CUCodeDebugBrowser::DebugableItems()
{
    // Built once, at the first call, so the configuration must be loaded by then; a network type
    // changed later does not alter the list.
    static const std::vector<UCODE_DEBUG_BROWSER_ITEM> items =
        BuildDebugableItems(IsTevo());
    return items;
}

std::vector<UCODE_DEBUG_BROWSER_ITEM> CUCodeDebugBrowser::GetDebugableItems() { return DebugableItems(); }

bool CUCodeDebugBrowser::IsTevo()
{
    // Without a configuration the server counts as not being on the Tevo network.
    return GL_pConfig_O != nullptr && GL_pConfig_O->IsEqual(CFG_PARAM_NET_TYPE, 4);
}

int CUCodeDebugBrowser::StorageModel()
{
    // Without a configuration the model is 1, which makes CreateInterpreter choose the disk
    // module's storage screen.
    return GL_pConfig_O != nullptr ? static_cast<int>(GL_pConfig_O->Hardware().GetStorage()) : 1;
}

CUCodeDebugBrowser::CUCodeDebugBrowser(UCODE_DEBUG_BROWSER_INIT_PARAMS* params)
    : CUCodeDebugBrowser(params, DebugableItems())
{
}

CUCodeDebugBrowser::CUCodeDebugBrowser(UCODE_DEBUG_BROWSER_INIT_PARAMS* params,
                                       std::vector<UCODE_DEBUG_BROWSER_ITEM> items)
    : m_pConsole(new CNqzConsole), m_Items(std::move(items))
{
    // Copied before the loop below, because CreateInterpreter hands its members to the screens it
    // creates. With null, m_Params keeps its initial content.
    if (params != nullptr)
        m_Params = *params;
    m_pLock = CritSectCreate();
    // Gives the screens' shared statics this browser's console and its two buffers before the
    // first screen is created.
    CUCodeDebugScreen::S_Init(m_pConsole, m_DebugIn, m_DebugOut);
    // With the room reserved, emplace_back has no need to reallocate, so a failed allocation there
    // cannot lose the screen that was just created.
    m_Screens.reserve(m_Items.size());
    for (const auto& row : m_Items) {
        NewAddDebugScreen(static_cast<u8>(row.Type), static_cast<u8>(row.Category), static_cast<u8>(row.Number),
                          row.Title);
        // An entry is added even when the result is null, so screen and row have the same index.
        m_Screens.emplace_back(CreateInterpreter(row.ScreenId));
    }
}

// No other thread may still be polling the mailbox, sending keys or drawing when this runs, since
// the lock they use is destroyed first.
CUCodeDebugBrowser::~CUCodeDebugBrowser()
{
    CritSectDestroy(m_pLock);
    m_pLock = nullptr;
    m_Screens.clear();
    // Nothing may draw on the console or reach the buffers once they are gone.
    if (CUCodeDebugScreen::S_mpConsole_O == m_pConsole)
        CUCodeDebugScreen::S_Init(nullptr, nullptr, nullptr);
    delete m_pConsole;
}

// Creates the screen object for a screen id, or returns null when the id has none. The
// configuration is consulted again here, because the list may have been passed to the second
// constructor and need not agree with it.
CUCodeDebugScreen* CUCodeDebugBrowser::CreateInterpreter(UCODE_DEBUG_SCREEN_ID id)
{
    switch (id) {
    case 0: return new CUCodeDebugScreenOAL(m_Params.pOsInfos);
    case 1: return new CUCodeDebugScreenHAL();
    case 10: return new CUCodeDebugScreenCOMRAM();
    case 11: return new CUCodeDebugScreenConsole();
    case 13: return new CUCodeDebugScreenHardwareLog();
    case 14: return new CUCodeDebugScreenLogs();
    case 17: return new CUCodeDebugScreenDiskSched();
    case 25: return new CUCodeDebugScreenFileSystem(static_cast<unsigned>(m_Params.RateFlag));
    case 26: return new CUCodeDebugScreenFileGroup();
    case 27: return new CUCodeDebugScreenFile();
    // Codec and cache screens.
    case 4: return new CUCodeDebugScreenCodVModule();
    case 5: return new CUCodeDebugScreenCodVChannel();
    case 6: return new CUCodeDebugScreenCodA();
    case 16: return new CUCodeDebugScreenCache();
    case 35: return new CUCodeDebugScreenClipHandler();
    case 38: return new CUCodeDebugScreenChannelManager();
    // Writers, switch, gigabit, SDTI, statistics, storage, audio DSP and AV buffer.
    case 2: return new CUCodeDebugScreenAVBuffer();
    case 3:
        // Storage model 2 replaces the disk module's screen by one that talks to the storage unit
        // at its own address.
        if (StorageModel() == 2)
            return new YQ4DebugScreen("tcp://169.254.0.3:7000");
        return new CUCodeDebugScreenStorage(m_Params.pDisk);
    case 7: return new CUCodeDebugScreenADSP();
    case 8: return new CUCodeDebugScreenSDTI(m_Params.pSdtiInfos);
    // The SDTI user screen does not exist on a server of the Tevo network.
    case 12:
        if (IsTevo())
            return nullptr;
        return new CUCodeDebugScreenSDTIUser();
    case 15: return new CUCodeDebugScreenKj3pSwitch();
    case 19: return new CUCodeDebugScreenHRWriter();
    case 20: return new CUCodeDebugScreenLRWriter();
    case 21: return new CUCodeDebugScreenLGWriter();
    case 22: return new CUCodeDebugScreenBlockWriter();
    case 33: return new CUCodeDebugScreenADSPCommand();
    case 36: return new CUCodeDebugScreenSdtiTransfers();
    case 37: return new CUCodeDebugScreenUCode();
    case 39: return new CUCodeBzrxGbeDbg();
    // One class serves all these ids and is told which one it stands for. Id 51 is not among them
    // and has no row in the table either.
    case 40: case 41: case 42: case 43: case 44: case 45: case 46: case 47: case 48: case 49: case 50: case 52:
    case 53: return new CUCodeDebugScreenGBE(m_Params.pGbeRenderer, m_Params.pGbeArea, id);
    case 18: return new CUCodeDebugScreenReader();
    case 28: return new CUCodeDebugScreenReaderInterface();
    case 29: return new CUCodeDebugScreenSamplesCache();
    case 30: return new CUCodeDebugScreenPreloadEngine();
    case 31: return new CUCodeDebugScreenPlayer();
    case 32: return new CUCodeDebugScreenRecorder();
    case 34:
        if (mUcodePriorityMode_U32 == 1)
            return new CUCodeDebugScreenPriority2();
        return new CUCodeDebugScreenPriority();
    // The network-proxy screen exists only on a server of the Tevo network.
    case 9:
        if (IsTevo())
            return new CUCodeDebugScreenTevo(CUCodeDebugScreenTevo::DefaultEndpoint);
        return nullptr;
    // Screen id 3 (storage: the storage unit's screen with storage model 2,
    // else the disk module's), 9 (Tevo), 34 (priority, by
    // mUcodePriorityMode_U32) and the writer, codec, player, gigabit and
    // other screens join here with their classes.
    default: return nullptr;
    }
}

// Looks up the row selected by type, category and number. If none matches, nothing is drawn and
// the previous request stays in force.
void CUCodeDebugBrowser::v_debugScreen(bool full)
{
    for (const auto& row : m_Items) {
        if (row.Type == m_Type && row.Category == m_Cat && row.Number == m_Num) {
            // Must come before Display, which reads the request back to decide what to draw.
            RequestDebugDatas(row.DataId, row.ScreenId);
            Display(full ? 1 : 0);
            return;
        }
    }
}

void CUCodeDebugBrowser::v_key(unsigned short key)
{
    // Handling a key may write into the output buffer, which FetchDebugDatas copies and clears
    // under this same lock.
    Locked guard(m_pLock);
    CUCodeDebugScreen::S_Key(key);
}

void CUCodeDebugBrowser::KeyboardEvent(unsigned short key) { CUCodeDebugScreen::S_Key(key); }

// Accepts a word only when two reads in a row agree, out of at most three. Reads of 5, 7, 7 give
// true with 7; reads of 5, 7, 5 give false with 5, the last value read. A null output pointer
// returns false without touching the address.
bool CUCodeDebugBrowser::ReadStable_32(const volatile void* address, unsigned* out)
{
    if (out == nullptr)
        return false;
    const volatile std::uint32_t* word = static_cast<const volatile std::uint32_t*>(address);
    std::uint32_t previous = *word;
    for (int i = 1; i < 3; ++i) {
        const std::uint32_t value = *word;
        if (value == previous) {
            *out = value;
            return true;
        }
        previous = value;
    }
    *out = previous;
    return false;
}

// One polling step of the exchange. An answer that matches the request is taken in and the output
// sent with it, then the mailbox is armed again. An answer to an older request is not copied: if 3
// is answered after the user moved on to 5, the block is passed over and 5 is requested.
void CUCodeDebugBrowser::FetchDebugDatas(UCODE_DEBUG_INFOS* mailbox)
{
    if (mailbox == nullptr)
        return;
    unsigned raw = 0;
    // An unsteady answer word ends this pass with nothing changed, and the next poll reads it
    // again.
    if (!ReadStable_32(MailboxWord(mailbox, UCODE_DEBUG_ANSWER_OFFSET), &raw))
        return;
    // Ids cross the mailbox in network byte order, so they are converted here and again when the
    // request is written.
    const UCODE_DEBUG_DATA_ID answer = static_cast<UCODE_DEBUG_DATA_ID>(ntohl(raw));
    UCODE_DEBUG_DATA_ID requested;
    {
        // One pass under the lock: the drawing holds the cache flag while it
        // reads the buffers (the block then stays for the next poll), and
        // keys write the buffer out under the same lock, so a command goes
        // whole with this answer or stays whole for the next one.
        Locked guard(m_pLock);
        // A copy is taken so that the rest of the pass works with one request; one made meanwhile
        // is seen at the next poll.
        requested = m_RequestedData;
        // A screen that needs no data asks the microcode nothing: the mailbox
        // stays armed with the last real request, so the microcode, which
        // never answers "no data", cannot be left waiting on it.
        if (requested == UCODE_DEBUG_DATA_UNANSWERED || requested == UCODE_DEBUG_DATA_NONE)
            return;
        if (answer == requested) {
            if (m_CacheBusy)
                return;
            auto* bytes = reinterpret_cast<std::uint8_t*>(mailbox);
            // The block has to be copied before the mailbox is armed again, since from then on the
            // microcode may write the next answer over it.
            std::memcpy(m_DebugIn, bytes + UCODE_DEBUG_DATA_OFFSET, UCODE_DEBUG_BUFFER_IN_SIZE);
            volatile std::uint32_t* input = MailboxWord(mailbox, UCODE_DEBUG_INPUT_OFFSET);
            for (unsigned i = 0; i < UCODE_DEBUG_BUFFER_OUT_WORDS; ++i) {
                std::uint32_t word;
                // memcpy reads the byte buffer without alignment or aliasing trouble, and the
                // mailbox still gets whole 32-bit writes. The bytes keep the order they have in
                // the buffer; no swap takes place here.
                std::memcpy(&word, m_DebugOut + 4 * i, 4);
                input[i] = word;
            }
            // Cleared once sent, so that a command goes out a single time.
            std::memset(m_DebugOut, 0, sizeof m_DebugOut);
            // Records which data the input buffer now holds; together with the flag below, this is
            // what lets Display draw.
            m_CurrentData = answer;
            m_Refreshed = true;
        }
    }
    volatile std::uint32_t* request = MailboxWord(mailbox, UCODE_DEBUG_REQUEST_OFFSET);
    // Converted before the comparison below, so that it is compared with the mailbox word in the
    // same byte order.
    const std::uint32_t wanted = htonl(static_cast<std::uint32_t>(requested));
    if (answer == UCODE_DEBUG_DATA_UNANSWERED) {
        // Not answered yet. A request that changed meanwhile replaces the
        // pending one (the answer word stays "not answered"): the microcode
        // may be waiting for a request it does not serve.
        if (*request != wanted)
            *request = wanted;
        return;
    }
    // Re-armed in the board's order: the request, then "not answered".
    *request = wanted;
    *MailboxWord(mailbox, UCODE_DEBUG_ANSWER_OFFSET) = 0xFFFFFFFFu;
}

// Decides between three cases: a screen without data is drawn at once, a screen whose data has not
// arrived shows a waiting notice, and otherwise the buffer is drawn if it is new or a full drawing
// is asked for.
void CUCodeDebugBrowser::Display(int full)
{
    UCODE_DEBUG_DATA_ID requested;
    UCODE_DEBUG_SCREEN_ID requestedScreen;
    UCODE_DEBUG_DATA_ID current;
    {
        // The three values are copied together and the lock is released before drawing, since the
        // helpers called below take it themselves.
        Locked guard(m_pLock);
        requested = m_RequestedData;
        requestedScreen = m_RequestedScreen;
        current = m_CurrentData;
    }
    if (requested == UCODE_DEBUG_DATA_NONE) {
        // The screen id comes from the request here, because several rows share
        // UCODE_DEBUG_DATA_NONE and a lookup by data id could not tell them apart. A change of
        // screen forces a full drawing.
        CUCodeDebugScreen::S_Refresh(requestedScreen, full || requestedScreen != m_LastShown);
        m_LastShown = requestedScreen;
        return;
    }
    // The buffer still holds another screen's block, which the requested screen would misread.
    if (current != requested) {
        CUCodeDebugScreen::S_WaitingDatas(static_cast<unsigned>(requested));
        return;
    }
    // The call stands first so that the flag is consumed even when a full drawing is asked for;
    // otherwise the same block would count as new again next time.
    if (!DebugDatasRefreshed() && !full)
        return;
    UCODE_DEBUG_SCREEN_ID screen = UCODE_DEBUG_SCREEN_NONE;
    for (const auto& row : m_Items) {
        if (row.DataId == requested) {
            screen = row.ScreenId;
            break;
        }
    }
    // The flag is held during the drawing instead of the lock, so keys and new requests still get
    // through and only the copying of a new block has to wait. If the flag is already taken, this
    // drawing is skipped.
    if (DebugCacheAquire()) {
        CUCodeDebugScreen::S_Refresh(screen, full || screen != m_LastShown);
        DebugCacheRelease();
    }
    m_LastShown = screen;
}

void CUCodeDebugBrowser::RequestDebugDatas(UCODE_DEBUG_DATA_ID data, UCODE_DEBUG_SCREEN_ID screen)
{
    // Both ids change under one lock, so Display cannot pair the data of one row with the screen
    // of another.
    Locked guard(m_pLock);
    m_RequestedData = data;
    m_RequestedScreen = screen;
}

UCODE_DEBUG_DATA_ID CUCodeDebugBrowser::RequestedDebugDatas()
{
    Locked guard(m_pLock);
    return m_RequestedData;
}

UCODE_DEBUG_DATA_ID CUCodeDebugBrowser::CurrentDebugDatas()
{
    Locked guard(m_pLock);
    return m_CurrentData;
}

// Marks the input buffer as holding fresh data of this id, the same two steps FetchDebugDatas
// takes after copying a block.
void CUCodeDebugBrowser::DebugDatasRefreshed(UCODE_DEBUG_DATA_ID id)
{
    Locked guard(m_pLock);
    m_CurrentData = id;
    m_Refreshed = true;
}

// Reads the flag and clears it in one step, so each new block is reported to one caller only.
bool CUCodeDebugBrowser::DebugDatasRefreshed()
{
    Locked guard(m_pLock);
    const bool was = m_Refreshed;
    m_Refreshed = false;
    return was;
}

// Does not wait: when the cache is already in use it returns false at once. A caller that gets
// true has to call DebugCacheRelease, or FetchDebugDatas will take in no further block.
bool CUCodeDebugBrowser::DebugCacheAquire()
{
    Locked guard(m_pLock);
    if (m_CacheBusy)
        return false;
    m_CacheBusy = true;
    return true;
}

// Returns whether the cache was in use, so a release without a matching acquire yields false and
// changes nothing.
bool CUCodeDebugBrowser::DebugCacheRelease()
{
    Locked guard(m_pLock);
    const bool was = m_CacheBusy;
    m_CacheBusy = false;
    return was;
}
