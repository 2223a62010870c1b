#pragma once
// Size and positioned reads of an open file descriptor, shared by the platform's file classes;
// errors name the path with the operating system's reason.

#include <cstdint>
#include <string>
#include <string_view>

namespace ds {

[[nodiscard]] std::uint64_t FdSize(int fd, std::string_view path);
// Up to length bytes from offset, never more than the file holds; short at the end of the file.
[[nodiscard]] std::string FdReadAt(int fd, std::string_view path, std::uint64_t offset,
                                   std::uint64_t length);

} // namespace ds
