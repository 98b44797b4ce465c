#include "catalogue/CPlanet.h"
#include "catalogue/CSystem.h"

#include <gtest/gtest.h>

#include <atomic>
#include <cstdlib>
#include <new>

// Once armed, every allocation through operator new fails. The replacement
// pairs malloc with free on purpose, which the compiler cannot see across the
// library's inlined allocations.
#pragma GCC diagnostic ignored "-Wmismatched-new-delete"

namespace {
std::atomic<bool> failAllocations{false};
}

void* operator new(std::size_t size)
{
    if (failAllocations.load())
        throw std::bad_alloc();
    if (void* p = std::malloc(size == 0 ? 1 : size))
        return p;
    throw std::bad_alloc();
}

void operator delete(void* p) noexcept
{
    std::free(p);
}

void operator delete(void* p, std::size_t) noexcept
{
    std::free(p);
}

void* operator new[](std::size_t size)
{
    return operator new(size);
}

void operator delete[](void* p) noexcept
{
    std::free(p);
}

void operator delete[](void* p, std::size_t) noexcept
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
