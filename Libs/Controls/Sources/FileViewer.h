/*
 * Declares a scrollable text file view whose position is a line number and a starting column, both
 * limited by the bounds and by the number of indexed lines. The path, the open file, the line
 * index and the line count belong together: they describe one file and have to change as a set.
 */
#pragma once
// A panel showing a window of a text file: rows from a starting line, shifted
// by a starting column. The file is indexed once; painting reads only the
// rows shown.
#include "Widgets.h"

#include <cstdio>

class CFileViewer : public CPanel {
public:
    static constexpr unsigned int MaxIndexEntries = 100000;
    static constexpr unsigned int LineBufferSize = 256;
    static constexpr unsigned int PathSize = 256;
    // The largest 32-bit value. As the last line it is not below any line count, so Reachable()
    // then yields the line count itself.
    static constexpr unsigned int NoBound = 0xFFFFFFFFu;

    CFileViewer(unsigned int left, unsigned int top, unsigned int width, const char* title, int visible,
                unsigned int backColor, unsigned int foreColor);
    ~CFileViewer() override;

    unsigned int V_GetType() override;
    unsigned int V_GetHeight() override { return m_Height_U32; }
    bool V_AddControl(CControl* child) override;
    bool V_RemoveControl(CControl* child) override;
    int V_KeyPressed(int key) override;
    int V_OnRemoteEvent(const REMOTE_EVENT* event) override;
    int V_Paint(CTargetDevice* device) override;
    void V_OnGetFocus() override;
    void V_OnLooseFocus() override;

    bool SetFilePath(const char* path);
    bool GetFilePath(char* buffer, unsigned int size) const;
    unsigned int SetHeight(unsigned int height);
    unsigned int SetStartingRow(unsigned int row);
    unsigned int SetStartingLine(unsigned int line);
    unsigned int SetStartingLine(const char* text);
    int SetFileBounds(unsigned int first, unsigned int last);
    unsigned int GetFirstLine() const { return m_FirstLine_U32; }
    unsigned int GetLastLine() const { return m_LastLine_U32; }
    unsigned int GetStartingLine() const { return m_StartingLine_U32; }
    unsigned int GetStartingRow() const { return m_StartingRow_U32; }
    unsigned int GetLineCount() const { return m_LineCount_U32; }
    void ScrollLine(int upward);
    void ShiftLine(int leftward);

    static bool GetProfileStats(unsigned int bench, STAT_VARIABLE* stats);
    static CHwqProfiler* S_mpProfiler_O;
    static unsigned int S_mNbInstances_U32;

private:
    // The smaller of the line count and the last-line bound. With 500 indexed lines a bound of 200
    // gives 200, and NoBound gives 500; with no line indexed the result is 0.
    unsigned int Reachable() const { return m_LineCount_U32 < m_LastLine_U32 ? m_LineCount_U32 : m_LastLine_U32; }
    // Reads indexed line `line` without its trailing unprintable characters.
    bool ReadLine(unsigned int line, char (&buffer)[LineBufferSize]);
    void BuildIndex();

    unsigned int m_FirstLine_U32 = 0;
    unsigned int m_LastLine_U32 = 0;
    unsigned int m_StartingLine_U32 = 0;
    // Holds at most 255 characters and the terminator.
    char m_Path[PathSize] = {};
    std::FILE* m_pFile = nullptr;
    // Has no initialiser, unlike m_pFile, so the constructor must set it before anything reads it.
    std::uint32_t* m_pIndex;
    unsigned int m_LineCount_U32 = 0;
    unsigned int m_StartingRow_U32 = 0;
    unsigned int m_Height_U32 = 1;
};
