/*
 * Shows a scrollable window onto a text file, reading lines from disk when painting instead of
 * holding the text in memory. SetFilePath opens the file and BuildIndex notes where each line
 * starts, so ReadLine can seek straight to it. Keys and setters only move the starting line and
 * column, from which V_Paint fills the rows. Indexing, searching and painting share one file
 * handle, so each sets the position before it reads.
 */
#include "FileViewer.h"

#include "Assertion.h"

#include <cctype>
#include <cstring>

CHwqProfiler* CFileViewer::S_mpProfiler_O = nullptr;
unsigned int CFileViewer::S_mNbInstances_U32 = 0;
#define VIEWER_BENCH(id) CHwqBench bench_(CFileViewer::S_mpProfiler_O, id)

// The index is allocated once at full size and zeroed, so opening another file reuses it.
CFileViewer::CFileViewer(unsigned int left, unsigned int top, unsigned int width, const char* title, int visible,
                         unsigned int backColor, unsigned int foreColor)
    : CPanel(left, top, width, title, visible, backColor, foreColor), m_pIndex(new std::uint32_t[MaxIndexEntries]())
{
    ++S_mNbInstances_U32;
}

CFileViewer::~CFileViewer()
{
    WIDGET_LAST_INSTANCE(CFileViewer);
    if (m_pFile != nullptr)
        std::fclose(m_pFile);
    delete[] m_pIndex;
}

unsigned int CFileViewer::V_GetType()
{
    VIEWER_BENCH(0);
    return CONTROL_TYPE_FILE_VIEWER;
}
// Refuses every child, because the area is filled with file text.
bool CFileViewer::V_AddControl(CControl*)
{
    VIEWER_BENCH(1);
    return false;
}
bool CFileViewer::V_RemoveControl(CControl*)
{
    VIEWER_BENCH(2);
    return false;
}
int CFileViewer::V_OnRemoteEvent(const REMOTE_EVENT* event)
{
    VIEWER_BENCH(4);
    return CControl::V_OnRemoteEvent(event);
}
void CFileViewer::V_OnGetFocus() { VIEWER_BENCH(6); }
void CFileViewer::V_OnLooseFocus() { VIEWER_BENCH(7); }

int CFileViewer::V_KeyPressed(int key)
{
    VIEWER_BENCH(3);
    if (!m_Visible)
        return 0;
    switch (key) {
    case KEY_UP:
    case KEY_PAGE_UP: ScrollLine(1); break;
    case KEY_DOWN:
    case KEY_PAGE_DOWN: ScrollLine(0); break;
    case KEY_LEFT: ShiftLine(1); break;
    case KEY_RIGHT: ShiftLine(0); break;
    case KEY_HOME:
        if (m_FirstLine_U32 < Reachable())
            m_StartingLine_U32 = m_FirstLine_U32;
        break;
    case KEY_END: {
        // If the window is taller than the file, the subtraction wraps: 5 lines with height 10
        // give 4294967291. The range test below is there to refuse such a line and leave the view
        // where it is.
        const unsigned int line = m_LineCount_U32 - m_Height_U32;
        if (line < Reachable() && line >= m_FirstLine_U32)
            m_StartingLine_U32 = line;
        break;
    }
    default: break;
    }
    return 0;
}

// Any previous file is closed even if the new one cannot be opened; the viewer then has no file
// and a line count of 0. Success resets the bounds and the starting line, so SetFileBounds must be
// called afterwards.
bool CFileViewer::SetFilePath(const char* path)
{
    if (path == nullptr)
        return false;
    std::strncpy(m_Path, path, PathSize - 1);
    // strncpy adds no terminator when the path fills the buffer.
    m_Path[PathSize - 1] = '\0';
    if (m_pFile != nullptr) {
        std::fclose(m_pFile);
        m_pFile = nullptr;
    }
    m_LineCount_U32 = 0;
    // Binary mode keeps the offsets from ftell equal to byte positions, which the index depends
    // on.
    m_pFile = std::fopen(m_Path, "rbe");
    if (m_pFile == nullptr)
        return false;
    m_FirstLine_U32 = 0;
    m_LastLine_U32 = NoBound;
    m_StartingLine_U32 = 0;
    BuildIndex();
    return true;
}

void CFileViewer::BuildIndex()
{
    char line[LineBufferSize];
    std::rewind(m_pFile);
    m_LineCount_U32 = 0;
    m_pIndex[m_LineCount_U32++] = 0;
    while (m_LineCount_U32 < MaxIndexEntries && std::fgets(line, sizeof line, m_pFile) != nullptr) {
        const long at = std::ftell(m_pFile);
        // Offsets are 32-bit: lines beyond 4 GiB are not reachable.
        if (at < 0 || static_cast<unsigned long>(at) > 0xFFFFFFFFul)
            break;
        m_pIndex[m_LineCount_U32++] = static_cast<std::uint32_t>(at);
    }
}

