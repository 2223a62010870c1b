#include "i_target_backend.h"

namespace ds {

ITargetBackend::~ITargetBackend() = default;

} // namespace ds
