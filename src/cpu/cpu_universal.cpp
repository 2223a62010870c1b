#include "cpu/cpu_universal.h"

#include "cpu/unsupported_cpu.h"

#include "project/comp.h"
#include "project/cpu_items.h"
#include "project/project_std.h"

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

void RegisterCpuBeanClasses() {
    RegisterCpuItemClasses();
    const int row = FindCpuModelIndex("Davez");
    RegisterCpuBeanFactory(row, [](int kindIndex, bool, TKS_Sts* owner) -> std::unique_ptr<TComp> {
        return TCPUUniversal::Create<tCPUUniversal_GDN>(kindIndex, owner);
    });
    SetUnsupportedCpuFactory([](std::string_view cpuType, TKS_Sts* owner) {
        return std::unique_ptr<TComp>(std::make_unique<TUnsupportedCpu>(owner, cpuType));
    });
}

} // namespace ds
