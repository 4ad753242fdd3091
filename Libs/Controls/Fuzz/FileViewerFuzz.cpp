// Random file contents through the file viewer's index and painting: every
// indexed line lies inside the file, the index is bounded, and every row
// painted fits the panel width.
#include "FileViewer.h"

#include <unistd.h>

#include <cstddef>
#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <string>

#include "QrvFuzz.h"

namespace {
// Stands in for a terminal: drawing calls do nothing and report 0, while the two text calls abort
// on bad arguments so that the fuzzer records a crash.
class CheckingDevice : public CTargetDevice {
public:
    // Has to be set before painting, since PrintLeft aborts when the width it is given differs
    // from this one.
    unsigned int width = 0;
    int VirtualScreenOn() override { return 0; }
    int VirtualScreenOff() override { return 0; }
    int ClearScreen(unsigned, unsigned) override { return 0; }
    int ClearScreen(unsigned, unsigned, unsigned, unsigned, unsigned, unsigned) override { return 0; }
    int SetColor(unsigned, unsigned) override { return 0; }
    int SetForeColor(unsigned) override { return 0; }
    int SetBackColor(unsigned) override { return 0; }
    int DrawHorizontalLine(unsigned, unsigned, unsigned, bool, bool) override { return 0; }
    int DrawVerticalLine(unsigned, unsigned, unsigned, bool, bool) override { return 0; }
    int Print(const char* t) override
    {
        if (t == nullptr)
            std::abort();
        return 0;
    }
    int PrintLeft(const char* t, int w) override
    {
        // The null test comes first because strlen needs a valid pointer. The length must stay
        // below the buffer size, which leaves room for the terminator.
        if (t == nullptr || w != static_cast<int>(width) || std::strlen(t) >= CFileViewer::LineBufferSize)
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

// The path is worked out once and reused, so inputs overwrite one file per process, and parallel
// fuzzers do not share it.
std::string TempPath()
{
    static std::string path;
    if (path.empty()) {
        const char* dir = std::getenv("TMPDIR");
        path = std::string(dir != nullptr ? dir : "/tmp") + "/viewerfuzz." + std::to_string(getpid());
    }
    return path;
}
} // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size)
{
    // The controls' registry lives while any control does: one kept for the
    // program, so an input does not rebuild it.
    static CFileViewer keeper(0, 0, 80, "", 1, 0, 7);
    // Three bytes steer the run and at least one must remain, so the file written is not empty.
    if (size < 4)
        return 0;
    // The remainders give rows 0 to 63, heights 1 to 30 and key counts 0 to 15. Bytes 2, 16 and 6
    // mean row 2, height 17 and 6 keys.
    const unsigned int startRow = data[0] % 64;
    const unsigned int height = 1 + data[1] % 30;
    const int keys = data[2] % 16;
    data += 3;
    size -= 3;
    const std::string path = TempPath();
    std::FILE* f = std::fopen(path.c_str(), "wb");
    // A temporary file that cannot be created says nothing about the viewer, so the input is
    // skipped rather than reported.
    if (f == nullptr)
        return 0;
    std::fwrite(data, 1, size, f);
    // Closing flushes the buffered bytes, so the viewer reads the complete file.
    std::fclose(f);

    CFileViewer viewer(0, 0, 80, "", 1, 0, 7);
    if (!viewer.SetFilePath(path.c_str()))
        std::abort();
    if (viewer.GetLineCount() < 1 || viewer.GetLineCount() > CFileViewer::MaxIndexEntries)
        std::abort();
    viewer.SetHeight(height);
    viewer.SetStartingRow(startRow);
    CheckingDevice dev;
    dev.width = 80;
    // The bound is inclusive, so even a key count of 0 paints once. Moving down and jumping to the
    // end alternate, and the last key is not followed by a paint.
    for (int k = 0; k <= keys; ++k) {
        viewer.V_Paint(&dev);
        viewer.V_KeyPressed(k % 2 == 0 ? KEY_DOWN : KEY_END);
    }
    std::remove(path.c_str());
    return 0;
}

QRV_FUZZ_SEEDS(seeds)
{
    // Starting row, height, key count, then the file.
    using namespace std::string_literals;
    // The literal is split after the third byte because a hex escape would otherwise swallow the
    // digits of the date.
    seeds.Add("log", "\x02\x10\x06" "2024-02-29 12:00:01 INFO started\n2024-02-29 12:00:02 WARN disk 3 slow\r\n"
                     "\tindented line with a tab\nlast line without end"s);
    std::string longLine(3000, 'x');
    // The s suffix keeps the leading zero byte, where a plain C string would end.
    seeds.Add("long-line", "\x00\x05\x03"s + longLine + "\n\n\nshort\n");
    // Bytes 63, 29 and 15 reach the top of the ranges: row 63, height 30 and 15 keys.
    seeds.Add("binary", "\x3F\x1D\x0F\x00\x01\x02\r\r\n\xFF\xFE\x1B[2J\n"s);
}
