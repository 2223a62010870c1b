/* Runs an AVR program in simavr for a stretch of simulated time and prints what the checks of a
 * timer and a serial channel need, one fact a line:
 *   INT <cycle>        entry into the interrupt routine of the watched vector
 *   UART <cycle> <hex> a byte the first USART sends
 *   REG <name> <hex>   the USART's registers at the end
 *   END <cycle>
 * Usage: avr_run FILE.elf MCU FREQUENCY_HZ MILLISECONDS VECTOR
 * Exit code 0, or 2 for a wrong call, a file simavr cannot load or a program that crashed. */

#include <sim_avr.h>
#include <sim_elf.h>
#include <sim_interrupts.h>
#include <sim_io.h>
#include <avr_uart.h>

#include <stdint.h>
#include <stdio.h>
#include <stdlib.h>
#include <string.h>

/* Data-space addresses of the ATmega328P's first USART. */
enum { UCSR0A = 0xC0, UCSR0B = 0xC1, UCSR0C = 0xC2, UBRR0L = 0xC4, UBRR0H = 0xC5 };

static void OnInterrupt(struct avr_irq_t* irq, uint32_t value, void* param) {
    (void)irq;
    if (value != 0) {
        printf("INT %llu\n", (unsigned long long)((avr_t*)param)->cycle);
    }
}

static void OnUartByte(struct avr_irq_t* irq, uint32_t value, void* param) {
    (void)irq;
    printf("UART %llu %02x\n", (unsigned long long)((avr_t*)param)->cycle, value & 0xFF);
}

int main(int argc, char** argv) {
    if (argc != 6) {
        fprintf(stderr, "usage: avr_run FILE.elf MCU FREQUENCY_HZ MILLISECONDS VECTOR\n");
        return 2;
    }
    const uint32_t frequency = (uint32_t)strtoul(argv[3], NULL, 10);
    const unsigned long long milliseconds = strtoull(argv[4], NULL, 10);
    const uint8_t vector = (uint8_t)strtoul(argv[5], NULL, 10);

    elf_firmware_t firmware;
    memset(&firmware, 0, sizeof firmware);
    if (elf_read_firmware(argv[1], &firmware) != 0) {
        fprintf(stderr, "avr_run: cannot read \"%s\"\n", argv[1]);
        return 2;
    }
    avr_t* const avr = avr_make_mcu_by_name(argv[2]);
    if (avr == NULL) {
        fprintf(stderr, "avr_run: unknown MCU \"%s\"\n", argv[2]);
        return 2;
    }
    avr_init(avr);
    firmware.frequency = frequency;
    avr_load_firmware(avr, &firmware);
    avr->frequency = frequency;

    avr_irq_register_notify(avr_get_interrupt_irq(avr, vector) + AVR_INT_IRQ_RUNNING, OnInterrupt,
                            avr);
    /* The bytes are wanted as events with their cycle, not echoed as console lines. */
    uint32_t flags = 0;
    avr_ioctl(avr, AVR_IOCTL_UART_GET_FLAGS('0'), &flags);
    flags &= ~(uint32_t)AVR_UART_FLAG_STDIO;
    avr_ioctl(avr, AVR_IOCTL_UART_SET_FLAGS('0'), &flags);
    avr_irq_register_notify(avr_io_getirq(avr, AVR_IOCTL_UART_GETIRQ('0'), UART_IRQ_OUTPUT),
                            OnUartByte, avr);

    const unsigned long long end = (unsigned long long)frequency * milliseconds / 1000;
    int state = cpu_Running;
    while (avr->cycle < end) {
        state = avr_run(avr);
        if (state == cpu_Done || state == cpu_Crashed) {
            break;
        }
    }
    printf("REG UBRR0 %04x\n", (avr->data[UBRR0H] << 8) | avr->data[UBRR0L]);
    printf("REG UCSR0A %02x\n", avr->data[UCSR0A]);
    printf("REG UCSR0B %02x\n", avr->data[UCSR0B]);
    printf("REG UCSR0C %02x\n", avr->data[UCSR0C]);
    printf("END %llu\n", (unsigned long long)avr->cycle);
    if (state == cpu_Crashed) {
        fprintf(stderr, "avr_run: the program crashed\n");
        return 2;
    }
    return 0;
}
