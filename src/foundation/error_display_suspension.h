#pragma once
// One level of suspension of a status record's Errors window display for a scope: what is
// reported meanwhile is not shown (building browsing beans, for instance, reports nothing the
// user acts on). Nothing without a status record.

#include "foundation/i_error_report.h"
#include "foundation/ks_sts.h"

namespace ds {

class TErrorDisplaySuspension final {
public:
    explicit TErrorDisplaySuspension(TKS_Sts* owner)
        : m_report(owner != nullptr ? &owner->ErrorReport() : nullptr) {
        if (m_report != nullptr) {
            m_report->EnableDisplay(false);
        }
    }
    ~TErrorDisplaySuspension() {
        if (m_report != nullptr) {
            m_report->EnableDisplay(true);
        }
    }
    TErrorDisplaySuspension(const TErrorDisplaySuspension&) = delete;
    TErrorDisplaySuspension& operator=(const TErrorDisplaySuspension&) = delete;

private:
    IErrorReport* m_report;
};

} // namespace ds
