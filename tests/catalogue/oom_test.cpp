#include "catalogue/CPlanet.h"
#include "catalogue/CSystem.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <atomic>
#include <cstdlib>
#include <new>

// Once armed, every allocation through operator new fails. The replacement
// pairs malloc with free on purpose, which the compiler cannot see across the
// library's inlined allocations.
#pragma GCC diagnostic ignored "-Wmismatched-new-delete"

// Under AddressSanitizer, memory the sanitizer's own runtime allocated with
// new can still reach the replaced delete, whose free it would report as a
// mismatch; this program pairs them on purpose, so the check is off here.
#if defined(__SANITIZE_ADDRESS__)
extern "C" const char* __asan_default_options()
{
    return "alloc_dealloc_mismatch=0";
}
#endif

// Every form of new and delete is replaced, the no-throw and aligned ones
// included: a form left out would come from the sanitizer's allocator (which
// replaces them all) and could be freed here with free, or the other way round.

namespace {
std::atomic<bool> failAllocations{false};

void* Allocate(std::size_t size)
{
    if (failAllocations.load())
        return nullptr;
    return std::malloc(size == 0 ? 1 : size);
}

void* AllocateAligned(std::size_t size, std::align_val_t alignment)
{
    if (failAllocations.load())
        return nullptr;
    const auto align = std::max(static_cast<std::size_t>(alignment), sizeof(void*));
    // aligned_alloc wants a size that is a multiple of the alignment.
    const std::size_t rounded = (std::max<std::size_t>(size, 1) + align - 1) / align * align;
    return std::aligned_alloc(align, rounded);
}
} // namespace

void* operator new(std::size_t size)
{
    if (void* p = Allocate(size))
        return p;
    throw std::bad_alloc();
}

void* operator new[](std::size_t size)
{
    return operator new(size);
}

void* operator new(std::size_t size, const std::nothrow_t&) noexcept
{
    return Allocate(size);
}

void* operator new[](std::size_t size, const std::nothrow_t&) noexcept
{
    return Allocate(size);
}

void* operator new(std::size_t size, std::align_val_t alignment)
{
    if (void* p = AllocateAligned(size, alignment))
        return p;
    throw std::bad_alloc();
}

void* operator new[](std::size_t size, std::align_val_t alignment)
{
    return operator new(size, alignment);
}

void* operator new(std::size_t size, std::align_val_t alignment, const std::nothrow_t&) noexcept
{
    return AllocateAligned(size, alignment);
}

void* operator new[](std::size_t size, std::align_val_t alignment, const std::nothrow_t&) noexcept
{
    return AllocateAligned(size, alignment);
}

void operator delete(void* p) noexcept
{
    std::free(p);
}

void operator delete[](void* p) noexcept
{
    std::free(p);
}

void operator delete(void* p, std::size_t) noexcept
{
    std::free(p);
}

void operator delete[](void* p, std::size_t) noexcept
{
    std::free(p);
}

void operator delete(void* p, const std::nothrow_t&) noexcept
{
    std::free(p);
}

void operator delete[](void* p, const std::nothrow_t&) noexcept
{
    std::free(p);
}

void operator delete(void* p, std::align_val_t) noexcept
{
    std::free(p);
}

void operator delete[](void* p, std::align_val_t) noexcept
{
    std::free(p);
}

void operator delete(void* p, std::size_t, std::align_val_t) noexcept
{
    std::free(p);
}

void operator delete[](void* p, std::size_t, std::align_val_t) noexcept
{
    std::free(p);
}

void operator delete(void* p, std::align_val_t, const std::nothrow_t&) noexcept
{
    std::free(p);
}

void operator delete[](void* p, std::align_val_t, const std::nothrow_t&) noexcept
{
    std::free(p);
}

TEST(CatalogueOutOfMemory, EndsTheProcessWithStatusOne)
{
    GTEST_FLAG_SET(death_test_style, "threadsafe");
    EXPECT_EXIT(
        {
            CSystem_List list;
            failAllocations = true;
            list.Add(1, "A", "a", 0, 0);
            std::exit(0);
        },
        testing::ExitedWithCode(1), "");
    EXPECT_EXIT(
        {
            CPlanet_List list;
            list.Add(1, "A", "a", 0, 0, 1, 0);
            failAllocations = true;
            for (int i = 0; i < 100000; ++i)
                list.Add(1, "A", "a", 0, 0, 1, 0);
            std::exit(0);
        },
        testing::ExitedWithCode(1), "");
    EXPECT_EXIT(
        {
            failAllocations = true;
            CSystem system(1, "name", "description", 0, 0);
            std::exit(0);
        },
        testing::ExitedWithCode(1), "");
    EXPECT_EXIT(
        {
            CSystem_List list;
            failAllocations = true;
            list.Load(KESTRANE_TEST_DATA "/catalogue/systems_example.dat");
            std::exit(0);
        },
        testing::ExitedWithCode(1), "");
}
