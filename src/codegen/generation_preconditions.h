#pragma once
// The preconditions of a generation: a target CPU of the project's own, a destination language
// and a compiler that compiles it. A question may send the user to the project options and
// back, a bounded number of times.

namespace ds {

class TProject;

// Checks one project before its generation; lives for one check.
class TGenerationPreconditions final {
public:
    explicit TGenerationPreconditions(TProject& project) : m_project(project) {}
    TGenerationPreconditions(const TGenerationPreconditions&) = delete;
    TGenerationPreconditions& operator=(const TGenerationPreconditions&) = delete;

    // False refuses the generation: silently for a previewed or pending CPU and an untitled
    // project, after a message or the user's answer otherwise.
    [[nodiscard]] bool Check();

private:
    TProject& m_project;
};

} // namespace ds
