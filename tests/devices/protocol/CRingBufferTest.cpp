/*
 * Exercises a byte queue of fixed capacity by putting, getting, searching and replacing its
 * storage. A queue of capacity N holds at most N - 1 bytes. The tests also rely on a refused call
 * leaving the contents alone, since the call after it must still succeed.
 */
#include "devices/protocol/CRingBuffer.h"

#include <gtest/gtest.h>

#include <vector>

TEST (CRingBuffer, PutNeedsStrictlyLessThanTheFreeSpaceAndCopiesAllOrNothing)
{
    CRingBuffer queue (8);
    const std::vector<uint8_t> seven { 1, 2, 3, 4, 5, 6, 7 };
    const std::vector<uint8_t> eight { 1, 2, 3, 4, 5, 6, 7, 8 };
    EXPECT_FALSE (queue.Put (eight.data(), 8));
    EXPECT_TRUE (queue.Put (seven.data(), 7));
    EXPECT_FALSE (queue.Put (seven.data(), 1)) << "1 is not strictly less than the 1 byte free";
    EXPECT_EQ (queue.GetCount(), 7);
}

TEST (CRingBuffer, WrapsAroundOnPutGetAndFind)
{
    CRingBuffer queue (8);
    const uint8_t first[] = { 0, 0, 0, 0, 0 };
    const uint8_t second[] = { 0xF0, 1, 2, 0xF7, 3 };
    // Leaves the read and write positions at 5, so the next five bytes take slots 5, 6, 7, 0 and
    // 1.
    ASSERT_TRUE (queue.Put (first, 5));
    ASSERT_TRUE (queue.Get (nullptr, 5)) << "discarding with a null destination";
    ASSERT_TRUE (queue.Put (second, 5)); // runs past the end of the storage

    int offset = -1;
    ASSERT_TRUE (queue.Find (0xF7, offset));
    // Counted from the oldest byte held, not from the start of the storage.
    EXPECT_EQ (offset, 3);
    EXPECT_FALSE (queue.Find (0x99, offset));

    uint8_t out[5] {};
    EXPECT_FALSE (queue.Get (out, 6)) << "not that many held";
    ASSERT_TRUE (queue.Get (out, 5));
    EXPECT_EQ (std::vector<uint8_t> (out, out + 5), std::vector<uint8_t> (second, second + 5));
}

TEST (CRingBuffer, ResetEmptiesAndAllocateReplacesTheStorage)
{
    CRingBuffer queue (16);
    const uint8_t bytes[] = { 1, 2, 3 };
    queue.Put (bytes, 3);
    queue.Reset();
    EXPECT_EQ (queue.GetCount(), 0);
    EXPECT_EQ (queue.GetCapacity(), 16);

    queue.Put (bytes, 3);
    // Three bytes are still held here, and replacing the storage drops them.
    EXPECT_TRUE (queue.Allocate (4));
    EXPECT_EQ (queue.GetCount(), 0);
    EXPECT_FALSE (queue.Put (bytes, 4));
    EXPECT_TRUE (queue.Put (bytes, 3));
}
