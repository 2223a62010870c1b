#pragma once
// What the project asks of the generation driver, which lives above it: preparing, running and
// undoing a generation, the re-check of the generated state, the files of the last generation
// and whether a source file used by it changed. The driver registers itself at start-up; until
// then the recording stand-in notes each call and answers as a generation without work would.

#include "project/i_ks_project_object.h"

#include <string>
#include <string_view>
#include <vector>

namespace ds {

class TProject;

class IGenerationDriver {
public:
    virtual ~IGenerationDriver();
    // The checks before a generation; false refuses it.
    [[nodiscard]] virtual bool prepareGeneration(TProject& project) = 0;
    // Generates; tells the project's sinks "generated" with S_OK or E_FAIL.
    virtual void generateCode(TProject& project) = 0;
    virtual void undoGeneration(TProject& project) = 0;
    // Refreshes every active bean's generated state, image and error entries.
    virtual void recheckGeneratedState(TProject& project) = 0;
    // Flags 0x3000 generated modules, 0x6 bean modules, 0x4000 external modules.
    [[nodiscard]] virtual std::vector<std::string> getGeneratedFiles(const TProject& project,
                                                                     unsigned flags) = 0;
    // The recorded age of a used source file ("SrcFile" entry) differs from the file on disk.
    [[nodiscard]] virtual bool GeneratedFilesChanged(std::string_view entry) = 0;
    // Runs a template of the data roots (a relative name) through the project's macro processor
    // with the program's name as owner, into output (and the lines it writes for the header into
    // headerOutput when given). The caller has made the current tables and defined what the
    // template needs. False when the run failed (its messages are reported).
    [[nodiscard]] virtual bool RunTemplate(TProject& project, std::string_view templateName,
                                           std::vector<std::string>& output,
                                           std::vector<std::string>* headerOutput) = 0;
};

class TRecordingGenerationDriver : public IGenerationDriver {
public:
    [[nodiscard]] bool prepareGeneration(TProject& project) override;
    // Tells the sinks "generated" with generateResult.
    void generateCode(TProject& project) override;
    void undoGeneration(TProject&) override { calls.emplace_back("undoGeneration"); }
    void recheckGeneratedState(TProject&) override { calls.emplace_back("recheckGeneratedState"); }
    [[nodiscard]] std::vector<std::string> getGeneratedFiles(const TProject&,
                                                             unsigned flags) override;
    [[nodiscard]] bool GeneratedFilesChanged(std::string_view entry) override;
    // Notes "RunTemplate NAME", the "ModuleName" defined at the time and the processor's driver
    // kind text; answers templateOutput.
    [[nodiscard]] bool RunTemplate(TProject& project, std::string_view templateName,
                                   std::vector<std::string>& output,
                                   std::vector<std::string>* headerOutput) override;

    std::vector<std::string> calls;
    bool prepareAnswer = true;
    THResult generateResult = S_OK;
    std::vector<std::string> generatedFiles;
    std::vector<std::string> changedSources;
    std::vector<std::string> templateOutput;
    std::vector<std::string> templateHeaderOutput;
    std::string templateModuleName;
    std::vector<std::string> templateDriverKinds;
    // Whether the Errors window displayed messages during each template run.
    std::vector<bool> templateRunsShown;
    bool templateAnswer = true;
};

// The registered driver, or a recording stand-in kept for the program's life.
[[nodiscard]] IGenerationDriver& GenerationDriver();
// Registers one (nullptr restores the stand-in); the caller keeps ownership.
void SetGenerationDriver(IGenerationDriver* driver);

} // namespace ds
