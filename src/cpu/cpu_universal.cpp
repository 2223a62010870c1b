#include "cpu/cpu_universal.h"

namespace ds {

TCPUUniversal::~TCPUUniversal() = default;

bool TCPUUniversal::ReadModelInfo() {
    const std::string name = GetModelName();
    if (name.empty()) {
        return true;
    }
    TUniversalModel loader(Data(), LoaderHost(), GetFilesDir());
    return loader.ReadModelInfo(name);
}

bool TCPUUniversal::SelectVariant(std::string_view name) {
    if (name != Data().CurrentVariant && Data().Loaded) {
        return ChangeVariant(GetModelName(), name);
    }
    return TCpuModel::SelectVariant(name);
}

void TCPUUniversal::LoadFullModel(std::string_view modelName) {
    TUniversalModel loader(Data(), LoaderHost(), GetFilesDir());
    loader.LoadFullModel(modelName);
    ModelDataLoaded();
}

bool TCPUUniversal::ChangeVariant(std::string_view modelName, std::string_view variant) {
    TUniversalModel loader(Data(), LoaderHost(), GetFilesDir());
    return loader.ChangeVariant(modelName, variant);
}

tCPUUniversal_GDN::~tCPUUniversal_GDN() = default;

void tCPUUniversal_GDN::LoadModel() {
    LoadFullModel(GetModelName());
    TCpuModel::LoadModel();
}

} // namespace ds
