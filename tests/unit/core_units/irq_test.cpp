#include "core/corestate.h"
#include "core/io_registers.h"
#include "core/irq.h"
#include "units_fixture.h"

namespace {
class IrqTest : public UnitsTest {};

// A write of a processor's own interrupt registers ends the pass (asks for a reschedule) exactly
// when the check between passes has something to do after it: an enabled request with the master
// enable set (the interrupt is entered) or with the processor halted (it wakes). Anything else
// (an acknowledge, a master disable, an enable of nothing requested) leaves the pass running.
TEST_F(IrqTest, AnInterruptRegisterWriteEndsThePassOnlyWhenARequestBecomesTakable) {
    constexpr u32 VBLANK = 1u << IRQ_BIT_VBLANK, TIMER0 = 1u << IRQ_BIT_TIMER0, FIFO = 1u << IRQ_BIT_IPCSYNC;
    enum Register { IME, IE, IF };
    struct Case {
        const char* name;
        u32 ime, ie, requested;
        bool halted;
        Register reg;
        u32 value;
        bool reschedules;
    };
    constexpr Case CASES[] = {
        {"master enable with a request enabled", 0, VBLANK, VBLANK, false, IME, 1, true},
        {"master enable with nothing requested", 0, VBLANK, 0, false, IME, 1, false},
        {"master enable with a request not enabled", 0, VBLANK, TIMER0, false, IME, 1, false},
        {"master disable with a request enabled", 1, VBLANK, VBLANK, false, IME, 0, false},
        {"master enable written as even", 0, VBLANK, VBLANK, false, IME, 2, false},
        {"acknowledge of the only request", 1, VBLANK, VBLANK, false, IF, VBLANK, false},
        {"acknowledge leaving an enabled request", 1, VBLANK | TIMER0, VBLANK | TIMER0, false, IF, VBLANK,
         true},
        {"acknowledge leaving a request not enabled", 1, VBLANK, VBLANK | TIMER0, false, IF, VBLANK, false},
        {"enable of a request, master enable set", 1, 0, TIMER0, false, IE, TIMER0, true},
        {"enable of a request, master enable clear", 0, 0, TIMER0, false, IE, TIMER0, false},
        {"enable of a request, master enable clear, halted", 0, 0, TIMER0, true, IE, TIMER0, true},
        {"enable of nothing requested", 1, 0, TIMER0, false, IE, FIFO, false},
        {"disable of the only enabled request", 1, TIMER0, TIMER0, false, IE, 0, false},
    };
    for (int cpu = 0; cpu < 2; ++cpu)
        for (const Case& c : CASES) {
            Irq_Reset();
            irq.ime[cpu] = c.ime;
            irq.ie[cpu] = c.ie;
            irq.iflags[cpu] = c.requested;
            arm9Cpu.haltFlags = arm7Cpu.haltFlags = 0;
            (cpu ? arm7Cpu : arm9Cpu).haltFlags = c.halted ? 3 : 0;
            rescheduleRequested.store(0);
            runnerCheckRequested.store(0);
            switch (c.reg) {
            case IME:
                Irq_WriteIME(cpu, c.value);
                break;
            case IE:
                Irq_WriteIE(cpu, c.value);
                break;
            case IF:
                Irq_WriteIF(cpu, c.value);
                break;
            }
            EXPECT_EQ(rescheduleRequested.load() != 0, c.reschedules) << "cpu " << cpu << ": " << c.name;
            if (c.reschedules) {
                EXPECT_NE(runnerCheckRequested.load(), 0) << "cpu " << cpu << ": " << c.name;
            }
        }
    Irq_Reset();
    rescheduleRequested.store(0);
    runnerCheckRequested.store(0);
}

} // namespace
