// Built into every executable of a sanitized build, so that a run by hand
// behaves as a run under ctest.
//
// LeakSanitizer scans each dynamic TLS block it saw handed out by
// __tls_get_addr. GCC 12's runtime guesses the block's bounds from a header
// that glibc stopped writing long ago, and it reads that header only when
// the block happens to start 16 bytes into a page: then it scans garbage
// bounds and crashes at exit ("Tracer caught signal 11"). Which block lands
// there depends on the heap's layout, so the crash came and went with
// unrelated changes. glibc allocates those blocks with malloc and keeps
// them in the thread's own vector, so LeakSanitizer still reaches them, and
// what they point to, without the interception.
extern "C" const char* __asan_default_options() { return "intercept_tls_get_addr=0"; }
