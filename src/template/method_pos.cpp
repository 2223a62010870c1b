/*
 * Turns a method's position into four text fields and back. Saving writes the two types as names
 * and the two line numbers as integers; loading reads the fields in the same order and searches
 * the same name tables to get the type numbers back.
 */
#include "template/method_pos.h"

#include "template/compiler_desc.h"

#include <array>
#include <string_view>

namespace ds {

namespace {

// The index is the methodType number, so reordering the entries would give stored names a
// different number on loading.
constexpr std::array<std::string_view, 3> MethodTypeNames = {"method", "internal_method",
                                                             "inherited_event"};

// A number outside the table is written as "method", so a saved type of 7 comes back as 0.
std::string_view MethodTypeName(int type) {
    return type >= 0 && type < static_cast<int>(MethodTypeNames.size())
               ? MethodTypeNames[std::size_t(type)]
               : MethodTypeNames[0];
}

// The range check comes before the cast; an unknown kind is named as kind 0.
std::string_view ModuleTypeName(int type) {
    const int kind = type >= 0 && type < static_cast<int>(ModuleKindCount) ? type : 0;
    return ModuleKindName(static_cast<TModuleKind>(kind));
}

} // namespace

void SaveMethodPos(const TMethodPos& pos, TLines& lines) {
    WriteStrField(lines, "MethodType", MethodTypeName(pos.methodType));
    WriteStrField(lines, "ModuleType", ModuleTypeName(pos.moduleType));
    WriteInt64Field(lines, "LineBeg", pos.lineBeg);
    WriteInt64Field(lines, "LineEnd", pos.lineEnd);
}

void LoadMethodPos(TMethodPos& pos, const TLines& lines, int& cursor) {
    const std::string method =
        ReadStrField(lines, cursor, "MethodType", MethodTypeName(pos.methodType));
    for (std::size_t i = 0; i < MethodTypeNames.size(); ++i) {
        if (method == MethodTypeNames[i]) {
            pos.methodType = static_cast<int>(i);
        }
    }
    const std::string module =
        ReadStrField(lines, cursor, "ModuleType", ModuleTypeName(pos.moduleType));
    for (std::size_t i = 0; i < ModuleKindCount; ++i) {
        if (module == ModuleKindName(static_cast<TModuleKind>(i))) {
            pos.moduleType = static_cast<int>(i);
        }
    }
    pos.lineBeg = ReadIntField(lines, cursor, "LineBeg", pos.lineBeg);
    pos.lineEnd = ReadIntField(lines, cursor, "LineEnd", pos.lineEnd);
}

} // namespace ds
