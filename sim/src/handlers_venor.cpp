// Venor 2.1 and 2.2 encoders: mode commands on memory ranges of 16-bit
// words, encoder reset, test values and commands, position blocks.
#include "handlers.h"

namespace tavosim::detail {

namespace {
// Carries out encoder commands on a simulated memory of 256 words for each range and block.
// Operation 2 selects range and block and stores them in the axis; later reads and writes go to
// that selection, so the order of commands matters. Both command sets run through one switch, but
// Venor22 answers with a longer block that adds two pieces of information to status and position.
constexpr uint8_t kMaxRange = 0x3F;

// Creates the selected memory on first use, filled with zeros. Range 2, block 5 has the key
// 0x0205. The identification is written only at creation, so later writes to those words last.
std::array<uint16_t, 256> &Memory(AxisState &a)
{
    const uint16_t key = static_cast<uint16_t>(a.memRange << 8 | a.memBlock);
    auto [it, fresh] = a.memory.try_emplace(key);
    if (fresh && key == 0) {    // range 0 block 0: the encoder's identification
        it->second[0] = 0x5645; // "VE"
        it->second[1] = 0x4E4F; // "NO"
        it->second[2] = a.cfg.interface == AxisInterface::Venor22 ? 0x0202 : 0x0201;
        it->second[3] = 4096; // counts per unit
    }
    return it->second;
}

// Test command 5 with range 2 selected makes the last word 0x0502.
void Block(Context &c, int a, uint16_t info1Status, uint16_t info1)
{
    const AxisState &ax = c.st().axes[a];
    c.put16(c.model.statusWord(a));
    c.putPos(ax.raw);
    c.put16(info1Status);
    c.put16(info1);
    c.put16(0x0002); // additional information 2: the selected range and test command
    c.put16(static_cast<uint32_t>(ax.testCommand) << 8 | ax.memRange);
}

void VenorModeCmdCmd(Context &c)
{
    const int a = c.axis();
    if (a < 0)
        return c.status32(Tavo_InvChannel);
    AxisState &ax = c.st().axes[a];
    if (!ax.venor())
        return c.status32(Tavo_InvChannel);
    if (c.st().streaming || !ax.supplyOn)
        return c.status32(Tavo_AccNotAllowed);
    const bool v22 = ax.cfg.interface == AxisInterface::Venor22;
    const uint8_t code = c.u8(1), addr = c.u8(2);
    const uint32_t data = c.u16(3);
    // Venor22 codes lie 10 higher, so its 13 and the other set's 3 are both operation 3. A Venor22
    // code below 11 falls under 1 and is refused.
    const int op = v22 ? code - 10 : code;
    if (op < 1 || op > 7 || (v22 && op == 6))
        return c.status32(Tavo_FuncNotSupp);
    uint16_t info1Status = 0x0001; // additional information 1: temperature in 0.1 degrees
    // The configured value counts 1/4096 degree: 81920 is 20 degrees and gives 200.
    uint16_t info1 = static_cast<uint16_t>(c.model.config.temperature * 10 / 4096);
    switch (op) {
    case 2:
        if (addr > kMaxRange)
            return c.status32(Tavo_ParamInvalid);
        ax.memRange = addr;
        ax.memBlock = v22 ? static_cast<uint8_t>(data) : 0;
        break;
    case 3:
        // A read replaces the temperature by the word, and its status names the address: 0x8005
        // for address 5.
        info1Status = static_cast<uint16_t>(0x8000 | addr);
        info1 = Memory(ax)[addr];
        if (!v22) {
            c.put32(info1);
            c.put32(0);
            return;
        }
        break;
    case 4:
        Memory(ax)[addr] = static_cast<uint16_t>(data);
        break;
    case 5:
        // Clears bits 2 and 3 and keeps the lower two: 0x0F becomes 0x03.
        ax.errorMask &= static_cast<uint8_t>(~0x0Cu);
        break;
    case 6: { // test value of the last test command
        const auto counter = static_cast<uint64_t>(ax.counter());
        c.put32(static_cast<uint32_t>(counter));
        // The upper half holds the test command, the lower half bits 32 to 47 of the counter.
        c.put32(static_cast<uint32_t>(ax.testCommand) << 16 |
                static_cast<uint32_t>(counter >> 32 & 0xFFFF));
        return;
    }
    case 7:
        ax.testCommand = addr;
        break;
    default:
        break;
    }
    if (v22)
        return Block(c, a, info1Status, info1);
    c.put16(c.model.statusWord(a));
    c.putPos(ax.raw);
}

void GetIncrAndAbsPosCmd(Context &c)
{
    const int a = c.axis();
    if (a < 0 || !c.st().axes[a].venor())
        return c.status32(Tavo_InvChannel);
    const AxisState &ax = c.st().axes[a];
    c.put16(c.model.statusWord(a));
    c.putPos(ax.raw);
    c.put16(c.model.statusWord(a));
    c.putPos(ax.counter());
}

} // namespace

void RegisterVenorHandlers(HandlerTable &t)
{
    t[cmd::VenorModeCmd] = VenorModeCmdCmd;
    t[cmd::GetIncrAndAbsPos] = GetIncrAndAbsPosCmd;
}

} // namespace tavosim::detail
