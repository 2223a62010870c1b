/*
 * Builds the derivative index as two texts, one plain and one XML, from the installed CPU
 * descriptions and writes them below the user data root. The user lines are cut out of the
 * previous plain file first, because the rebuilt text replaces that file and has to carry them at
 * its end. Both texts are gathered in one pass over the catalogue, so their blocks come in the
 * same order.
 */
#include "environment/supported_derivatives.h"

#include "environment/catalogue.h"
#include "foundation/ascii.h"
#include "foundation/data_files.h"
#include "foundation/data_roots.h"
#include "foundation/html_text.h"
#include "platform/file_system.h"

#include <algorithm>
#include <map>

namespace ds {

static constexpr std::string_view CfgName = "Config/SupportedDerivatives.cfg";
static constexpr std::string_view XmlName = "Config/SupportedDerivatives.xml";
static constexpr std::string_view HyphenLine = "-----------------------------------------";
// Other tools read these files; they expect Windows line ends.
static constexpr std::string_view DosLineEnd = "\r\n";

// The marker must match a whole line exactly. A marker that is the last line counts as having no
// user lines, so the placeholder is returned for it too.
TLines ExtractDerivativesUserLines(const TLines& previous) {
    const auto mark = std::find(previous.begin(), previous.end(), SupportedDerivativesUserMark);
    if (mark == previous.end() || mark + 1 == previous.end()) {
        return {"[_end_]"};
    }
    return TLines(mark + 1, previous.end());
}

// The results are placed between double quotes, where a raw quote would end the value early.
std::string XmlAttributeText(std::string_view text) {
    return EscapeMarkupChars(text, true);
}

static void AddLine(std::string& text, std::string_view line) {
    text += line;
    text += DosLineEnd;
}

TSupportedDerivatives BuildSupportedDerivatives(const TLines& userLines) {
    TSupportedDerivatives out;
    AddLine(out.cfg, HyphenLine);
    for (const std::string_view line :
         {"-- List of supported derivatives", "-- FILE FORMAT V1.002:", "--   CPU derivative",
          "--   CPU bean", "--   CPU family", "--   CPU producer", "--   CPU database filename"}) {
        AddLine(out.cfg, line);
    }
    AddLine(out.cfg, HyphenLine);
    AddLine(out.cfg, "");
    AddLine(out.cfg, "[DERIVATIVES]");
    AddLine(out.xml, "<SupportedDerivatives filever=\"1.003\">");
    AddLine(out.xml, "<!--List of KS supported derivatives-->");

    // Blocks by derivative name, letter case ignored; a name met twice keeps both blocks.
    std::multimap<std::string, std::pair<std::string, std::string>, TextLess> blocks;
    // This is a reference, so the sort below reorders the catalogue itself; positions in the CPU
    // list noted earlier no longer hold afterwards.
    auto& cpus = Catalogue().InstalledCpus;
    if (cpus) {
        std::stable_sort(cpus->begin(), cpus->end(),
                         [](const TCatalogueEntry& a, const TCatalogueEntry& b) {
                             return CompareText(a.Name, b.Name) < 0;
                         });
        for (const TCatalogueEntry& entry : *cpus) {
            const auto* d = dynamic_cast<const TSavedCpuDescr*>(entry.Descr.get());
            // A CPU without a variant list contributes no block to either text.
            if (d == nullptr || !d->CpuVariants) {
                continue;
            }
            for (const std::string& variant : *d->CpuVariants) {
                std::string cfg;
                AddLine(cfg, "-- ### " + variant + " ### ");
                // The values are told apart by position, in the order the file heading names them.
                // An empty value still takes its line, so a missing family does not shift the
                // producer into its place.
                for (const std::string& line :
                     {variant, entry.Name, d->Family, d->Producer, d->CPUDB_FileName}) {
                    AddLine(cfg, line);
                }
                AddLine(cfg, "");
                std::string xml;
                AddLine(xml, "<CPU vrnt=\"" + XmlAttributeText(variant) + "\">");
                AddLine(xml, "<BEAN name=\"" + XmlAttributeText(entry.Name) + "\"/>");
                AddLine(xml, "<CPUDB file=\"" + XmlAttributeText(d->CPUDB_FileName) + "\" fam=\"" +
                                 XmlAttributeText(d->Family) + "\" subFam=\"" +
                                 XmlAttributeText(d->SubFamily) + "\" prod=\"" +
                                 XmlAttributeText(d->Producer) + "\"/>");
                AddLine(xml, "</CPU>");
                // Equal keys keep their order of insertion, so two CPUs offering the same variant
                // appear in the CPU name order set by the sort above.
                blocks.emplace(variant, std::make_pair(std::move(cfg), std::move(xml)));
            }
        }
    }
    for (const auto& [name, block] : blocks) {
        out.cfg += block.first;
        out.xml += block.second;
    }
    AddLine(out.xml, "</SupportedDerivatives>");
    // The next run searches for this very line, so it has to stand alone and directly before the
    // user lines. The placeholder written for an empty tail is then read back as an ordinary user
    // line.
    AddLine(out.cfg, SupportedDerivativesUserMark);
    for (const std::string& line : userLines) {
        AddLine(out.cfg, line);
    }
    return out;
}

void WriteSupportedDerivatives(TKS_Sts* /*sts*/) {
    const std::string cfgPath = JoinPath(UserDataRoot(), CfgName);
    TLines previous;
    if (FileExists(cfgPath)) {
        try {
            previous = SplitLines(ReadFileBytes(cfgPath));
        } catch (const std::exception&) {
            previous.clear();
        }
    }
    const TSupportedDerivatives files =
        BuildSupportedDerivatives(ExtractDerivativesUserLines(previous));
    // A failed write asks the user to repeat it; declined, the tools that read the index find
    // the previous one. Every start writes it, mostly unchanged: a file that holds the text
    // already is left alone.
    const auto write = [](const std::string& text, const std::string& path) {
        if (!FileHoldsText(path, text)) {
            (void)SaveTextWithRetry(text, path, false, true);
        }
    };
    // The two files are written independently: declining the first does not keep the second from
    // being tried.
    write(files.cfg, cfgPath);
    write(files.xml, JoinPath(UserDataRoot(), XmlName));
}

} // namespace ds
