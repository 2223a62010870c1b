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
/* Analyzer error word; Booleans are 1 for true. */
uint32_t initObjectInfo(const char* directory, const char* name, ksdbgProgressCallback progress);
int32_t clearObjectInfo(void);
int32_t objInitialized(void);
const ksdbgNameList* getAllModules(void);
uint32_t getAddrFromLine(uint16_t module, uint16_t line, int32_t exact);
uint16_t getLineFromAddr(uint32_t address, uint16_t* module, int32_t* lineFound);
uint16_t getNextLine(uint16_t line, uint16_t module);
const ksdbgNameList* getAllSymbols(uint16_t unit);
int32_t findSymbolAdvanced(uint32_t address, uint16_t mode, char* name, uint32_t capacity);
uint32_t getSymbolInfo(const char* name, ksdbgSymbol* info, const char* module);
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
