// Sanitizer defaults every fuzzer is linked with.
//
// Qt is not built with frame pointers, so the fast unwinder that ASan runs on
// every allocation walks into garbage past the first Qt frame: each malloc
// then stores a "new" stack in ASan's stack depot, which never frees. That
// was a third of the run time and made memory climb past 600 MB. Keeping no
// allocation stack (the crash's own stack is still unwound in full) and a
// smaller quarantine holds a run steady under -rss_limit_mb=512. To see where
// a faulty block was allocated, rerun the crash input with
// ASAN_OPTIONS=malloc_context_size=30.
extern "C" const char *__asan_default_options()
{
    return "malloc_context_size=0:quarantine_size_mb=64";
}
