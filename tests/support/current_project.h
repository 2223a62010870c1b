#pragma once
// Makes a project the current one for a test's scope, as the shell does when it opens one, and
// leaves the global record current again at the end.

#include "project/project_std.h"

namespace ds::test {

class TCurrentProject final {
public:
    explicit TCurrentProject(TProjectStd& project) { MakeProjectCurrent(&project); }
    ~TCurrentProject() { MakeProjectCurrent(nullptr); }
    TCurrentProject(const TCurrentProject&) = delete;
    TCurrentProject& operator=(const TCurrentProject&) = delete;
};

} // namespace ds::test
