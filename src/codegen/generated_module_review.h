#pragma once
// The review of a regenerated bean module the user may have edited: the text generated last
// time (kept in the last generation's backup package), the file as the user left it and the text
// generated now decide whether the user's file is kept, the generator's changes are merged into
// it, the user is asked, or the module is simply replaced.

#include "codegen/cmp_txt_files.h"

#include "foundation/sectioned_text.h"

#include <memory>
#include <string>
#include <string_view>

namespace ds {

class ISmartBeanAction;
class TComp;
class TFilePak;
class TProject;

// The reviews of one generation run. It opens the last generation's package once, read only,
// on first need and keeps it until CloseLastPackage or its end. The caller owns the run's
// time-stamp lines and the question, which must outlive it.
class TGeneratedModuleReview final {
public:
    TGeneratedModuleReview(TProject& project, const TStampLineList& runStampLines,
                           ISmartBeanAction& question);
    ~TGeneratedModuleReview();
    TGeneratedModuleReview(const TGeneratedModuleReview&) = delete;
    TGeneratedModuleReview& operator=(const TGeneratedModuleReview&) = delete;

    // Decides for the new text in tempFile against the destination (stored names; the drivers
    // folders end with a separator). True when the commit must still replace the destination by
    // tempFile; false when the destination is settled (kept, merged, or tempFile moved there).
    // bean may be null. Throws "invalid ACHR", "xx", "xxx" or "Internal error in CTF" when a
    // comparison or the question answers outside its range.
    [[nodiscard]] bool ReviewGeneratedModule(std::string_view lastDriversDir,
                                             std::string_view driversDir, std::string_view tempFile,
                                             TComp* bean, std::string_view destination);
    void CloseLastPackage() noexcept;

private:
    struct TCall;
    enum class TOutcome { Replace, Keep };

    [[nodiscard]] TFilePak* LastPackage(std::string_view lastDriversDir);
    [[nodiscard]] TOutcome ReviewChanged(TCall& call);
    [[nodiscard]] TOutcome AskUser(TCall& call);
    [[nodiscard]] bool Replace(TCall& call);
    void Keep(TCall& call);

    TProject& m_project;
    const TStampLineList& m_runStampLines;
    ISmartBeanAction& m_question;
    std::unique_ptr<TFilePak> m_lastPackage;
    bool m_packageTried = false;
};

} // namespace ds
