#pragma once
// Console of the process's text screen with 0-based coordinates (x column,
// y row) and a queue of pending input events.
#include "CList.h"
#include "TargetDevice.h"

class CScreen;

class CNqzConsole {
public:
    static constexpr unsigned int EventQueueSize = 50;

    CNqzConsole();
    ~CNqzConsole();
    CNqzConsole(const CNqzConsole&) = delete;
    CNqzConsole& operator=(const CNqzConsole&) = delete;

    int CreateVirtualScreen() { return -1; }
    int VirtualScreenOn();
    int VirtualScreenOff();
    int ClearScreen(unsigned int fore, unsigned int back);
    int ClearScreen(unsigned int fore, unsigned int back, unsigned int top, unsigned int left, unsigned int height,
                    unsigned int width);
    int DrawHorizontalLine(unsigned int row, unsigned int column, unsigned int length, bool doubleLine, bool unused);
    int DrawVerticalLine(unsigned int row, unsigned int column, unsigned int length, bool doubleLine, bool unused);
    int GotoXY(unsigned int x, unsigned int y);
    int SetColor(unsigned int fore, unsigned int back);
    int SetForeColor(unsigned int fore);
    int SetBackColor(unsigned int back);
    int GetColor(unsigned int& fore, unsigned int& back);
    unsigned int GetForeColor();
    unsigned int GetBackColor();
    int Print(const char* text);
    int PrintLeft(const char* text, int width);
    int GetTextAt(unsigned int x, unsigned int y, unsigned int count, char* buffer, unsigned int size);
    int ShowCursor();
    int HideCursor();
    int SetCursorVisible(int visible);
    int SetSize(unsigned int rows, unsigned int columns);
    int SetSize(void*, unsigned int rows, unsigned int columns) { return SetSize(rows, columns); }
    // 1 when an event was delivered, 0 otherwise.
    int GetEvent(CONSOLE_EVENT* event);
    // Queues a key as if typed; false when the queue is full.
    bool SimulateKey(short key);

private:
    CScreen* m_pScreen;
    CList<CONSOLE_EVENT>* m_pEvents;
};
