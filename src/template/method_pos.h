#pragma once
// The stored form of a method or event body's position in a generated module: four fields of
// sectioned text, so that the next generation finds the user's code again.

#include "template/macro_records.h"

#include "foundation/sectioned_text.h"

namespace ds {

// Appends "MethodType", "ModuleType" (their texts), "LineBeg" and "LineEnd".
void SaveMethodPos(const TMethodPos& pos, TLines& lines);
// Reads the four fields from the cursor on, each with the current value as its default; a type
// text that is not known keeps the current type.
void LoadMethodPos(TMethodPos& pos, const TLines& lines, int& cursor);

} // namespace ds
