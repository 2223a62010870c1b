#pragma once
// One piece of a value that optimised code keeps in several places at once, as DW_OP_piece
// describes it: consecutive registers from a number, or bytes of the frame at a signed offset
// from Y. The analyzer names a value of such pieces "~n"; the target reads and writes it by
// that name as it does a run of registers.

#include <cstdint>

namespace ds {

struct TValuePiece {
    bool inFrame = false;
    std::int32_t at = 0; // the first register's number, or the offset from Y
    std::uint32_t size = 0;
};

} // namespace ds
