/*
 * Builds one fixed set of macro values whose literals the macro tests repeat in their expected
 * texts, so a change here must be made there too.
 */
#pragma once
// The tool macro values of a generated sample project, for the macro tests and fuzzing.

#include "shell/tool_macros.h"

namespace ds::test {

inline TToolMacroValues SampleToolMacroValues() {
    TToolMacroValues v;
    v.userRoot = "/home/u/.local/share/dadarev-studio/";
    v.installRoot = "/opt/ds/data/";
    v.projectDir = "/w/Motor/";
    v.driversDirAbs = "/w/Motor/Code/Drv/";
    v.eventsDirAbs = "/w/Motor/Code/";
    v.binaryDirAbs = "/w/Motor/Code/Bin/";
    v.codeDir = "Code\\";
    v.driversDir = "Drv\\";
    // Empty on purpose of the tests: $DIRRELBIN then expands to the code folder alone, and
    // $BINTOEVENT to nothing.
    v.binaryDir = "";
    v.projectName = "Motor";
    v.genBinaryDirAbs = "/w/Motor/Code/Gen/";
    v.genCodeDir = "Code\\";
    v.genDriversDir = "";
    v.genBinaryDir = "Bin\\";
    v.makefile = "/w/Motor/Code/Motor.mak";
    v.hasCpu = true;
    v.generatedForCpu = true;
    v.driverModules = {"Bit1", "AD1"};
    v.editorFile = "/w/Motor/Code/Events.c";
    v.comSpec = "/bin/sh";
    v.toolDir = "/usr/bin";
    return v;
}

} // namespace ds::test
