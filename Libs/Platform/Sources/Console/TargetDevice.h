/*
 * Defines what a drawing device must offer and the event record it fills. Drawing calls answer
 * with a TARGET_DEVICE code, while input arrives through GetEvent as a tagged union whose type
 * says which kind of device the event came from. The size assertions pin the layout of the
 * records.
 */
#pragma once
// Drawing device of the widgets: 0-based coordinates relative to the screen,
// and the device's input events.
#include <cstdint>

// Answers of the device operations.
enum : int {
    TARGET_DEVICE_OK = 0,
    TARGET_DEVICE_FAILED = 1,
    TARGET_DEVICE_NOT_SUPPORTED = 2,
};

enum REMOTE_BORDER_TYPE : std::uint32_t {
    REMOTE_BORDER_NONE = 0,
    REMOTE_BORDER_FOCUS = 2,
};

// Input event of a remote control device: kind 64 carries a key in its value,
// kind 65 a signed step (positive forward).
struct REMOTE_EVENT {
    std::uint32_t Kind_U32;
    std::int32_t Value_S32;
};
static_assert(sizeof(REMOTE_EVENT) == 8);
enum : std::uint32_t {
    REMOTE_EVENT_KEY = 64,
    REMOTE_EVENT_STEP = 65,
};

struct CONSOLE_EVENT {
    std::uint32_t Kind_U32; // 0: a key
    std::uint16_t Key_U16;
    // Fills bytes 6 to 19, which brings the record to 20 bytes without hidden padding.
    std::uint8_t Reserved_U8[14];
};
static_assert(sizeof(CONSOLE_EVENT) == 20);

enum : std::uint32_t {
    TARGET_DEVICE_EVENT_NONE = 0,
    TARGET_DEVICE_EVENT_CONSOLE = 1,
    TARGET_DEVICE_EVENT_REMOTE = 2,
};

// Type_U32 must be checked before the union is read: both members begin with a Kind_U32 at the
// same place, but its values mean different things in each.
struct TARGET_DEVICE_EVENT {
    std::uint32_t Type_U32;
    union {
        CONSOLE_EVENT Console;
        REMOTE_EVENT Remote;
    };
};
// 4 bytes of type plus the larger union member, 20 bytes, make 24; a remote event uses only the
// first 8 of those 20.
static_assert(sizeof(TARGET_DEVICE_EVENT) == 24);

class CTargetDevice {
public:
    // Virtual, so that deleting a device through this base also runs the derived destructor, which
    // in the console releases shared state.
    virtual ~CTargetDevice() = default;
    virtual int VirtualScreenOn() = 0;
    virtual int VirtualScreenOff() = 0;
    virtual int ClearScreen(unsigned int fore, unsigned int back) = 0;
    virtual int ClearScreen(unsigned int fore, unsigned int back, unsigned int top, unsigned int left, unsigned int height,
                            unsigned int width) = 0;
    virtual int SetColor(unsigned int fore, unsigned int back) = 0;
    virtual int SetForeColor(unsigned int fore) = 0;
    virtual int SetBackColor(unsigned int back) = 0;
    virtual int DrawHorizontalLine(unsigned int row, unsigned int column, unsigned int length, bool doubleLine, bool) = 0;
    virtual int DrawVerticalLine(unsigned int row, unsigned int column, unsigned int length, bool doubleLine, bool) = 0;
    virtual int Print(const char* text) = 0;
    virtual int PrintLeft(const char* text, int width) = 0;
    virtual int GotoXY(unsigned int x, unsigned int y) = 0;
    virtual int DrawBorder(unsigned int x, unsigned int y, unsigned int width, REMOTE_BORDER_TYPE type) = 0;
    virtual int ShowCursor() = 0;
    virtual int HideCursor() = 0;
    virtual int SetSize(unsigned int rows, unsigned int columns) = 0;
    // The console returns 1 when it has filled an event, the same number as TARGET_DEVICE_FAILED,
    // so this result is not to be read as one of the answer codes above.
    virtual int GetEvent(TARGET_DEVICE_EVENT* event) = 0;
    virtual int GetTextAt(unsigned int x, unsigned int y, unsigned int count, char* buffer, unsigned int size) = 0;
};
