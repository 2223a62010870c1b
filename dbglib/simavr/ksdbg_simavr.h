/*
 * Lets a front end drive a debug target and look up source information through plain C functions.
 * The target half mostly returns a status and passes data through pointers, while the
 * object-information half mixes error words, Booleans, addresses and pointers to const records.
 * Zero therefore means success for initDebug but "not found" for findUnitNr, so a result has to be
 * read by the convention of its own group.
 */
#pragma once
// The entry points this library exports, declared with the interface's signatures: the entry
// layer defines them, the dump tool and the tests call them as the front end does.

#include "debugger/ksdbg_abi.h"

#ifdef __cplusplus
extern "C" {
#endif

uint32_t ksdbgAbiVersion(void);
void ksdbgConnect(ksdbgStatusCallback status, ksdbgPropertyCallback property);
const char* getLastError(void);
/* The target; status 0 for success. */
int32_t initDebug(const char* installRoot, const char* cpuVariant, ksdbgStatusCallback status,
                  ksdbgPropertyCallback property);
int32_t doneDebug(void);
const char* getIdentification(void);
int32_t getDebugStatus(uint16_t* status, uint32_t* pc);
int32_t getRegisters(char* buffer, uint32_t capacity);
// Carries no length, unlike getRegisters with its capacity, so the end of the text has to be found
// in the text itself.
int32_t setRegisters(const char* text);
int32_t getRegisterValue(const char* name, uint32_t* value);
int32_t readMem(void);
int32_t writeMem(const uint8_t* source, uint32_t address, uint32_t count);
int32_t verifyMem(void);
int32_t readMemHideBreaks(uint8_t* destination, uint32_t address, uint32_t count, int32_t hide);
int32_t readIntVect(uint32_t index, uint32_t* address);
int32_t readPort(void);
int32_t writePort(void);
int32_t load(const ksdbgUsedMemory* first, ksdbgProgressCallback progress);
int32_t verify(const ksdbgUsedMemory* first, ksdbgProgressCallback progress, uint32_t* difference);
int32_t run(uint32_t untilAddress);
// A caller that takes every nonzero result for a failure would misread -2, which reports a
// finished program.
int32_t singleStep(uint8_t into, uint8_t reserved); /* 0 goes on, -2 finished */
int32_t stop(void);
int32_t reset(uint8_t mode);
int32_t setBreak(uint32_t address);
int32_t clearBreak(uint32_t address);
int32_t setAllBreaks(void);
int32_t clearAllBreaks(void);
int32_t setBusBreak(uint32_t address, int32_t onRead, int32_t onWrite);
int32_t clearBusBreak(void);
int32_t clearAllBusBreaks(void);
int32_t idle(void);
/* Analyzer error word; Booleans are 1 for true. */
uint32_t initObjectInfo(const char* directory, const char* name, ksdbgProgressCallback progress);
int32_t clearObjectInfo(void);
int32_t objInitialized(void);
const ksdbgNameList* getAllModules(void);
uint32_t getAddrFromLine(uint16_t module, uint16_t line, int32_t exact);
uint16_t getLineFromAddr(uint32_t address, uint16_t* module, int32_t* lineFound);
// Takes the line first and the module second, the reverse of getAddrFromLine. Both are uint16_t,
// so a swapped pair still compiles.
uint16_t getNextLine(uint16_t line, uint16_t module);
const ksdbgNameList* getAllSymbols(uint16_t unit);
int32_t findSymbolAdvanced(uint32_t address, uint16_t mode, char* name, uint32_t capacity);
uint32_t getSymbolInfo(const char* name, ksdbgSymbol* info, const char* module);
// Hands out a pointer to the same const type that load and verify take, so the result can be
// passed on to them as it is.
int32_t getUsedMemory(const ksdbgUsedMemory** first);
int32_t getInitMemory(uint32_t address, uint8_t* destination, uint32_t count);
int32_t getLastAddr(uint32_t address, uint32_t* end);
int32_t getNextAddr(uint32_t address, uint32_t* next);
int32_t setActualAddr(uint32_t address);
uint32_t getActualAddr(void);
int32_t findUnitNr(uint16_t unit, const ksdbgUnit** record);      /* Boolean: found */
int32_t findUnitName(const char* name, const ksdbgUnit** record); /* Boolean: found */
int32_t getRootUnit(const ksdbgUnit** record);                    /* Boolean: found */
int32_t nearToFarAddr(uint32_t address, uint32_t* full);          /* Boolean: converted */
const ksdbgType* searchUserTypeNo(uint16_t basicType);
int32_t initDisass(void);
int32_t doneDisass(void);
int32_t dumbDisass(const uint8_t* code, uint32_t count, uint32_t address,
                   ksdbgInstruction* instruction);

#ifdef __cplusplus
}
#endif
