/*
 * Fills the bean's model data from the CPU database. Each database read builds a short-lived
 * TUniversalModel over the same Data(), so the results outlast the loader, and a successful read
 * ends by passing Data().Values to TakeDatabaseValues.
 */
#include "cpu/cpu_universal.h"

namespace ds {

TCPUUniversal::~TCPUUniversal() = default;

bool TCPUUniversal::ReadModelInfo() {
    const std::string name = GetModelName();
    // An empty model name counts as success, so Create still goes on to build the bean.
    if (name.empty()) {
        return true;
    }
    TUniversalModel loader(Data(), LoaderHost(), GetFilesDir());
    if (!loader.ReadModelInfo(name)) {
        return false;
    }
    TakeDatabaseValues(Data().Values);
    return true;
}

bool TCPUUniversal::SelectVariant(std::string_view name) {
    // The current variant, or any name while the model is not loaded, goes to the base class; just
    // a different name on a loaded model needs the database.
    if (name != Data().CurrentVariant && Data().Loaded) {
        return ChangeVariant(GetModelName(), name);
    }
    return TCpuModel::SelectVariant(name);
}

void TCPUUniversal::LoadFullModel(std::string_view modelName) {
    TUniversalModel loader(Data(), LoaderHost(), GetFilesDir());
    loader.LoadFullModel(modelName);
    ModelDataLoaded();
    TakeDatabaseValues(Data().Values);
}

bool TCPUUniversal::ChangeVariant(std::string_view modelName, std::string_view variant) {
    TUniversalModel loader(Data(), LoaderHost(), GetFilesDir());
    const bool changed = loader.ChangeVariant(modelName, variant);
    // A refused change leaves the loaded variant's record, which the bean already holds.
    if (changed) {
        TakeDatabaseValues(Data().Values);
    }
    return changed;
}

tCPUUniversal_GDN::~tCPUUniversal_GDN() = default;

void tCPUUniversal_GDN::LoadModel() {
    LoadFullModel(GetModelName());
    TCpuModel::LoadModel();
}

} // namespace ds
