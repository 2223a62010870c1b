#pragma once
// A bean type of the project tests with a description of a name item alone, written into the
// user data root, so its beans load whole and can be enabled.

#include "foundation/data_files.h"
#include "platform/file_system.h"

#include "support/list_catalogue.h"

#include <string>
#include <string_view>

namespace ds::test {

inline void WritePlainBeanType(TListCatalogue& catalogue, std::string_view type) {
    const std::string name(type);
    const std::string folder = JoinPath(DataFiles().UserRoot(), "Beans/" + name);
    MakeDirectories(folder);
    WriteFileAtomic(JoinPath(folder, name + ".bean"),
                    "[" + name + "]\nDescription=Plain\nVersion=01.00\n[Options]\n[Properties]\n" +
                        "PropertyCount=1\n[Property]\nType=TCompNameItem\nName=Bean name\n" +
                        "Symbol=DeviceName\nDefaultValue=" + name +
                        "\n[EndOfProperty]\n[Methods]\nMethodCount=0\n[Events]\nEventCount=0\n" +
                        "[_end_]\n");
    catalogue.beans.insert(name);
}

} // namespace ds::test
