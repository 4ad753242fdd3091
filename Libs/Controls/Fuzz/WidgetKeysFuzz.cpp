// Random key sequences into a form holding a drop-down list and an editable
// text: the field never exceeds its maximum length, the caret stays within
// it, and the selection stays among the items.
#include "Form.h"

#include <cstddef>
#include <cstdint>
#include <cstdlib>
#include <cstring>

namespace {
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
    if (size < 1)
        return 0;
    CForm form(25, 80, 0, 15);
    form.SetLocation(FORM_LOCATION_LOCAL_ONLY);
    char none[] = "";
    CDropDownList list(0, 0, none, 1, 1, 0, 7);
    const char* items[] = {"DEBUG", "NORMAL", "CRITICAL", "NO LOG"};
    list.Add(items, 4);
    const unsigned int maxLength = 1 + data[0] % 80;
    CEditableText field(10, 0, "", maxLength, 1, 1, 0, 7);
    form.V_AddControl(&list);
    form.V_AddControl(&field);
    NullDevice dev;
    form.SetTargetDevice(&dev, 0);
    form.ProcessStateMachine();
    form.SetFocus(0);
    for (std::size_t i = 1; i + 1 < size; i += 2) {
        const int key = data[i] | (data[i + 1] << 8);
        if ((key & 0x8000) != 0) {
            const REMOTE_EVENT e{static_cast<std::uint32_t>(64 + (key & 1)),
                                 static_cast<std::int32_t>(static_cast<std::int8_t>(key >> 1))};
            form.V_OnRemoteEvent(&e);
        } else {
            form.V_KeyPressed(key);
        }
        form.V_Paint(&dev);
        if (field.GetTextLength() > CControl::MaxTextLength || field.GetCaretPos() > maxLength)
            std::abort();
        if (list.GetSelectedIndex() >= list.GetNbItems())
            std::abort();
        char text[CControl::MaxTextLength + 1] = {};
        field.GetText(text, sizeof text);
        if (std::strlen(text) > maxLength)
            std::abort();
    }
    return 0;
}
