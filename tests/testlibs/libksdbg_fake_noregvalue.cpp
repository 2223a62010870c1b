// The fake debugger library without the optional "getRegisterValue".
#define KSDBG_FAKE_WITHOUT_REGISTER_VALUE
#include "libksdbg_fake.cpp"
