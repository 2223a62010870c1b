#!/usr/bin/env python3
"""Runs a timer-and-serial AVR program in simavr (tests/tools/avr_run.c) and checks its timing.

The program: Timer0 compare A in CTC mode every 1 ms at 16 MHz (vector 14), and every 50th
interrupt the four bytes "UART" at 9600 baud through USART0. Checked: at least 150 interrupts,
every interval after the first 16000 +- 16 cycles and their mean within +- 1 cycle; UBRR0 = 103,
UCSR0C = 0x06, U2X0 clear, TXEN0 set; four bursts "UART" 800000 +- 64 cycles apart; the spacing of
the bytes inside a burst equal to simavr's byte model within 2 %.

Usage: check_timer_uart.py HARNESS (--source FILE.c | --elf FILE.elf) --work FOLDER
"""
import argparse
import os
import statistics
import subprocess
import sys

FREQUENCY = 16_000_000
VECTOR = 14  # TIMER0_COMPA
# 200 ms hold only three bursts: the 50th, 100th and 150th interrupt; the 200th comes 155 cycles
# after 200 ms. Ten more milliseconds take in the fourth.
MILLISECONDS = 210
TIMER_PERIOD = 16000
TIMER_TOLERANCE = 16
BURST_PERIOD = 800_000
BURST_TOLERANCE = 64
BURSTS = 4
# simavr 1.6 counts 11 bit times for an 8N1 byte: 11 * 16 * (UBRR0 + 1) = 18304 cycles at
# UBRR0 = 103 (9615 baud); measured once against the installed simavr (bytes 18304 cycles apart,
# the first of a burst 18338 after the burst's start). Real hardware takes 10 bit times (16640
# cycles), and simavr draws no TXD waveform, so the baud rate is checked through the register
# value and this byte timing, not through edges.
SIMAVR_BYTE_CYCLES = 18304
BYTE_TOLERANCE = 0.02
BURST_GAP = 100_000  # bytes further apart than this start a new burst


def fail(problems):
    for p in problems:
        print("FAIL:", p)
    sys.exit(1)


def compile_source(source, work):
    elf = os.path.join(work, "timer_uart.elf")
    subprocess.run(["avr-gcc", "-mmcu=atmega328p", "-Os", "-Wall", "-Wextra", "-Werror",
                    "-DF_CPU=16000000UL", "-o", elf, source], check=True)
    return elf


def run(harness, elf):
    done = subprocess.run([harness, elf, "atmega328p", str(FREQUENCY), str(MILLISECONDS),
                           str(VECTOR)], check=True, capture_output=True, text=True)
    interrupts, uart, registers = [], [], {}
    for line in done.stdout.splitlines():
        fields = line.split()
        if fields[:1] == ["INT"]:
            interrupts.append(int(fields[1]))
        elif fields[:1] == ["UART"]:
            uart.append((int(fields[1]), int(fields[2], 16)))
        elif fields[:1] == ["REG"]:
            registers[fields[1]] = int(fields[2], 16)
    return interrupts, uart, registers


def check_timer(interrupts, problems):
    if len(interrupts) < 150:
        problems.append(f"{len(interrupts)} timer interrupts, at least 150 expected")
        return
    deltas = [b - a for a, b in zip(interrupts, interrupts[1:])]
    wrong = [d for d in deltas if abs(d - TIMER_PERIOD) > TIMER_TOLERANCE]
    if wrong:
        problems.append(f"timer intervals off {TIMER_PERIOD} +- {TIMER_TOLERANCE}: {wrong[:5]}")
    mean = statistics.mean(deltas)
    if abs(mean - TIMER_PERIOD) > 1:
        problems.append(f"mean timer interval {mean}, {TIMER_PERIOD} +- 1 expected")


def check_registers(registers, problems):
    expected = [("UBRR0", registers.get("UBRR0") == 103, "103"),
                ("UCSR0C", registers.get("UCSR0C") == 0x06, "0x06"),
                ("UCSR0A", registers.get("UCSR0A", 0xFF) & 0x02 == 0, "U2X0 clear"),
                ("UCSR0B", registers.get("UCSR0B", 0) & 0x08 != 0, "TXEN0 set")]
    for name, ok, what in expected:
        if not ok:
            problems.append(f"{name} = {registers.get(name)}, {what} expected")


def check_uart(uart, problems):
    bursts = []
    for cycle, byte in uart:
        if not bursts or cycle - bursts[-1][-1][0] > BURST_GAP:
            bursts.append([])
        bursts[-1].append((cycle, byte))
    if len(bursts) < BURSTS:
        problems.append(f"{len(bursts)} serial bursts, {BURSTS} expected")
        return
    bursts = bursts[:BURSTS]
    for burst in bursts:
        text = bytes(b for _, b in burst).decode("latin-1")
        if text != "UART":
            problems.append(f"burst {text!r}, 'UART' expected")
    starts = [burst[0][0] for burst in bursts]
    for a, b in zip(starts, starts[1:]):
        if abs(b - a - BURST_PERIOD) > BURST_TOLERANCE:
            problems.append(f"bursts {b - a} cycles apart, {BURST_PERIOD} +- {BURST_TOLERANCE}")
    spacing = statistics.median(b[0] - a[0] for burst in bursts for a, b in zip(burst, burst[1:]))
    if abs(spacing - SIMAVR_BYTE_CYCLES) > SIMAVR_BYTE_CYCLES * BYTE_TOLERANCE:
        problems.append(f"bytes {spacing} cycles apart, {SIMAVR_BYTE_CYCLES} +- 2 % expected")


def main():
    parser = argparse.ArgumentParser()
    parser.add_argument("harness")
    parser.add_argument("--source")
    parser.add_argument("--elf")
    parser.add_argument("--work", required=True)
    args = parser.parse_args()
    os.makedirs(args.work, exist_ok=True)
    elf = args.elf if args.elf else compile_source(args.source, args.work)
    interrupts, uart, registers = run(args.harness, elf)
    problems = []
    check_timer(interrupts, problems)
    check_registers(registers, problems)
    check_uart(uart, problems)
    if problems:
        fail(problems)
    print(f"{len(interrupts)} interrupts, {len(uart)} serial bytes: timing as expected")


if __name__ == "__main__":
    main()
