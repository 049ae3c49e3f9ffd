#pragma once

// Frames of a face run in this process in a real window (needs a display),
// timed one by one: the wall time of each frame and, apart, the part of it
// the 3D views spent in their GL drawing (under Xvfb: the software renderer).

#include "engine/core/scene_tree.h"
#include "engine/render/viewport3d.h"

#include <QApplication>
#include <QElapsedTimer>
#include <QWidget>
#include <algorithm>
#include <ctime>
#include <vector>

// Every view of the window finishes its GL work inside its drawing.
inline void finish_drawing(const QWidget& window) {
  for (engine::Viewport3D* v : window.findChildren<engine::Viewport3D*>()) v->set_drawing_finished(true);
}

inline double gl_drawing_ms(const QWidget& window) {
  double ms = 0.0;
  for (const engine::Viewport3D* v : window.findChildren<engine::Viewport3D*>()) ms += v->drawing_ms();
  return ms;
}

inline double thread_cpu_ms() {
  timespec t{};
  clock_gettime(CLOCK_THREAD_CPUTIME_ID, &t);
  return double(t.tv_sec) * 1e3 + double(t.tv_nsec) / 1e6;
}

inline double process_cpu_ms() {
  timespec t{};
  clock_gettime(CLOCK_PROCESS_CPUTIME_ID, &t);
  return double(t.tv_sec) * 1e3 + double(t.tv_nsec) / 1e6;
}

struct FrameTimes {
  struct Slow {
    int frame = 0;
    double non_gl_ms = 0.0;
    double cpu_ms = 0.0;  // the main thread's CPU time in the frame (less: it waited or was preempted)
  };
  std::vector<Slow> slowest;  // the five longest outside GL drawing
  int frames = 0;
  double longest_non_gl_ms = 0.0;  // the frame's wall time less its GL drawing
  double longest_gl_ms = 0.0;
  double longest_cpu_ms = 0.0;  // the main thread's CPU time, the machine's load left out
  double gl_total_ms = 0.0;
  double wall_total_ms = 0.0;
  void add(double wall_ms, double gl_ms, double cpu_ms) {
    ++frames;
    longest_non_gl_ms = std::max(longest_non_gl_ms, wall_ms - gl_ms);
    slowest.push_back({frames, wall_ms - gl_ms, cpu_ms});
    std::sort(slowest.begin(), slowest.end(), [](const Slow& a, const Slow& b) { return a.non_gl_ms > b.non_gl_ms; });
    if (slowest.size() > 5) slowest.pop_back();
    longest_gl_ms = std::max(longest_gl_ms, gl_ms);
    longest_cpu_ms = std::max(longest_cpu_ms, cpu_ms);
    gl_total_ms += gl_ms;
    wall_total_ms += wall_ms;
  }
};

struct FrameTime {
  double wall_ms = 0.0;
  double gl_ms = 0.0;
  double cpu_ms = 0.0;
};

// One frame as the loop runs it: the tree's step, then the window's events
// and drawing.
inline FrameTime timed_frame(engine::SceneTree& tree, const QWidget& window, double delta) {
  const double gl_before = gl_drawing_ms(window), cpu_before = thread_cpu_ms();
  QElapsedTimer t;
  t.start();
  tree.step(delta);
  QApplication::processEvents();
  const double wall = double(t.nsecsElapsed()) / 1e6;
  return {wall, gl_drawing_ms(window) - gl_before, thread_cpu_ms() - cpu_before};
}
