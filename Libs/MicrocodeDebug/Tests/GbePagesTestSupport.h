#pragma once
// What the gigabit pages' tests share: one renderer, a block of 1,240 bytes
// and a board area, drawn on the process's console.
#include "ScreenTestSupport.h"

#include <BrzPgGbe.h>
#include <BrzPgGbeDraw.h>

#include <cstring>
#include <string>

namespace GbeTest {

using MicrocodeDebugTest::BlockBuilder;
using MicrocodeDebugTest::Grid;

// A label at column 3 and its value at `column` (22 by default).
inline std::string LV(const std::string& label, const std::string& value, std::size_t column = 22)
{
    std::string row = "  " + label;
    if (row.size() < column - 1)
        row.resize(column - 1, ' ');
    return row + value;
}

class GbeFixture : public ::testing::Test {
public:
    // A block answered for sub-page `sub`.
    static BlockBuilder Block(std::uint8_t sub)
    {
        BlockBuilder b;
        b.U8(0, sub);
        return b;
    }

protected:
    void SetUp() override
    {
        CScreen::getInstance().setColor(7, 0);
        CScreen::getInstance().clear();
    }
    int ShowResult(unsigned page, std::uint8_t sub, const BlockBuilder& b, int redraw = 1, BRZXGBECOMRAM* area = nullptr)
    {
        if (page >= 240 && page <= 255)
            pg.mpSubPage_U8[page - 240] = sub;
        b.CopyTo(block, sizeof block);
        return pg.ShowDbgPg(page, block, area, redraw);
    }
    Grid Show(unsigned page, std::uint8_t sub, const BlockBuilder& b, int redraw = 1, BRZXGBECOMRAM* area = nullptr)
    {
        ShowResult(page, sub, b, redraw, area);
        return Grid::Snapshot();
    }

    BrzPgGbe pg;
    unsigned char block[BrzPgGbe::BlockSize] = {};
};

} // namespace GbeTest
