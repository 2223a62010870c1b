/*
 * Decides whether a project may be generated by checking its CPU, then the destination language,
 * then the compiler, and asks the user for whichever of the last two is missing. Each agreed
 * question opens the CPU's options and starts the checks over, so true comes only from a round
 * that found nothing missing and a compiler whose language matches the CPU's.
 */
#include "codegen/generation_preconditions.h"

#include "cpu/cpu_bean.h"
#include "environment/env_config.h"
#include "foundation/ascii.h"
#include "foundation/ks_sts.h"
#include "foundation/message_box.h"
#include "foundation/program_messages.h"
#include "items/i_shell.h"
#include "project/project.h"
#include "template/compiler_desc.h"

#include <algorithm>
#include <string>
#include <string_view>

namespace ds {

namespace {

// The most times the precondition questions may send the user to the options and back.
constexpr int MaxPreconditionRounds = 8;

[[nodiscard]] bool IsUntitledName(std::string_view name) {
    return SameText(name, "Untitled");
}

} // namespace

bool TGenerationPreconditions::Check() {
    TKS_Sts& sts = m_project.Status();
    // Each round reads the CPU, language and compiler afresh, because the options shown in the
    // round before may have changed them. A user who sets one thing at a time is asked for the
    // language in round one and the compiler in round two, and round three compares them.
    for (int round = 0; round < MaxPreconditionRounds; ++round) {
        // A previewed CPU is not the project's: nothing is generated for it.
        if (m_project.PendingCpu() != nullptr || m_project.IsCpuPreview() ||
            IsUntitledName(sts.ProjectName)) {
            return false;
        }
        TCpu* cpu = sts.Cpu;
        if (cpu == nullptr) {
            ShowProgramMessage(ERROR, MsgTargetCpuNotSelected);
            return false;
        }
        const auto& languages = Environment().LanguageDescs;
        // The CPU may name its language by the description or by the define of an entry.
        const auto language =
            std::find_if(languages.begin(), languages.end(), [&](const TLanguageDesc& l) {
                return l.Description == cpu->LanguageName() || l.Define == cpu->LanguageName();
            });
        std::string_view question;
        if (cpu->LanguageName().empty()) {
            question = "Destination language is not selected, do you want to choose it now?";
        } else if (sts.Compiler == nullptr) {
            question = "Compiler is not selected for destination language, do you want to select "
                       "it now?";
        }
        if (question.empty()) {
            // Compilers are compared by define, so a description is translated first; a name
            // without an entry is compared as it stands. The compiler is not null here, since a
            // missing one would have set the question.
            const std::string define =
                language != languages.end() ? language->Define : cpu->LanguageName();
            if (sts.Compiler->Language != define) {
                ShowMessageBox(ERROR, "Compiler \"" + sts.Compiler->Description +
                                          "\" cannot compile selected language \"" +
                                          (language != languages.end() ? language->Description
                                                                       : cpu->LanguageName()) +
                                          "\"");
                return false;
            }
            return true;
        }
        if (ShowMessageBox(YN_CNFRM, question) != ModalYes) {
            return false;
        }
        // The language and the compiler are chosen in the CPU's application options; without
        // the choice made there the generation cannot go on.
        const bool askedLanguage = cpu->LanguageName().empty();
        Shell().ShowCpuOptions(&m_project, m_project.TargetCpuBean());
        // Only the thing asked for is tested: a compiler still missing after the language question
        // is left to the next round.
        const bool chosen = askedLanguage ? !cpu->LanguageName().empty() : sts.Compiler != nullptr;
        if (!chosen ||
            ShowMessageBox(YN_CNFRM, "Do you want to continue in code generation?") != ModalYes) {
            return false;
        }
    }
    // Reached when every round ended in a choice and a yes, yet none passed the checks.
    return false;
}

} // namespace ds
