/*
 * Joins the abstract drawing device to the console implementation: code holding a CTargetDevice
 * reaches these overrides, which hand the work to the CNqzConsole base. The profiler and the
 * instance count are static, so all consoles feed the same figures.
 */
#pragma once
// The drawing device of the text console.
#include "CPerformance.h"
#include "NqzConsole.h"

class CTargetConsole : public CTargetDevice, public CNqzConsole {
public:
    CTargetConsole();
    ~CTargetConsole() override;

    int VirtualScreenOn() override;
    int VirtualScreenOff() override;
    int ClearScreen(unsigned int fore, unsigned int back) override;
    int ClearScreen(unsigned int fore, unsigned int back, unsigned int top, unsigned int left, unsigned int height,
                    unsigned int width) override;
    int SetColor(unsigned int fore, unsigned int back) override;
    int SetForeColor(unsigned int fore) override;
    int SetBackColor(unsigned int back) override;
    int DrawHorizontalLine(unsigned int row, unsigned int column, unsigned int length, bool doubleLine, bool) override;
    int DrawVerticalLine(unsigned int row, unsigned int column, unsigned int length, bool doubleLine, bool) override;
    int Print(const char* text) override;
    int PrintLeft(const char* text, int width) override;
    int GotoXY(unsigned int x, unsigned int y) override;
    int DrawBorder(unsigned int top, unsigned int left, unsigned int width, REMOTE_BORDER_TYPE type) override;
    int ShowCursor() override;
    int HideCursor() override;
    // Declaring SetSize here hides every SetSize of the base classes; the using declaration below
    // makes the other CNqzConsole overloads callable on this class again.
    int SetSize(unsigned int rows, unsigned int columns) override;
    using CNqzConsole::SetSize;
    int GetEvent(TARGET_DEVICE_EVENT* event) override;
    int GetTextAt(unsigned int x, unsigned int y, unsigned int count, char* buffer, unsigned int size) override;

    static bool GetProfileStats(unsigned int bench, STAT_VARIABLE* stats);

    // Owned by the instances together: the destructor that brings the count to 0 deletes it, so a
    // pointer copied from here must not outlive the last console.
    static CHwqProfiler* S_mpProfiler_O;
    static unsigned int S_mNbInstances_U32;
};
