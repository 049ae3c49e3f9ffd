#include "engine/physics/bullet_allocator.h"

#include <LinearMath/btAlignedAllocator.h>

#include <cstdint>
#include <cstring>
#include <gtest/gtest.h>

// Bullet asks for 16 bytes mostly, and more for some of its arrays: every
// block comes back aligned as asked and usable to its last byte.
TEST(BulletAllocatorTest, AlignsAsAsked) {
  ASSERT_TRUE(engine::bullet_allocator_installed());
  for (int alignment : {1, 4, 16, 32, 64, 128}) {
    for (size_t size : {size_t(1), size_t(24), size_t(100), size_t(4096)}) {
      void* p = btAlignedAlloc(size, alignment);
      ASSERT_NE(p, nullptr);
      EXPECT_EQ(reinterpret_cast<uintptr_t>(p) % uintptr_t(alignment), 0u) << alignment << " " << size;
      std::memset(p, 0xAB, size);
      btAlignedFree(p);
    }
  }
}
