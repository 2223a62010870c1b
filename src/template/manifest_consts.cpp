/*
 * Names the register constants a bean needs and, when the bean is finished, carries them into
 * shared lists and a copy made of name=value lines. NameManifestConstant collects one bean's
 * constants in run, using generated to avoid clashes with constants finished earlier.
 * FinishManifestConstants then adds run to generated, puts names found only in the previous copy
 * into obsolete, and empties run. All naming for a bean must therefore come before its finish. The
 * lists built for the CPU bean hold what has been gathered up to that call, so constants finished
 * later are absent from them.
 */
#include "template/manifest_consts.h"

#include "foundation/ascii.h"
#include "template/text_lines.h"

#include <algorithm>

namespace ds {

// The result points into the list itself, so Sort may leave a different constant at that address.
const TManifestConst* TManifestConstList::Find(std::string_view name) const {
    const auto it = std::find_if(m_items.begin(), m_items.end(),
                                 [&](const TManifestConst& c) { return SameText(c.name, name); });
    return it == m_items.end() ? nullptr : &*it;
}

// Constants whose names compare equal keep the order in which they were added.
void TManifestConstList::Sort() {
    std::stable_sort(m_items.begin(), m_items.end(),
                     [](const TManifestConst& a, const TManifestConst& b) {
                         return CompareText(a.name, b.name) < 0;
                     });
}

// Only Extra and Bit use extra: Bit with "3" gives "_bit_3", while Extra appends the text as it
// is, with no separator.
static std::string SuffixText(TConstSuffix suffix, std::string_view extra) {
    switch (suffix) {
    case TConstSuffix::None:
        return {};
    case TConstSuffix::MaskOr:
        return "_mask_or";
    case TConstSuffix::MaskAnd:
        return "_mask_and";
    case TConstSuffix::MaskXor:
        return "_mask_xor";
    case TConstSuffix::Extra:
        return std::string(extra);
    case TConstSuffix::Bit:
        return "_bit_" + std::string(extra);
    }
    return {};
}

std::string NameManifestConstant(TManifestConstList& run, const TManifestConstList* generated,
                                 std::string_view beanName, TConstSuffix suffix,
                                 std::string_view extra, const TConstRegInfo& reg,
                                 std::int64_t value) {
    const std::string base =
        "C_" + std::string(beanName) + "_reg_" + reg.registerName + SuffixText(suffix, extra);
    const std::string text = std::to_string(value);
    // The bare name is tried first, then "_0", "_1" and so on. If C_AD1_reg_CR_mask_or already
    // stands for 16 and 32 is asked for, the result is C_AD1_reg_CR_mask_or_0. Each rejected
    // candidate is held by a list entry with another value, so the search ends.
    for (int n = -1;; ++n) {
        const std::string candidate = n < 0 ? base : base + "_" + std::to_string(n);
        if (const TManifestConst* own = run.Find(candidate)) {
            if (own->value == text) {
                return candidate;
            }
            continue;
        }
        const TManifestConst* other = generated != nullptr ? generated->Find(candidate) : nullptr;
        if (other != nullptr && other->value != text) {
            continue;
        }
        // A constant that generated already holds with the same value still enters run, so this
        // bean's copy lists it too.
        run.Add({candidate, text, reg});
        return candidate;
    }
}

std::string LastGenCopyName(std::string_view beanName, std::string_view ext) {
    return "~LASTGEN\\" + std::string(beanName) + ".G_" + std::string(ext);
}

static std::vector<TManifestConst> RemainingPrevious(const std::vector<std::string>& lines,
                                                     const TManifestConstList& run) {
    std::vector<TManifestConst> kept;
    for (const std::string& line : lines) {
        const std::string_view t = TrimBlanks(line);
        if (t.empty() || t.front() == ';') {
            continue;
        }
        // The first "=" divides the line: "A=1=2" gives the value "1=2", and a line without one
        // becomes a name with an empty value.
        const auto eq = line.find('=');
        TManifestConst c{
            line.substr(0, eq), eq == std::string::npos ? "" : line.substr(eq + 1), {}};
        if (run.Find(c.name) != nullptr) {
            continue;
        }
        kept.push_back(std::move(c));
    }
    return kept;
}

static std::vector<TNamedTextList> EightLists(const TManifestConstList& generated,
                                              const TManifestConstList& obsolete) {
    std::vector<TNamedTextList> l = {
        {"AutoCreatedManifestConstants", {}},
        {"ValuesOfAutoCreatedManifestConstants", {}},
        {"RegNamesOfAutoCreatedManifestConstants", {}},
        {"RegWidthsOfAutoCreatedManifestConstants", {}},
        {"SetBitsValuesOfAutoCreatedManifestConstants", {}},
        {"ClrBitsValuesOfAutoCreatedManifestConstants", {}},
        {"AutoCreatedManifestConstants_Unused", {}},
        {"ValuesOfAutoCreatedManifestConstants_Unused", {}},
    };
    // Item k of the first six lists describes one constant, so a missing register still pushes "?"
    // or "0" to keep them aligned.
    for (const TManifestConst& c : generated.Items()) {
        l[0].items.push_back(c.name);
        l[1].items.push_back(c.value);
        l[2].items.push_back(c.reg ? c.reg->registerName : "?");
        l[3].items.push_back(c.reg ? std::to_string(c.reg->width) : "0");
        l[4].items.push_back(c.reg ? std::to_string(c.reg->setBits) : "0");
        l[5].items.push_back(c.reg ? std::to_string(c.reg->clearBits) : "0");
    }
    for (const TManifestConst& c : obsolete.Items()) {
        l[6].items.push_back(c.name);
        l[7].items.push_back(c.value);
    }
    return l;
}

TManifestFinishResult FinishManifestConstants(TManifestConstList& run,
                                              TManifestConstList& generated,
                                              TManifestConstList& obsolete,
                                              const TManifestFinishInput& in) {
    TManifestFinishResult r;
    r.ext = in.ext.empty() ? "CH" : in.ext;
    // This must precede RemainingPrevious, which drops names that run holds: with run empty, every
    // previous constant reaches the new copy.
    if (in.dontWrite && in.previousCopy) {
        run.Clear(); // the bean keeps its previous module, so its previous constants stand
    }
    const std::vector<TManifestConst> previous =
        in.previousCopy ? RemainingPrevious(*in.previousCopy, run) : std::vector<TManifestConst>{};
    for (const TManifestConst& c : run.Items()) {
        generated.Add(c);
    }
    for (const TManifestConst& c : previous) {
        obsolete.Add(c);
    }
    generated.Sort();
    obsolete.Sort();
    if (in.isCpuBean) {
        r.appendedSource = {"%FILE# %\"DirRel_Events\"" + in.beanName + "." + r.ext,
                            "%include Common\\AutoCreatedManifestConstants.inc"};
        r.lists = EightLists(generated, obsolete);
    }
    // Leftover constants are written again, so a name no longer used stays in the copy.
    TManifestConstList copy = run;
    for (const TManifestConst& c : previous) {
        copy.Add(c);
    }
    copy.Sort();
    r.copyLines.emplace_back(LastGenHeader);
    for (const TManifestConst& c : copy.Items()) {
        r.copyLines.push_back(c.name + "=" + c.value);
    }
    r.copyName = LastGenCopyName(in.beanName, r.ext);
    // Constants left here would be taken as the next bean's own.
    run.Clear();
    return r;
}

} // namespace ds
