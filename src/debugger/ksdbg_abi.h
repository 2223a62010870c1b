#pragma once
/* The C interface between the debugger front end and a debugger library
   ("lib" + DbgDllName + ".so"). Every buffer a side fills comes with its capacity, and every
   text written into it is cut to fit and zero-terminated; a library exports ksdbgAbiVersion,
   which the front end checks before it binds anything else, and ksdbgConnect. Status results are 0
   for success. C only: the libraries need not be written in C++. */

#include <stdint.h>

#ifdef __cplusplus
extern "C" {
#endif

#define KSDBG_ABI_VERSION 2u

/* Capacity of the register text buffer handed to getRegisters. */
#define KSDBG_REGISTER_TEXT_CAPACITY 8192u
/* Capacity of a name in a used-memory block, of the instruction text, of a symbol name. */
#define KSDBG_NAME_CAPACITY 64u
#define KSDBG_INSTRUCTION_TEXT_CAPACITY 51u

/* Debug status codes of getDebugStatus and of the status callback. */
enum {
    KSDBG_STATUS_RESET0 = 0,
    KSDBG_STATUS_RESET = 1,
    KSDBG_STATUS_LOADED = 2,
    KSDBG_STATUS_LOADED2 = 3,
    KSDBG_STATUS_RUNNING = 4,
    KSDBG_STATUS_STOPPED = 5,
    KSDBG_STATUS_BUS_STOP = 6,
    KSDBG_STATUS_EXCEPTION = 7
};

/* Results of initDebug that let the start go on with a warning; singleStep's "finished". */
#define KSDBG_INIT_WARNING (-256)
#define KSDBG_INIT_OLD_KERNEL (-35)
#define KSDBG_STEP_FINISHED (-2)
/* singleStep's second argument: a step at the source level, which a library may run on, in as
   many calls as it likes (answering 0 meanwhile), until the program counter is where the code of
   a line begins (getLineFromAddr's lineFound); one that does not, steps as without it. */
#define KSDBG_STEP_TO_LINE 1u
#define KSDBG_VECTOR_NOT_SUPPORTED (-4)
/* The module number getLineFromAddr gives an address without a line of its own. */
#define KSDBG_NO_MODULE 0xFFFFu

/* Used-memory block kinds. */
enum {
    KSDBG_MEM_CODE = 0,
    KSDBG_MEM_DATA = 1,
    KSDBG_MEM_STACK = 2,
    KSDBG_MEM_CONST = 3,
    KSDBG_MEM_IO = 4,
    KSDBG_MEM_DIRECT = 5,
    KSDBG_MEM_DIRECT_CONST = 6,
    KSDBG_MEM_NOT_SET = 7,
    KSDBG_MEM_UNKNOWN = 8
};

/* A chain owned by the library; handed back unchanged to load and verify. */
typedef struct ksdbgUsedMemory {
    const struct ksdbgUsedMemory* next;
    uint32_t start;
    uint32_t size;
    uint8_t kind;
    char name[KSDBG_NAME_CAPACITY];
} ksdbgUsedMemory;

/* One disassembled instruction; kind 13 marks an illegal opcode. */
typedef struct ksdbgInstruction {
    char text[KSDBG_INSTRUCTION_TEXT_CAPACITY];
    uint8_t length; /* bytes of code the instruction takes */
    uint8_t kind;
} ksdbgInstruction;

/* Records of the object analyzer; owned by the library until clearObjectInfo. */
typedef struct ksdbgType ksdbgType;
typedef struct ksdbgSymbol ksdbgSymbol;

typedef struct ksdbgUnit {
    uint16_t number;
    char name[KSDBG_NAME_CAPACITY]; /* the module's file name without folder and extension */
    const struct ksdbgUnit* next;   /* the next unit in number order, null for the last */
} ksdbgUnit;

/* Type classes, symbol kinds and storage classes of the records below. */
enum {
    KSDBG_TYPE_ARRAY = 0,
    KSDBG_TYPE_POINTER = 1,
    KSDBG_TYPE_STRUCT = 2,
    KSDBG_TYPE_ENUM = 3,
    KSDBG_TYPE_UNION = 4,
    KSDBG_TYPE_BASIC = 5,
    KSDBG_TYPE_FUNCTION = 6
};
enum {
    KSDBG_SYM_FUNCTION = 0,
    KSDBG_SYM_VARIABLE = 1,
    KSDBG_SYM_MEMBER = 5,
    KSDBG_SYM_ENUMERATOR = 6,
    KSDBG_SYM_PARAMETER = 7
};
enum {
    KSDBG_CLASS_REGISTER = 0,
    KSDBG_CLASS_GLOBAL = 1,
    KSDBG_CLASS_STATIC = 3, /* local to its module */
    KSDBG_CLASS_STACK = 5,  /* the address field is a signed offset from the frame register */
    KSDBG_CLASS_NO_VALUE = 6
};
#define KSDBG_NEAR_POINTER 4u
#define KSDBG_BIT_FIELD 2u
#define KSDBG_REGISTER_NAME_CAPACITY 8u

struct ksdbgType {
    uint16_t basicType; /* 1 char ... 13 void for basic types, else 0 */
    uint32_t size;
    char name[KSDBG_NAME_CAPACITY];
    uint8_t typeClass;
    uint8_t pointerKind;        /* KSDBG_NEAR_POINTER for a 16-bit pointer */
    const ksdbgType* element;   /* element (array), target (pointer), result (function) */
    const ksdbgSymbol* members; /* first member (structure, union) or enumerator, by next */
    uint8_t dimensions;
    const int32_t* bounds; /* array: low and high (included) bound of each dimension */
    uint16_t elementSize;
};

struct ksdbgSymbol {
    char name[KSDBG_NAME_CAPACITY];
    uint8_t kind;
    uint32_t address;      /* member: byte offset; stack: signed offset; enumerator: value */
    const ksdbgType* type; /* a function's: its result type */
    /* storage class 0: the name getRegisterValue and setRegisters read and write the value by */
    char registerName[KSDBG_REGISTER_NAME_CAPACITY];
    const ksdbgSymbol* next; /* members, enumerators, a function's parameters */
    uint16_t unit;
    const ksdbgSymbol* owner; /* the function of a parameter or local, else null */
    char frameRegister[KSDBG_REGISTER_NAME_CAPACITY]; /* a function's frame pointer */
    uint8_t storageClass;
    uint8_t bitField; /* KSDBG_BIT_FIELD for a bit-field member */
    uint32_t bitWidth;
    uint32_t bitOffset;           /* from the least significant bit of the unit at the address */
    uint8_t interrupt;            /* a function's: 0 for an interrupt function */
    const ksdbgSymbol* nextLocal; /* a function's locals, those of its blocks included */
};

/* A zero-terminated list of names the library owns until the next call of the same kind. */
typedef struct ksdbgNameList {
    uint32_t count;
    const char* const* names;
    const ksdbgSymbol* const* symbols; /* null for module lists */
} ksdbgNameList;

/* Called by the library when the target's state changes. */
typedef void (*ksdbgStatusCallback)(uint16_t code);
/* The buffer holds a property name; the front end replaces it by the property's value, at most
   capacity bytes with the terminating zero, or makes it empty. */
typedef void (*ksdbgPropertyCallback)(char* buffer, uint32_t capacity);
/* Position 0 to 100; returns 0 when the user cancelled. */
typedef int32_t (*ksdbgProgressCallback)(int32_t position);

/* Checked first: a library of another version is refused. */
typedef uint32_t (*ksdbgAbiVersion_fn)(void);
/* Called once right after loading, before every other entry point, so the library can read
   its debugger properties (and report state) from the first call on. */
typedef void (*ksdbgConnect_fn)(ksdbgStatusCallback status, ksdbgPropertyCallback property);

/* The entry points, in the order the front end binds them. */
typedef int32_t (*ksdbgInitDebug_fn)(const char* installRoot, const char* cpuVariant,
                                     ksdbgStatusCallback status, ksdbgPropertyCallback property);
typedef int32_t (*ksdbgDoneDebug_fn)(void);
typedef const char* (*ksdbgGetIdentification_fn)(void);
typedef int32_t (*ksdbgGetDebugStatus_fn)(uint16_t* status, uint32_t* pc);
typedef const char* (*ksdbgGetLastError_fn)(void);
typedef int32_t (*ksdbgGetRegisters_fn)(char* buffer, uint32_t capacity);
typedef int32_t (*ksdbgSetRegisters_fn)(const char* text);
typedef int32_t (*ksdbgGetRegisterValue_fn)(const char* name, uint32_t* value);
typedef int32_t (*ksdbgWriteMem_fn)(const uint8_t* source, uint32_t address, uint32_t count);
typedef int32_t (*ksdbgReadMemHideBreaks_fn)(uint8_t* destination, uint32_t address, uint32_t count,
                                             int32_t hide);
typedef int32_t (*ksdbgReadIntVect_fn)(uint32_t index, uint32_t* address);
typedef int32_t (*ksdbgLoad_fn)(const ksdbgUsedMemory* first, ksdbgProgressCallback progress);
typedef int32_t (*ksdbgVerify_fn)(const ksdbgUsedMemory* first, ksdbgProgressCallback progress,
                                  uint32_t* difference);
typedef int32_t (*ksdbgRun_fn)(uint32_t untilAddress);
typedef int32_t (*ksdbgSingleStep_fn)(uint8_t into, uint8_t reserved);
typedef int32_t (*ksdbgStop_fn)(void);
typedef int32_t (*ksdbgReset_fn)(uint8_t mode);
typedef int32_t (*ksdbgAddress_fn)(uint32_t address); /* setBreak, clearBreak */
typedef int32_t (*ksdbgClearAllBreaks_fn)(void);
typedef int32_t (*ksdbgSetBusBreak_fn)(uint32_t address, int32_t onRead, int32_t onWrite);
typedef int32_t (*ksdbgClearAllBusBreaks_fn)(void);
typedef int32_t (*ksdbgIdle_fn)(void);
typedef uint32_t (*ksdbgInitObjectInfo_fn)(const char* directory, const char* name,
                                           ksdbgProgressCallback progress);
typedef int32_t (*ksdbgClearObjectInfo_fn)(void);
typedef int32_t (*ksdbgObjInitialized_fn)(void);
typedef const ksdbgNameList* (*ksdbgGetAllModules_fn)(void);
typedef uint32_t (*ksdbgGetAddrFromLine_fn)(uint16_t module, uint16_t line, int32_t exact);
typedef uint16_t (*ksdbgGetLineFromAddr_fn)(uint32_t address, uint16_t* module, int32_t* lineFound);
typedef uint16_t (*ksdbgGetNextLine_fn)(uint16_t line, uint16_t module);
typedef const ksdbgNameList* (*ksdbgGetAllSymbols_fn)(uint16_t unit);
typedef int32_t (*ksdbgFindSymbolAdvanced_fn)(uint32_t address, uint16_t mode, char* name,
                                              uint32_t capacity);
typedef uint32_t (*ksdbgGetSymbolInfo_fn)(const char* name, ksdbgSymbol* info, const char* module);
typedef int32_t (*ksdbgGetUsedMemory_fn)(const ksdbgUsedMemory** first);
typedef int32_t (*ksdbgGetInitMemory_fn)(uint32_t address, uint8_t* destination, uint32_t count);
typedef int32_t (*ksdbgGetLastAddr_fn)(uint32_t address, uint32_t* end);
typedef int32_t (*ksdbgGetNextAddr_fn)(uint32_t address, uint32_t* next);
typedef int32_t (*ksdbgSetActualAddr_fn)(uint32_t address);
typedef uint32_t (*ksdbgGetActualAddr_fn)(void);
typedef int32_t (*ksdbgFindUnitNr_fn)(uint16_t unit, const ksdbgUnit** record);
typedef int32_t (*ksdbgFindUnitName_fn)(const char* name, const ksdbgUnit** record);
typedef int32_t (*ksdbgGetRootUnit_fn)(const ksdbgUnit** record);
typedef int32_t (*ksdbgNearToFarAddr_fn)(uint32_t address, uint32_t* full);
typedef const ksdbgType* (*ksdbgSearchUserTypeNo_fn)(uint16_t basicType);
typedef int32_t (*ksdbgVoid_fn)(void); /* initDisass, doneDisass */
typedef int32_t (*ksdbgDumbDisass_fn)(const uint8_t* code, uint32_t count, uint32_t address,
                                      ksdbgInstruction* instruction);
/* Entry points that are bound but never called by the front end. */
typedef int32_t (*ksdbgUnused_fn)(void);

#ifdef __cplusplus
}
#endif
