// What the sanitizers of the ASan+UBSan build are told by default in every test program, for
// faults of Debian's libraries that are not ours (each shown by the library's own frames alone):
//   - libjxl 0.7's encoder frees with free() memory it took with operator new;
//   - x265 (libheif's HEIC encoder, which the tests use to make their files) keeps some of its
//     allocations to the end of the process;
//   - libheif's AV1 decoder leaves a few dozen bytes of dav1d's behind when a stream fails;
//   - Qt's font database holds fontconfig's configuration for the life of the process.
// A program's own ASAN_OPTIONS and LSAN_OPTIONS still add to these. The sanitizers' run-time
// library looks these up among the program's dynamic symbols (tests/CMakeLists.txt exports them).
#define XIMAGE3_SANITIZER_HOOK extern "C" __attribute__((visibility("default"), used))

XIMAGE3_SANITIZER_HOOK const char* __asan_default_options() {
    return "alloc_dealloc_mismatch=0";
}

XIMAGE3_SANITIZER_HOOK const char* __lsan_default_suppressions() {
    return "leak:libx265.so\n"
           "leak:libdav1d.so\n"
           "leak:libfontconfig.so\n";
}
