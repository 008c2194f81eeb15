// Its own test executable: it replaces the global operator new to count what the receive path
// allocates on the calling thread.

#if defined(__GNUC__) && ! defined(__clang__)
// The replacements below pair malloc with free; GCC cannot see that through inlined allocators.
#    pragma GCC diagnostic ignored "-Wmismatched-new-delete"
#endif

#include "TestRegisters.h"
#include "support/SysExAnswers.h"

#include <gtest/gtest.h>

#include <cstdlib>
#include <new>

namespace
{
thread_local bool counting = false;
thread_local long allocations = 0;

void* allocate (std::size_t size)
{
    if (counting)
        ++allocations;
    return std::malloc (size == 0 ? 1 : size);
}
} // namespace

void* operator new (std::size_t size)
{
    if (auto* p = allocate (size))
        return p;
    throw std::bad_alloc();
}
void* operator new[] (std::size_t size) { return operator new (size); }
void* operator new (std::size_t size, const std::nothrow_t&) noexcept { return allocate (size); }
void* operator new[] (std::size_t size, const std::nothrow_t&) noexcept { return allocate (size); }
void operator delete (void* p) noexcept { std::free (p); }
void operator delete[] (void* p) noexcept { std::free (p); }
void operator delete (void* p, std::size_t) noexcept { std::free (p); }
void operator delete[] (void* p, std::size_t) noexcept { std::free (p); }
void operator delete (void* p, const std::nothrow_t&) noexcept { std::free (p); }
void operator delete[] (void* p, const std::nothrow_t&) noexcept { std::free (p); }

namespace
{
void onChange (void* calls, void*) { ++*static_cast<int*> (calls); }
} // namespace

TEST (ReceivePath, ServicingALongMeterStreamAllocatesNothing)
{
    AttachedEngine e;
    int changes = 0;
    e.engine.SetChangeCallback (128, 640, onChange, &changes, nullptr);

    // Meter blocks as the device sends them, cut into reads of uneven size so that messages are
    // split across reads, with a little line noise between some of them.
    std::vector<uint8_t> stream;
    for (int k = 0; k < 64; ++k)
    {
        const auto m = tavo::testing::makeMeterAnswer ((uint8_t) k);
        stream.insert (stream.end(), m.begin(), m.end());
        if (k % 16 == 5)
            stream.insert (stream.end(), { 0x01, 0x02, 0xF7 });
    }
    constexpr int rounds = 500;
    constexpr size_t chunk = 1001;

    allocations = 0;
    counting = true;
    for (int round = 0; round < rounds; ++round)
        for (size_t at = 0; at < stream.size(); at += chunk)
        {
            e.link.deliver (0, stream.data() + at, (int) std::min (chunk, stream.size() - at));
            e.engine.Service();
        }
    counting = false;

    EXPECT_EQ (allocations, 0);
    EXPECT_EQ (e.engine.GetAnswerCount(), 64u * rounds);
    EXPECT_EQ (changes, 64 * rounds);
    EXPECT_EQ (e.engine.GetRegister (128), tavo::testing::patternValues (128, 63)[0]);
}
