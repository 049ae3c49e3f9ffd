/*
 * Swaps Bullet's aligned allocator during static initialisation: small alignments use malloc,
 * larger ones posix_memalign. Blocks from both may be released with free, so one lean_free serves
 * them.
 */
#include "engine/physics/bullet_allocator.h"

#include <LinearMath/btAlignedAllocator.h>

#include <cstddef>
#include <cstdlib>

namespace engine {

namespace {

void* lean_alloc(size_t size, int alignment) {
  if (size_t(alignment) <= alignof(std::max_align_t)) return std::malloc(size);
  void* p = nullptr;
  return posix_memalign(&p, size_t(alignment), size) == 0 ? p : nullptr;
}

void lean_free(void* p) { std::free(p); }

const bool installed = [] {
  btAlignedAllocSetCustomAligned(&lean_alloc, &lean_free);
  return true;
}();

}  // namespace

bool bullet_allocator_installed() { return installed; }

}  // namespace engine
