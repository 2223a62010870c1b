#pragma once
// A real project that counts its full re-checks, for the steps that must re-check it once.

#include "project/project_std.h"

namespace ds::test {

class TCountingProject final : public TProjectStd {
public:
    bool RecheckAll() override {
        ++rechecks;
        return TProjectStd::RecheckAll();
    }
    int rechecks = 0;
};

} // namespace ds::test
