// The fake debugger library without "stop", which the front end must refuse.
#define KSDBG_FAKE_WITHOUT_STOP
#include "libksdbg_fake.cpp"