bool CFileViewer::GetFilePath(char* buffer, unsigned int size) const
{
    if (buffer == nullptr || size == 0)
        return false;
    std::strncpy(buffer, m_Path, size - 1);
    buffer[size - 1] = '\0';
    return true;
}

unsigned int CFileViewer::SetHeight(unsigned int height)
{
    const unsigned int old = m_Height_U32;
    m_Height_U32 = height;
    return old;
}

unsigned int CFileViewer::SetStartingRow(unsigned int row)
{
    const unsigned int old = m_StartingRow_U32;
    m_StartingRow_U32 = row;
    return old;
}

unsigned int CFileViewer::SetStartingLine(unsigned int line)
{
    const unsigned int old = m_StartingLine_U32;
    if (line >= m_FirstLine_U32 && line < Reachable())
        m_StartingLine_U32 = line;
    return old;
}

unsigned int CFileViewer::SetStartingLine(const char* text)
{
    const unsigned int old = m_StartingLine_U32;
    if (text == nullptr || m_pFile == nullptr)
        return old;
    char buffer[LineBufferSize];
    const unsigned int end = Reachable();
    for (unsigned int line = 0; line < end; ++line) {
        if (std::fseek(m_pFile, static_cast<long>(m_pIndex[line]), SEEK_SET) != 0 ||
            std::fgets(buffer, sizeof buffer, m_pFile) == nullptr)
            continue;
        if (std::strstr(buffer, text) != nullptr) {
            if (line >= m_FirstLine_U32)
                m_StartingLine_U32 = line;
            break;
        }
    }
    return old;
}

// Both bounds are inclusive. An invalid pair is ignored without notice, as is any pair before a
// file has been indexed, since the line count is then 0.
int CFileViewer::SetFileBounds(unsigned int first, unsigned int last)
{
    if (last >= first && last < m_LineCount_U32) {
        m_FirstLine_U32 = first;
        m_LastLine_U32 = last;
    }
    return 0;
}

void CFileViewer::ScrollLine(int upward)
{
    if (upward) {
        if (m_StartingLine_U32 > m_FirstLine_U32)
            --m_StartingLine_U32;
    } else if (m_StartingLine_U32 < m_LastLine_U32) {
        ++m_StartingLine_U32;
    }
}

void CFileViewer::ShiftLine(int leftward)
{
    if (leftward) {
        if (m_StartingRow_U32 > 0)
            --m_StartingRow_U32;
    } else if (m_StartingRow_U32 != NoBound) {
        ++m_StartingRow_U32;
    }
}

// False means that the line is outside the bounds or no file is open. A failed read of an indexed
// line gives true with an empty buffer.
bool CFileViewer::ReadLine(unsigned int line, char (&buffer)[LineBufferSize])
{
    buffer[0] = '\0';
    if (m_pFile == nullptr || line < m_FirstLine_U32 || line >= Reachable())
        return false;
    if (std::fseek(m_pFile, static_cast<long>(m_pIndex[line]), SEEK_SET) != 0 ||
        std::fgets(buffer, sizeof buffer, m_pFile) == nullptr) {
        buffer[0] = '\0'; // the file shrank since it was indexed
        return true;
    }
    std::size_t n = std::strlen(buffer);
    // Strips line ends such as "\r\n" and other unprintable characters from the end only; trailing
    // spaces are printable and stay. The cast is needed because isprint is undefined for negative
    // char values.
    while (n > 0 && !std::isprint(static_cast<unsigned char>(buffer[n - 1])))
        buffer[--n] = '\0';
    return true;
}

int CFileViewer::V_Paint(CTargetDevice* device)
{
    VIEWER_BENCH(5);
    if (!m_Visible)
        return 0;
    if (device == nullptr) {
        AssertionFailed(__FILE__, __LINE__);
        return TARGET_DEVICE_FAILED;
    }
    const unsigned int left = GetLeftOnScreen(), top = GetTopOnScreen(), height = V_GetHeight();
    const int width = static_cast<int>(GetWidth());
    char buffer[LineBufferSize];
    for (unsigned int r = 0; r < height; ++r) {
        const char* text = "";
        // The length check keeps the shifted pointer inside the string: "hello" shifted by 2
        // prints "llo", by 5 an empty string, and by 6 falls back to "". Rows without text are
        // still printed, which overwrites what stood there before.
        if (ReadLine(m_StartingLine_U32 + r, buffer) && std::strlen(buffer) >= m_StartingRow_U32)
            text = buffer + m_StartingRow_U32;
        CHECK_DEVICE(device->SetColor(m_ForeColor_U32, m_BackColor_U32));
        CHECK_DEVICE(device->GotoXY(left, top + r));
        CHECK_DEVICE(device->PrintLeft(text, width));
    }
    return CControl::V_Paint(device);
}

bool CFileViewer::GetProfileStats(unsigned int bench, STAT_VARIABLE* stats)
{
    return CHwqProfiler::ReadClassStats(S_mpProfiler_O, bench, stats);
}
