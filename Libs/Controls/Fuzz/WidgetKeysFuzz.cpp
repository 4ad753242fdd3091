// Random key sequences into a form holding a drop-down list and an editable
// text: the field never exceeds its maximum length, the caret stays within
// it, and the selection stays among the items.
#include "Form.h"

#include <cstddef>
#include <cstdint>
#include <cstdlib>
#include <cstring>
#include <vector>

#include "QrvFuzz.h"

namespace {
// Ignores drawing, since this test checks the state of the controls rather than their output. The
// one check is for null text in PrintLeft.
class NullDevice : public CTargetDevice {
public:
    int VirtualScreenOn() override { return 0; }
    int VirtualScreenOff() override { return 0; }
    int ClearScreen(unsigned, unsigned) override { return 0; }
    int ClearScreen(unsigned, unsigned, unsigned, unsigned, unsigned, unsigned) override { return 0; }
    int SetColor(unsigned, unsigned) override { return 0; }
    int SetForeColor(unsigned) override { return 0; }
    int SetBackColor(unsigned) override { return 0; }
    int DrawHorizontalLine(unsigned, unsigned, unsigned, bool, bool) override { return 0; }
    int DrawVerticalLine(unsigned, unsigned, unsigned, bool, bool) override { return 0; }
    int Print(const char*) override { return 0; }
    int PrintLeft(const char* t, int) override
    {
        if (t == nullptr)
            std::abort();
        return 0;
    }
    int GotoXY(unsigned, unsigned) override { return 0; }
    int DrawBorder(unsigned, unsigned, unsigned, REMOTE_BORDER_TYPE) override { return 0; }
    int ShowCursor() override { return 0; }
    int HideCursor() override { return 0; }
    int SetSize(unsigned, unsigned) override { return 0; }
    int GetEvent(TARGET_DEVICE_EVENT*) override { return 0; }
    int GetTextAt(unsigned, unsigned, unsigned, char*, unsigned) override { return 0; }
};
} // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size)
{
    // The controls' registry lives while any control does: one kept for the
    // program, so an input does not rebuild it.
    static CEditableText keeper(0, 0, "", 1, 0, 0, 0, 7);
    // One byte is enough: it sets the field's length, and the key sequence may be empty.
    if (size < 1)
        return 0;
    CForm form(25, 80, 0, 15);
    form.SetLocation(FORM_LOCATION_LOCAL_ONLY);
    char none[] = "";
    CDropDownList list(0, 0, none, 1, 1, 0, 7);
    const char* items[] = {"DEBUG", "NORMAL", "CRITICAL", "NO LOG"};
    list.Add(items, 4);
    // Ranges from 1 to 80, so the field can hold at least one character.
    const unsigned int maxLength = 1 + data[0] % 80;
    CEditableText field(10, 0, "", maxLength, 1, 1, 0, 7);
    form.V_AddControl(&list);
    form.V_AddControl(&field);
    NullDevice dev;
    form.SetTargetDevice(&dev, 0);
    form.ProcessStateMachine();
    form.SetFocus(0);
    // Reads whole pairs after the first byte. With 4 bytes, one key comes from bytes 1 and 2, and
    // byte 3 is ignored.
    for (std::size_t i = 1; i + 1 < size; i += 2) {
        const int key = data[i] | (data[i + 1] << 8);
        if ((key & 0x8000) != 0) {
            // Bit 0 picks identifier 64 or 65, and the next eight bits are the signed value. For
            // 0x81FB, bit 0 is set and shifting right leaves 0xFD in the low byte, giving
            // identifier 65 and value -3.
            const REMOTE_EVENT e{static_cast<std::uint32_t>(64 + (key & 1)),
                                 static_cast<std::int32_t>(static_cast<std::int8_t>(key >> 1))};
            form.V_OnRemoteEvent(&e);
        } else {
            form.V_KeyPressed(key);
        }
        form.V_Paint(&dev);
        // The caret may equal the maximum, since it can stand after the last character. The
        // stricter limit on the text itself is checked below.
        if (field.GetTextLength() > CControl::MaxTextLength || field.GetCaretPos() > maxLength)
            std::abort();
        // Four items were added, so the index must stay between 0 and 3 after each key.
        if (list.GetSelectedIndex() >= list.GetNbItems())
            std::abort();
        // Zero-filled, with one byte beyond the longest text, so strlen finds an end even if
        // nothing is copied.
        char text[CControl::MaxTextLength + 1] = {};
        field.GetText(text, sizeof text);
        if (std::strlen(text) > maxLength)
            std::abort();
    }
    return 0;
}

QRV_FUZZ_SEEDS(seeds)
{
    // The field's maximum length, then keys (16 bits, little-endian; the
    // top bit makes a remote event).
    const auto make = [](std::uint8_t maximum, std::initializer_list<unsigned> keys) {
        std::vector<std::uint8_t> bytes{maximum};
        for (unsigned key : keys)
            QrvFuzz::PutLe(bytes, key, 2);
        return bytes;
    };
    seeds.Add("list", make(12, {KEY_ENTER, KEY_DOWN, KEY_DOWN, KEY_ENTER, KEY_TAB, KEY_UP, KEY_PAGE_DOWN, KEY_ESCAPE}));
    // Byte 5 gives a maximum of 6, which the letters a to f fill exactly; the deletions that
    // follow exercise editing in a full field.
    seeds.Add("edit", make(5, {KEY_TAB, 'a', 'b', 'c', 'd', 'e', 'f', KEY_LEFT, KEY_LEFT, KEY_BACKSPACE, KEY_DELETE,
                               KEY_HOME, 'z', KEY_END, KEY_RIGHT, KEY_ENTER}));
    // The first three entries are remote events with values 5, -3 and 127, covering both signs and
    // the upper limit. Byte 79 gives the longest field, 80.
    seeds.Add("remote", make(79, {0x8000 | (5 << 1), 0x8001 | (0xFD << 1), 0x8000 | (0x7F << 1), KEY_TAB, 0x8001,
                                  KEY_CTRL | 'c', KEY_SHIFT | KEY_TAB}));
}
