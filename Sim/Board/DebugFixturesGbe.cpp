// The gigabit co-processor board's debug blocks (data ids 34 to 46), as the
// simulated microcode of a healthy idle server answers them: the block of
// the sub-page the PC asked for in word 1 of its input block, with alive
// counters that move at every answer.
#include "Sim/DebugBlock.h"
#include "Sim/DebugMailbox.h"

#include <cstring>
#include <memory>

namespace Sim::DebugFixtures {

std::vector<std::uint8_t> GigabitPage(unsigned page, std::uint8_t sub, std::uint32_t alive)
{
    // The gigabit board of an idle server: both interfaces up, its servers
    // running with no session, no lock held, no transfer; its alive
    // counters move at every answer.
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
                const std::uint8_t mac[6] = {0x00, 0x0E, 0xD6, 0x10, 0x92, static_cast<std::uint8_t>(0x41 + i)};
                for (unsigned k = 0; k < 6; ++k)
                    x.U8(r + 28 + k, mac[k]);
                x.U8(r + 35, static_cast<std::uint8_t>(i + 1));
            }
        } else if (sub == 4) {
            // FTP users: 12-character names without their zero, then the
            // password fields, which the pages never show.
            x.Be32(56, 2);
            x.Text(60, "operator", 12).Text(72, "\x01\x02\x03\x04\x05\x06\x07\x08", 8).Be32(80, 0xFF);
            x.Text(84, "archive", 12).Text(96, "\x01\x02\x03\x04\x05\x06\x07\x08", 8).Be32(104, 0x0F);
        } else if (sub == 5) {
            x.Be16(28, 23).Be32(32, 60000).Be32(40, 1).Text(44, "admin", 12);
        } else {
            x.Be16(28, 21).Be32(20, 8).Be32(24, 1).Be32(32, 30000);
        }
        break;
    case 242:
    case 243:
        // No clip in the database yet, as the clip handler has none.
        x.Be32(4, alive).Be32(8, alive * 3).Be32(16, 0);
        if (sub == 3)
            x.Be32(4, 0).Be32(8, 0);
        break;
    case 244:
        if (sub == 0) {
            // The TCP/IP stack configured, 1,000 loops a second, every
            // activity done, both log channels off.
            x.Be32(4, alive).Be32(20, 1).Be32(24, 1000).Be32(28, 950).Be32(32, 1050);
            x.Be32(36, alive).Be32(40, 1).Be32(44, alive).U8(260, 1).U8(261, 1);
        } else if (sub >= 14) {
            // The ARP table: both gateways resolved.
            x.Be32(4, 2);
            for (unsigned n = 0; n < 2; ++n) {
                const unsigned e = 8 + 12 * n;
                x.Ip(e, 10, 0, static_cast<std::uint8_t>(n), 1);
                const std::uint8_t mac[6] = {0x00, 0x1A, 0x2B, 0x10, 0x00, static_cast<std::uint8_t>(0x01 + n)};
                for (unsigned k = 0; k < 6; ++k)
                    x.U8(e + 4 + k, mac[k]);
                x.U8(e + 10, 2).U8(e + 11, 0);
            }
        } else if (sub <= 3) {
            x.Be32(4, alive);
        }
        // Sub-pages 4 to 11: no lock.
        break;
    case 246:
        // No FTP session; transfers in binary when one opens.
        x.Be32(4, alive).U8(461, 'I');
        break;
    case 250:
        break;
    case 253:
        x.U8(4, 0).U8(5, 1).U8(6, static_cast<std::uint8_t>(45 + alive % 3)).U8(8, 1).U8(9, 1).U8(10, 38);
        for (unsigned k = 2; k < 10; ++k)
            x.U8(4 + 4 * k, 2);
        break;
    default:
        // Alive, no session open.
        x.Be32(4, alive);
        break;
    }
    return x.Bytes();
}

void InstallGigabit(DebugMailbox& mailbox)
{
    const unsigned pages[13] = {240, 241, 242, 243, 244, 245, 246, 247, 248, 249, 250, 252, 253};
    auto alive = std::make_shared<std::uint32_t>(0);
    for (unsigned k = 0; k < 13; ++k) {
        const unsigned page = pages[k];
        mailbox.SetProvider(static_cast<std::int32_t>(34 + k),
                            [page, alive](const DebugMailbox::Input& input, DebugMailbox::Block& block) {
                                const std::uint32_t sub = DebugMailbox::Word(input, 1);
                                const std::vector<std::uint8_t> bytes =
                                    GigabitPage(page, static_cast<std::uint8_t>(sub), ++*alive);
                                std::memcpy(block.data(), bytes.data(), block.size());
                                return true;
                            });
    }
}

} // namespace Sim::DebugFixtures
