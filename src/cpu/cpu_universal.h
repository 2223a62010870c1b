#pragma once
// The CPU beans that fill their model from the CPU database: TCPUUniversal reads the model
// information (variants and the first variant's characteristics) when it is made and switches
// variants of a loaded model; tCPUUniversal_GDN loads the full model when the bean loads its
// model. The CPU-family classes derive from them and choose the model name.

#include "cpu/cpu_model.h"

#include <memory>

namespace ds {

class TCPUUniversal : public TCpuModel {
public:
    ~TCPUUniversal() override;

    // The bean of the built-in CPU row from its description with its model information; nullptr
    // when either database file is missing. Throws the description's creation failures and the
    // database's errors.
    template <class T>
    [[nodiscard]] static std::unique_ptr<T> Create(int kindIndex, TKS_Sts* owner) {
        auto bean = std::unique_ptr<T>(new T(kindIndex, owner));
        if (!bean->ReadModelInfo()) {
            return nullptr;
        }
        bean->CreateFromDescription();
        return bean;
    }

    // True when the name is taken (remembered, or switched to on a loaded model).
    [[nodiscard]] bool SelectVariant(std::string_view name) override;
    // Reads both database files in full; throws on any error.
    virtual void LoadFullModel(std::string_view modelName);
    [[nodiscard]] virtual bool ChangeVariant(std::string_view modelName, std::string_view variant);

protected:
    TCPUUniversal(int kindIndex, TKS_Sts* owner) : TCpuModel(kindIndex, owner) {}
    // False when a database file is missing.
    [[nodiscard]] bool ReadModelInfo();
};

class tCPUUniversal_GDN : public TCPUUniversal {
public:
    ~tCPUUniversal_GDN() override;
    // Loads the full model first, then completes it as every CPU bean does.
    void LoadModel() override;

protected:
    friend class TCPUUniversal;
    tCPUUniversal_GDN(int kindIndex, TKS_Sts* owner) : TCPUUniversal(kindIndex, owner) {}
};

} // namespace ds
