// The gigabit board probes.
#include "ScreenProbes.h"

#include <Sim/DebugBlock.h>

namespace ScreenProbes {
using Sim::DebugBlock;

// Writes the gigabit board's answers field by field at fixed byte offsets into a DebugBlock and
// returns its bytes. For a page, byte 0 takes the sub-page, the page number picks the layout, and
// the sub-page may refine it by overwriting fields written just before. The shared area has a
// single layout. Both take `alive` from the caller and keep no state, so a test moves the counters
// by calling again with another value.
std::vector<std::uint8_t> GigabitPage(unsigned page, std::uint8_t sub, std::uint32_t alive)
{
    DebugBlock x;
    x.U8(0, sub);
    switch (page) {
    case 240:
        if (sub == 0) {
            x.Be32(4, 0x47424531).Be32(8, 2).Be32(12, 0x00010203).Be32(16, 0x00020001).Be32(20, 2);
            for (unsigned i = 0; i < 2; ++i) {
                const unsigned r = 24 + 52 * i;
                x.Text(r, i == 0 ? "gbe0" : "gbe1", 16).Ip(r + 16, 10, 0, static_cast<std::uint8_t>(i), 20);
                x.Ip(r + 20, 10, 0, static_cast<std::uint8_t>(i), 1).Ip(r + 24, 255, 255, 255, 0);
                for (unsigned k = 0; k < 6; ++k)
                    x.U8(r + 28 + k, static_cast<std::uint8_t>(0x10 * (i + 1) + k));
                x.U8(r + 35, static_cast<std::uint8_t>(i + 1));
            }
        } else if (sub == 4) {
            // FTP users: 12-character names without their zero, then the
            // password fields with marker bytes the pages must never show.
            x.Be32(56, 2);
            // A user takes 24 bytes: name, 8-byte password field, then a word. This name fills its
            // 12 bytes, so only a length-bound read stops before the password at 72.
            x.Text(60, "OPERATOR0001", 12).Text(72, "PASSWORD", 8).Be32(80, 0xFF);
            x.Text(84, "archive", 12).Text(96, "PASSWORD", 8).Be32(104, 0x0F);
        } else if (sub == 5) {
            x.Be16(28, 23).Be32(32, 60000).Be32(40, 1).Text(44, "TELNETADMIN1", 12).Text(56, "PASSWORD", 8);
        } else {
            x.Be16(28, 21).Be32(20, 8).Be32(24, 1).Be32(32, 30000);
        }
        break;
    case 242:
    case 243:
        // Sub-page 3 reuses bytes 4 to 7 and 11, so its writes must follow these.
        x.Be32(4, alive).Be32(8, alive * 3).Be32(16, 1200);
        if (sub == 3)
            x.Be16(4, 1).U8(6, 0x82).U8(7, 1).U8(11, 'A').Be16(12, 42);
        break;
    case 244:
        x.Be32(4, alive).Be32(20, 1).Be32(24, 1000);
        if (sub >= 4 && sub <= 11) {
            // A valid lock and a released one.
            x.Be32(4, 0x1C324ED0).Be32(8, 42).Be32(12, alive).U8(22, 0x02).U8(23, 'A').Text(24, "LOCK0001", 8);
            // The second lock repeats the first one's fields 30 bytes further on: 4 becomes 34, 22
            // becomes 52.
            x.Be32(34, 0).Be32(38, 43).U8(52, 0x01).U8(53, 'B');
        } else if (sub >= 14) {
            x.Be32(4, 3);
            const std::uint8_t states[3] = {2, 1, 3};
            for (unsigned n = 0; n < 3; ++n) {
                const unsigned e = 8 + 12 * n;
                x.Ip(e, 10, 0, 0, static_cast<std::uint8_t>(10 + n));
                for (unsigned k = 0; k < 6; ++k)
                    x.U8(e + 4 + k, static_cast<std::uint8_t>(0xA0 + n * 6 + k));
                x.U8(e + 10, states[n]).U8(e + 11, static_cast<std::uint8_t>(4 * n));
            }
        }
        break;
    case 246:
        // A busy FTP session.
        x.Be32(4, alive).Text(20, "remote", 12).Text(32, "/clips", 24).Text(104, "LIST", 32).Text(136, "226 Done", 32);
        break;
    case 250:
        break;
    case 253:
        // Byte 6 cycles through 45, 46 and 47 as `alive` grows.
        x.U8(4, 0).U8(5, 1).U8(6, static_cast<std::uint8_t>(45 + alive % 3)).U8(8, 1).U8(9, 1).U8(10, 38);
        for (unsigned k = 2; k < 10; ++k)
            x.U8(4 + 4 * k, 2);
        break;
    default:
        x.Be32(4, alive).Be32(8, 2);
        break;
    }
    return x.Bytes();
}

std::vector<std::uint8_t> GigabitArea(std::uint32_t alive)
{
    DebugBlock x(1208);
    x.U8(0, 2).U8(1, 0).U8(2, 1).U8(3, 0x01).U8(4, 0x01).Be32(8, alive).Be32(12, alive * 2);
    x.Be32(1172, 0x00010002).Be32(1176, alive).Be32(1180, 0x00030004).Be32(1184, alive * 2);
    for (unsigned k = 0; k < 8; ++k)
        x.Be16(824 + 2 * k, static_cast<std::uint16_t>(0x0100 + k));
    for (unsigned k = 0; k < 10; ++k)
        x.Be16(840 + 2 * k, static_cast<std::uint16_t>(0x0200 + k));
    // The first text's 80 bytes end at 720 and the second's 100 at 824, where the half-words
    // start.
    x.Be32(632, 0x0000DEAD).Be32(636, 1).Text(640, "task ftp: watchdog expired after 5000 ms in session 2", 80);
    x.Be32(720, 1).Text(724, "link 2 down", 100);
    // Host-to-board mailbox: a GETCONFIG done; board-to-host: idle.
    x.U8(16, 0x80).U8(17, 3).U8(18, 0x00);
    for (unsigned k = 0; k < 16; ++k)
        x.U8(20 + k, static_cast<std::uint8_t>(0x41 + k));
    return x.Bytes();
}

} // namespace ScreenProbes
