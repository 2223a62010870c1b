#pragma once
// The built-in functions of the template language that take an argument list: list and text
// measures, paths, item attributes, the sine, list indexes, message boxes, project changes and
// the CPU database queries. Each has the signature of TFunctionHandler and is listed in the
// function table.

#include <cstddef>
#include <string>
#include <string_view>

namespace ds {

class TMacroProcessor;

bool FunctionListSize(TMacroProcessor& mp, std::string& name, std::string_view line,
                      std::size_t& pos, bool reportMissing);
bool FunctionTextMeasure(TMacroProcessor& mp, std::string& name, std::string_view line,
                         std::size_t& pos,
                         bool reportMissing); // str_length, uppercase, lowercase
bool FunctionShortPath(TMacroProcessor& mp, std::string& name, std::string_view line,
                       std::size_t& pos, bool reportMissing);
bool FunctionHtmlLink(TMacroProcessor& mp, std::string& name, std::string_view line,
                      std::size_t& pos, bool reportMissing);
bool FunctionGet(TMacroProcessor& mp, std::string& name, std::string_view line, std::size_t& pos,
                 bool reportMissing);
bool FunctionSinus(TMacroProcessor& mp, std::string& name, std::string_view line, std::size_t& pos,
                   bool reportMissing);
bool FunctionGetIndex(TMacroProcessor& mp, std::string& name, std::string_view line,
                      std::size_t& pos,
                      bool reportMissing); // get_index, get_index0, get_index1
bool FunctionDeviceTypeCount(TMacroProcessor& mp, std::string& name, std::string_view line,
                             std::size_t& pos, bool reportMissing);
bool FunctionMsg(TMacroProcessor& mp, std::string& name, std::string_view line, std::size_t& pos,
                 bool reportMissing);
bool FunctionCreateProjectItem(TMacroProcessor& mp, std::string& name, std::string_view line,
                               std::size_t& pos, bool reportMissing);
bool FunctionCpudbRegister(TMacroProcessor& mp, std::string& name, std::string_view line,
                           std::size_t& pos,
                           bool reportMissing); // the eight register bit queries
bool FunctionCpudbRegisterWidth(TMacroProcessor& mp, std::string& name, std::string_view line,
                                std::size_t& pos, bool reportMissing);
bool FunctionCpudbAllocatedBean(TMacroProcessor& mp, std::string& name, std::string_view line,
                                std::size_t& pos,
                                bool reportMissing); // type and name
bool FunctionCpudbPackage(TMacroProcessor& mp, std::string& name, std::string_view line,
                          std::size_t& pos,
                          bool reportMissing); // pin counts and package parameters
bool FunctionCpudbPinName(TMacroProcessor& mp, std::string& name, std::string_view line,
                          std::size_t& pos, bool reportMissing);

} // namespace ds
