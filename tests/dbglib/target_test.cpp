// The simulated target through the library's entry points on the test program avr-gcc built for
// CTest (dbg_o0.elf): breakpoints, steps into and over calls, bus breakpoints, stop and reset
// with their status codes and callbacks, registers, memory of the three spaces, the download's
// verification and interrupt vectors. Every wait is a bounded number of idle calls.

#include "ksdbg_simavr.h"

#include <gtest/gtest.h>

#include <array>
#include <cstring>
#include <string>
#include <vector>

namespace {

std::vector<std::uint16_t>& Codes() {
    static std::vector<std::uint16_t> codes;
    return codes;
}

void OnStatus(std::uint16_t code) {
    Codes().push_back(code);
}

// The debugger properties a test sets; the front end makes the buffer empty for a missing one.
std::string& McuProperty() {
    static std::string mcu;
    return mcu;
}

void OnProperty(char* buffer, std::uint32_t capacity) {
    const std::string value = std::string(buffer) == "SimAvrMcu" ? McuProperty() : "";
    std::strncpy(buffer, value.c_str(), capacity - 1);
    buffer[capacity - 1] = '\0';
}

std::uint16_t Status() {
    std::uint16_t status = 0;
    std::uint32_t pc = 0;
    EXPECT_EQ(getDebugStatus(&status, &pc), 0);
    return status;
}

std::uint32_t Pc() {
    std::uint16_t status = 0;
    std::uint32_t pc = 0;
    EXPECT_EQ(getDebugStatus(&status, &pc), 0);
    return pc;
}

std::uint32_t Register(const char* name) {
    std::uint32_t value = 0;
    EXPECT_EQ(getRegisterValue(name, &value), 0) << name;
    return value;
}

// The address of a global, or of a static of the main module.
std::uint32_t Address(const char* name) {
    ksdbgSymbol info{};
    if (getSymbolInfo(name, &info, "") != 0) {
        EXPECT_EQ(getSymbolInfo(name, &info, "dbg_main"), 0u) << name;
    }
    return info.address;
}

ksdbgInstruction InstructionAt(std::uint32_t address) {
    std::array<std::uint8_t, 4> code{};
    EXPECT_EQ(readMemHideBreaks(code.data(), address, 4, 1), 0);
    ksdbgInstruction instruction{};
    (void)dumbDisass(code.data(), 4, address, &instruction);
    return instruction;
}

constexpr std::uint8_t CallKind = 5;

// dbg_o0.elf downloaded into a simulated ATmega328P, as the front end's start leaves it.
class TSimulated : public ::testing::Test {
protected:
    void SetUp() override {
        Codes().clear();
        McuProperty().clear();
        ASSERT_EQ(initObjectInfo(DS_DBGLIB_PROGRAMS, "dbg_o0", nullptr), 0u);
        ASSERT_EQ(initDebug("/", "ATmega328P", OnStatus, OnProperty), 0) << getLastError();
        ASSERT_EQ(reset(1), 0);
        const ksdbgUsedMemory* first = nullptr;
        ASSERT_EQ(getUsedMemory(&first), 0);
        ASSERT_EQ(load(first, nullptr), 0) << getLastError();
        ASSERT_EQ(Status(), KSDBG_STATUS_LOADED);
        Codes().clear();
    }
    void TearDown() override {
        EXPECT_EQ(doneDebug(), 0);
        clearObjectInfo();
    }

    // Runs and idles until the target stops, at most the given number of idle calls.
    static std::uint16_t RunToStop(std::uint32_t until = 0, int idles = 20) {
        EXPECT_EQ(run(until), 0);
        for (int i = 0; i < idles && Status() == KSDBG_STATUS_RUNNING; ++i) {
            EXPECT_EQ(idle(), 0);
        }
        return Status();
    }

    // Steps in assembler until the instruction at the execution point is a call.
    static std::uint32_t StepToCall() {
        for (int i = 0; i < 200; ++i) {
            if (InstructionAt(Pc()).kind == CallKind) {
                return Pc();
            }
            EXPECT_EQ(singleStep(1, 0), 0);
            EXPECT_EQ(Status(), KSDBG_STATUS_STOPPED);
        }
        ADD_FAILURE() << "no call within 200 instructions";
        return 0;
    }

