// The leak checker's suppressions for programs that run libsimavr, built in so that they hold
// however the program is started. libsimavr 1.6 keeps the names, hooks and pool of a chip's IRQs
// after avr_terminate: a few kilobytes per debugging run that only the library itself could give
// back.

extern "C" const char* __lsan_default_suppressions();
extern "C" const char* __lsan_default_suppressions() {
    return "leak:libsimavr.so\n";
}
