#pragma once

// Helpers shared by every test binary.

#include "engine/core/scene_tree.h"

#include <QString>
#include <functional>

namespace zvtest {

// The process-wide tree of the test binary (created by the shared main).
engine::SceneTree& tree();
// Runs n whole frames of 1/60 s.
void pump_frames(int n);
// Runs frames until pred() holds or max_frames pass; true if it held.
bool pump_until(const std::function<bool()>& pred, int max_frames = 600);
// Also lets Qt deliver queued events and sockets; until pred() or timeout_ms.
bool wait_until(const std::function<bool()>& pred, int timeout_ms = 5000);
// The temporary home folder of this test process.
QString temp_home();
// A file of tests/fixtures/.
QString fixture(const QString& name);

}  // namespace zvtest