    // Steps over until the step finishes, at most the given number of calls; the status
    // after it. A finished step answers 0 and says so by the callback's stop (5).
    static std::uint16_t StepOver(int calls = 50) {
        for (int i = 0; i < calls; ++i) {
            EXPECT_EQ(singleStep(0, 0), 0);
            if (Status() != KSDBG_STATUS_RUNNING) {
                return Status();
            }
        }
        return Status();
    }
};

TEST_F(TSimulated, ABreakpointStopsAtItsAddressAndIsRunOverOnTheNextRun) {
    const std::uint32_t factorial = Address("Factorial");
    ASSERT_EQ(setBreak(factorial), 0);
    EXPECT_EQ(RunToStop(), KSDBG_STATUS_STOPPED);
    EXPECT_EQ(Pc(), factorial);
    EXPECT_EQ(Codes(), (std::vector<std::uint16_t>{4, 5}));
    // The recursive call comes back to the same breakpoint, one frame deeper.
    const std::uint32_t sp = Register("SP");
    EXPECT_EQ(RunToStop(), KSDBG_STATUS_STOPPED);
    EXPECT_EQ(Pc(), factorial);
    EXPECT_LT(Register("SP"), sp);
    // Cleared, the program runs on into its endless loop.
    ASSERT_EQ(clearAllBreaks(), 0);
    EXPECT_EQ(RunToStop(0, 3), KSDBG_STATUS_RUNNING);
    // A run to an address stops there.
    ASSERT_EQ(stop(), 0);
    ASSERT_EQ(reset(2), 0);
    EXPECT_EQ(RunToStop(factorial), KSDBG_STATUS_STOPPED);
    EXPECT_EQ(Pc(), factorial);
}

TEST_F(TSimulated, StepsGoIntoAndOverCallsAndAStepOverEndsInItsOwnFrame) {
    ASSERT_EQ(setBreak(Address("main")), 0);
    ASSERT_EQ(RunToStop(), KSDBG_STATUS_STOPPED);
    ASSERT_EQ(clearAllBreaks(), 0);
    // The first call of main is the one of Factorial: into it, then over it from the same place.
    const std::uint32_t call = StepToCall();
    const std::uint32_t sp = Register("SP");
    ASSERT_EQ(singleStep(1, 0), 0);
    EXPECT_EQ(Codes().back(), KSDBG_STATUS_STOPPED);
    EXPECT_EQ(Pc(), Address("Factorial"));
    EXPECT_EQ(Register("SP"), sp - 2);

    ASSERT_EQ(reset(2), 0);
    ASSERT_EQ(RunToStop(call), KSDBG_STATUS_STOPPED);
    Codes().clear();
    EXPECT_EQ(StepOver(), KSDBG_STATUS_STOPPED);
    EXPECT_EQ(Pc(), call + InstructionAt(call).length);
    EXPECT_EQ(Register("SP"), sp);
    EXPECT_EQ(Status(), KSDBG_STATUS_STOPPED);
    EXPECT_EQ(Codes().back(), KSDBG_STATUS_STOPPED);

    // Factorial(3) calls Factorial(2), which calls Factorial(1): the inner frames return to the
    // same address below, so only the stack pointer tells the outer return.
    // The next call of Factorial is main's second, of Factorial(3).
    const std::uint32_t factorial = Address("Factorial");
    ASSERT_EQ(setBreak(factorial), 0);
    ASSERT_EQ(RunToStop(), KSDBG_STATUS_STOPPED);
    ASSERT_EQ(clearBreak(factorial), 0);
    const std::uint32_t recursive = StepToCall();
    const std::uint32_t level = Register("SP");
    EXPECT_EQ(StepOver(), KSDBG_STATUS_STOPPED);
    EXPECT_EQ(Pc(), recursive + InstructionAt(recursive).length);
    EXPECT_EQ(Register("SP"), level);
}

TEST_F(TSimulated, AStepOverACallToItsOwnReturnAddressIsOneInstruction) {
    // At -O0 OtherCount reserves its four bytes of locals with two "rcall .+0".
    const std::uint32_t other = Address("OtherCount");
    ASSERT_EQ(RunToStop(other), KSDBG_STATUS_STOPPED);
    for (int i = 0; i < 8 && std::string(InstructionAt(Pc()).text) != "rcall\t.+0"; ++i) {
        ASSERT_EQ(singleStep(1, 0), 0);
    }
    ASSERT_EQ(std::string(InstructionAt(Pc()).text), "rcall\t.+0");
    for (int reservation = 0; reservation < 2; ++reservation) {
        const std::uint32_t pc = Pc();
        const std::uint32_t sp = Register("SP");
        Codes().clear();
        ASSERT_EQ(singleStep(0, 0), 0);
        EXPECT_EQ(Status(), KSDBG_STATUS_STOPPED);
        EXPECT_EQ(Codes(), std::vector<std::uint16_t>{KSDBG_STATUS_STOPPED});
        EXPECT_EQ(Pc(), pc + 2);
        EXPECT_EQ(Register("SP"), sp - 2);
    }
}

TEST_F(TSimulated, ABreakpointInsideASteppedOverCallWins) {
    ASSERT_EQ(setBreak(Address("main")), 0);
    ASSERT_EQ(RunToStop(), KSDBG_STATUS_STOPPED);
    (void)StepToCall();
    ASSERT_EQ(setBreak(Address("Factorial")), 0);
    EXPECT_EQ(StepOver(), KSDBG_STATUS_STOPPED);
    EXPECT_EQ(Pc(), Address("Factorial"));
    EXPECT_EQ(Status(), KSDBG_STATUS_STOPPED);
}

TEST_F(TSimulated, BusBreakpointsStopAfterAWatchedAccessOnly) {
    struct TCase {
        const char* name;
        const char* variable;
        std::uint32_t offset;
        bool onRead;
        bool onWrite;
        std::uint16_t status; // after at most three idle calls
    };
    // Factorial writes gUChar and never reads it; the endless loop reads gTicks and reads and
    // writes gLongLong; nothing touches gChar before gUChar or gIsrCount after gTicks.
    const TCase cases[] = {
        {"write", "gUChar", 0, false, true, KSDBG_STATUS_BUS_STOP},
        {"read_not_written", "gUChar", 0, true, false, KSDBG_STATUS_RUNNING},
        {"read", "gTicks", 3, true, false, KSDBG_STATUS_BUS_STOP},
        {"write_not_read", "gTicks", 0, false, true, KSDBG_STATUS_RUNNING},
        {"access", "gLongLong", 7, true, true, KSDBG_STATUS_BUS_STOP},
        {"neighbour_before", "gChar", 0, true, true, KSDBG_STATUS_RUNNING},
        {"neighbour_after", "gIsrCount", 0, true, true, KSDBG_STATUS_RUNNING},
    };
    for (const TCase& c : cases) {
        SCOPED_TRACE(c.name);
        ASSERT_EQ(clearAllBusBreaks(), 0);
        ASSERT_EQ(reset(2), 0);
        ASSERT_EQ(RunToStop(Address("main")), KSDBG_STATUS_STOPPED);
        ASSERT_EQ(setBusBreak(Address(c.variable) + c.offset, c.onRead ? 1 : 0, c.onWrite ? 1 : 0),
                  0);
        Codes().clear();
        EXPECT_EQ(RunToStop(0, 3), c.status);
        if (c.status == KSDBG_STATUS_BUS_STOP) {
            EXPECT_EQ(Codes().back(), KSDBG_STATUS_BUS_STOP);
        } else {
            ASSERT_EQ(stop(), 0);
        }
    }
}

TEST_F(TSimulated, StopAndResetGiveTheirStatusAndCallbacks) {
    ASSERT_EQ(RunToStop(0, 1), KSDBG_STATUS_RUNNING);
    ASSERT_EQ(stop(), 0);
    EXPECT_EQ(Status(), KSDBG_STATUS_STOPPED);
    EXPECT_NE(Pc(), 0u);
    ASSERT_EQ(reset(2), 0);
    EXPECT_EQ(Status(), KSDBG_STATUS_RESET);
    EXPECT_EQ(Pc(), 0u);
    EXPECT_EQ(Codes(), (std::vector<std::uint16_t>{4, 5, 1}));
}

TEST_F(TSimulated, RegistersReadAndWriteAsRegisterText) {
    ASSERT_EQ(RunToStop(Address("main")), KSDBG_STATUS_STOPPED);
    std::array<char, KSDBG_REGISTER_TEXT_CAPACITY> text{};
    ASSERT_EQ(getRegisters(text.data(), text.size()), 0);
    const std::string registers(text.data());
    EXPECT_EQ(registers.rfind("R0:8=", 0), 0u);
    EXPECT_NE(registers.find(";R31:8="), std::string::npos);
    EXPECT_NE(registers.find(";SREG:8(I:1,T:1,H:1,S:1,V:1,N:1,Z:1,C:1)="), std::string::npos);
    EXPECT_NE(registers.find(";SP:16=" + std::to_string(Register("SP")) + ";"), std::string::npos);
    EXPECT_NE(registers.find(";PC:16=" + std::to_string(Address("main")) + ";"), std::string::npos);
    EXPECT_EQ(registers.find('X'), std::string::npos); // no pointer pairs over R26 to R31
    EXPECT_EQ(registers.back(), ';');

    // R24 and the carry flag written; the data space shows them.
    ASSERT_EQ(setRegisters("R24=171;SREG=1;"), 0) << getLastError();
    EXPECT_EQ(Register("r24"), 171u);
    EXPECT_EQ(Register("SREG"), 1u);
    std::array<std::uint8_t, 1> byte{};
    ASSERT_EQ(readMemHideBreaks(byte.data(), 0x800018, 1, 1), 0);
    EXPECT_EQ(byte[0], 171);
    ASSERT_EQ(readMemHideBreaks(byte.data(), 0x80005F, 1, 1), 0);
    EXPECT_EQ(byte[0], 1);

    // All or nothing: a wrong pair leaves the good one before it unwritten.
    for (const char* wrong :
         {"R24=5;R32=1;", "R24=5;SREG=256;", "R24=5;PC=3;", "R24=5;SP=x;", "R24=5;Q"}) {
        SCOPED_TRACE(wrong);
        EXPECT_NE(setRegisters(wrong), 0);
        EXPECT_NE(std::string(getLastError()), "");
        EXPECT_EQ(Register("R24"), 171u);
    }

    // The pointer pairs and the runs of registers the analyzer names hold wider values, lowest
    // byte first; a pair is written whole.
    ASSERT_EQ(setRegisters("R26=1;R27=2;R28=3;R29=4;R30=5;R31=6;R22=7;R23=8;R25=9;"), 0);
    struct TName {
        const char* name;
        std::uint32_t value;
    };
    const TName names[] = {{"X", 0x0201},       {"y", 0x0403},         {"Z", 0x0605},
                           {"R22:R23", 0x0807}, {"R22:R24", 0xAB0807}, {"R22:R25", 0x09AB0807},
                           {"r30:r31", 0x0605}};
    for (const TName& n : names) {
        SCOPED_TRACE(n.name);
        EXPECT_EQ(Register(n.name), n.value);
    }
    ASSERT_EQ(setRegisters("Y=2302;R22:R23=65535;"), 0) << getLastError();
    EXPECT_EQ(Register("R28"), 2302u % 256);
    EXPECT_EQ(Register("R29"), 2302u / 256);
    EXPECT_EQ(Register("R23"), 255u);
    for (const char* wrong : {"W", "R23:R22", "R20:R24", "R24:", "R24:R32", "XY"}) {
        SCOPED_TRACE(wrong);
        std::uint32_t value = 0;
        EXPECT_NE(getRegisterValue(wrong, &value), 0);
        EXPECT_NE(setRegisters((std::string(wrong) + "=1;").c_str()), 0);
    }
    EXPECT_NE(setRegisters("Y=65536;"), 0);
}

TEST_F(TSimulated, MemoryOfTheThreeSpacesAndVerifyNamingAChangedByte) {
    // Data and EEPROM written and read back; the program's EEPROM byte was downloaded.
    const std::uint8_t pattern[] = {0x12, 0x34};
    std::array<std::uint8_t, 2> back{};
    for (const std::uint32_t address : {Address("gInt"), 0x810010u}) {
        ASSERT_EQ(writeMem(pattern, address, 2), 0) << getLastError();
        ASSERT_EQ(readMemHideBreaks(back.data(), address, 2, 1), 0);
        EXPECT_EQ(back[0], 0x12);
        EXPECT_EQ(back[1], 0x34);
    }
    ASSERT_EQ(readMemHideBreaks(back.data(), Address("gEeprom"), 1, 1), 0);
    EXPECT_EQ(back[0], 0x5A);
    // Outside the flash, data and EEPROM, and across their ends.
    for (const std::uint32_t address : {0x8000u - 1, 0x800900u - 1, 0x810400u - 1, 0x820000u}) {
        EXPECT_NE(readMemHideBreaks(back.data(), address, 2, 1), 0) << address;
        EXPECT_NE(writeMem(pattern, address, 2), 0) << address;
    }

    const ksdbgUsedMemory* first = nullptr;
    ASSERT_EQ(getUsedMemory(&first), 0);
    std::uint32_t difference = 1;
    EXPECT_EQ(verify(first, nullptr, &difference), 0) << getLastError();
    EXPECT_EQ(difference, 0u);
    const std::uint8_t changed = 0x00;
    ASSERT_EQ(writeMem(&changed, 0x0101, 1), 0);
    EXPECT_NE(verify(first, nullptr, &difference), 0);
    EXPECT_EQ(difference, 0x0101u);
}

TEST_F(TSimulated, InterruptVectorsNameTheirJumps) {
    std::uint32_t address = 1;
    ASSERT_EQ(readIntVect(16, &address), 0); // TIMER0_OVF
    EXPECT_EQ(address, Address("__vector_16"));
    ASSERT_EQ(readIntVect(0, &address), 0);
    EXPECT_EQ(address, 26u * 4); // the start-up code behind the 26 vectors
    // The vector window names them by the start-up's labels, which have no type.
    std::array<char, KSDBG_NAME_CAPACITY> name{};
    EXPECT_EQ(findSymbolAdvanced(address, 5, name.data(), name.size()), 0);
    EXPECT_STREQ(name.data(), "__ctors_end");
    ASSERT_EQ(readIntVect(1, &address), 0);
    EXPECT_EQ(findSymbolAdvanced(address, 5, name.data(), name.size()), 0);
    EXPECT_STREQ(name.data(), "__bad_interrupt");
    // A word that is no jump, and a vector past the flash.
    const std::uint8_t nop[] = {0, 0, 0, 0};
    ASSERT_EQ(writeMem(nop, 4 * 3, 4), 0);
    EXPECT_NE(readIntVect(3, &address), 0);
    EXPECT_NE(readIntVect(0x2000, &address), 0);
}

TEST_F(TSimulated, ASleepWithInterruptsOffEndsTheRunWithStatus7) {
    // cli; sleep at the reset address
    const std::uint8_t code[] = {0xF8, 0x94, 0x88, 0x95};
    ASSERT_EQ(writeMem(code, 0, 4), 0);
    EXPECT_EQ(RunToStop(0, 2), KSDBG_STATUS_EXCEPTION);
    EXPECT_EQ(Codes().back(), KSDBG_STATUS_EXCEPTION);
    EXPECT_NE(std::string(getLastError()).find("interrupts off"), std::string::npos);
}

TEST(SimulatedStart, TheMcuComesFromItsPropertyOrTheVariantAndAnUnknownOneFails) {
    McuProperty() = "atmega168p";
    ASSERT_EQ(initDebug("/", "ATmega328P", OnStatus, OnProperty), 0) << getLastError();
    EXPECT_NE(std::string(getIdentification()).find("atmega168p"), std::string::npos);
    McuProperty() = "nochip";
    EXPECT_NE(initDebug("/", "ATmega328P", OnStatus, OnProperty), 0);
    EXPECT_NE(std::string(getLastError()).find("\"nochip\""), std::string::npos);
    std::uint16_t status = 0;
    std::uint32_t pc = 0;
    EXPECT_NE(getDebugStatus(&status, &pc), 0); // nothing to ask after a failed start
    McuProperty().clear();
    EXPECT_EQ(doneDebug(), 0);
}

TEST(SimulatedStart, ACancelledLoadFails) {
    ASSERT_EQ(initObjectInfo(DS_DBGLIB_PROGRAMS, "dbg_o0", nullptr), 0u);
    ASSERT_EQ(initDebug("/", "ATmega328P", OnStatus, OnProperty), 0) << getLastError();
    const ksdbgUsedMemory* first = nullptr;
    ASSERT_EQ(getUsedMemory(&first), 0);
    EXPECT_NE(load(first, [](std::int32_t) { return 0; }), 0);
    EXPECT_NE(std::string(getLastError()), "");
    EXPECT_EQ(doneDebug(), 0);
    clearObjectInfo();
}

TEST(SimulatedStart, WithoutAStatusCallbackAFinishedStepAnswersFinished) {
    ksdbgConnect(nullptr, nullptr);
    ASSERT_EQ(initObjectInfo(DS_DBGLIB_PROGRAMS, "dbg_o0", nullptr), 0u);
    ASSERT_EQ(initDebug("/", "ATmega328P", nullptr, nullptr), 0) << getLastError();
    const ksdbgUsedMemory* first = nullptr;
    ASSERT_EQ(getUsedMemory(&first), 0);
    ASSERT_EQ(load(first, nullptr), 0);
    EXPECT_EQ(singleStep(1, 0), KSDBG_STEP_FINISHED);
    EXPECT_EQ(Status(), KSDBG_STATUS_STOPPED);
    EXPECT_EQ(doneDebug(), 0);
    clearObjectInfo();
}

} // namespace
