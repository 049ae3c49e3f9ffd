#pragma once

namespace engine {

// Bullet's aligned allocations (broadphase proxies, tree nodes, arrays) go
// straight to malloc, which already aligns to 16 bytes: Bullet's own scheme
// pads each by 24 bytes to align it by hand, and a world of small static
// colliders makes several such allocations each. Installed before main, so
// that no block is freed by another allocator than the one that made it.
// Returns whether the lean allocator is in use (linking this in is enough).
bool bullet_allocator_installed();

}  // namespace engine
