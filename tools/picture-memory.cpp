// picture-memory FILE: reads a picture of any format the class library reads, assigns it to a
// bitmap and reduces that to 8 bits, as a program showing it does, and prints what the memory
// came to: the decoded picture's bytes, the 8-bit result's, the process's peak resident memory
// above what it had before the read, and the heap's peak, each over the bound 2 x decoded +
// 8-bit result.
// bench/README's memory table is made with it.
#include "platform/core/Exception.h"
#include "platform/graphics/TBitmap.h"
#include "platform/graphics/TPicture.h"
#include "platform/imaging/PictureFormats.h"
#include "platform/imaging/TImageGraphic.h"

#include <atomic>
#include <cerrno>
#include <cstdint>
#include <cstdio>
#include <exception>
#include <fstream>
#include <malloc.h>
#include <string>
#include <sys/resource.h>

using namespace ximage3;

// Every allocation of the process, the libraries' too, counted on its way to the C library's
// allocator: the heap's peak, apart from what the allocator keeps resident after a free.
extern "C" {
void* __libc_malloc(std::size_t size);
void* __libc_calloc(std::size_t count, std::size_t size);
void* __libc_realloc(void* p, std::size_t size);
void* __libc_memalign(std::size_t alignment, std::size_t size);
void __libc_free(void* p);
}

namespace {

std::atomic<std::int64_t> heapNow{0};
std::atomic<std::int64_t> heapPeak{0};

void Count(std::int64_t change) {
    const std::int64_t now = heapNow.fetch_add(change, std::memory_order_relaxed) + change;
    std::int64_t peak = heapPeak.load(std::memory_order_relaxed);
    while (now > peak && !heapPeak.compare_exchange_weak(peak, now, std::memory_order_relaxed)) {
    }
}

void* Counted(void* p) {
    if (p) Count(std::int64_t(malloc_usable_size(p)));
    return p;
}

void Uncount(void* p) {
    if (p) Count(-std::int64_t(malloc_usable_size(p)));
}

} // namespace

extern "C" {
void* malloc(std::size_t size) {
    return Counted(__libc_malloc(size));
}
void* calloc(std::size_t count, std::size_t size) {
    return Counted(__libc_calloc(count, size));
}
void* realloc(void* p, std::size_t size) {
    Uncount(p);
    void* moved = __libc_realloc(p, size);
    // A failed realloc leaves the block where it was.
    Counted(moved ? moved : (size ? p : nullptr));
    return moved;
}
void* memalign(std::size_t alignment, std::size_t size) {
    return Counted(__libc_memalign(alignment, size));
}
void* aligned_alloc(std::size_t alignment, std::size_t size) {
    return Counted(__libc_memalign(alignment, size));
}
int posix_memalign(void** out, std::size_t alignment, std::size_t size) {
    void* p = Counted(__libc_memalign(alignment, size));
    if (!p) return ENOMEM;
    *out = p;
    return 0;
}
void free(void* p) {
    Uncount(p);
    __libc_free(p);
}
}

namespace {

// Resident memory now, from /proc (bytes).
std::uint64_t ResidentNow() {
    std::ifstream status("/proc/self/status");
    std::string line;
    while (std::getline(status, line))
        if (line.rfind("VmRSS:", 0) == 0) return std::stoull(line.substr(6)) * 1024;
    return 0;
}

// The highest resident memory so far (bytes).
std::uint64_t ResidentPeak() {
    rusage usage{};
    getrusage(RUSAGE_SELF, &usage);
    return std::uint64_t(usage.ru_maxrss) * 1024;
}

double MiB(std::uint64_t bytes) {
    return double(bytes) / double(1 << 20);
}

} // namespace

int main(int argc, char** argv) {
    if (argc != 2) {
        std::fprintf(stderr, "usage: picture-memory FILE\n");
        return 2;
    }
    try {
        RegisterPictureFormats();
        const std::uint64_t before = ResidentNow();
        const std::int64_t heapBefore = heapNow.load();
        heapPeak = heapBefore;
        TPicture picture;
        picture.LoadFromFile(argv[1]);
        std::uint64_t decoded = 0;
        if (auto* image = dynamic_cast<const TImageGraphic*>(picture.Graphic()))
            decoded = image->Image().pixels.size();
        else if (auto* bitmap = dynamic_cast<const TBitmap*>(picture.Graphic()))
            decoded = std::uint64_t(bitmap->Stride()) * std::uint64_t(bitmap->Height());
        const std::uint64_t afterRead = ResidentPeak() - before;
        TBitmap bitmap;
        bitmap.Assign(picture.Graphic());
        bitmap.SetPixelFormat(pf8bit);
        const std::uint64_t eightBit =
            std::uint64_t(bitmap.Stride()) * std::uint64_t(bitmap.Height());
        const std::uint64_t peak = ResidentPeak() - before;
        const auto heap = std::uint64_t(heapPeak.load() - heapBefore);
        const double bound = 2.0 * double(decoded) + double(eightBit);
        std::printf("%s %d x %d: decoded %.0f MiB, 8-bit %.0f MiB, resident peak after reading "
                    "%.0f MiB, resident peak %.0f MiB (%.2f of the bound), heap peak %.0f MiB "
                    "(%.2f of the bound)\n",
                    argv[1], bitmap.Width(), bitmap.Height(), MiB(decoded), MiB(eightBit),
                    MiB(afterRead), MiB(peak), double(peak) / bound, MiB(heap),
                    double(heap) / bound);
    } catch (const std::exception& e) {
        std::fprintf(stderr, "picture-memory: %s\n", e.what());
        return 1;
    }
    return 0;
}
