/*
 * Defines the interfaces' destructors and the default feedback accessor, whose reference lives as
 * long as the model.
 */
#include "devices/i_device_model.h"
#include "devices/i_device_owner.h"

namespace ds {

IDeviceOwner::~IDeviceOwner() = default;
IDeviceNames::~IDeviceNames() = default;
IDeviceModel::~IDeviceModel() = default;

TTimingFeedback& IDeviceModel::TimingFeedback() {
    return m_timingFeedback;
}

} // namespace ds
