#pragma once

#include <QElapsedTimer>

// The frame rate as the frames themselves show it: frames counted over about
// a second of wall-clock time, updated once per such window.
class FrameCounter {
public:
  FrameCounter() { _window.start(); }

  // One rendered frame.
  void tick() {
    ++_frames;
    const qint64 ms = _window.elapsed();
    if (ms >= 1000) {
      _fps = _frames * 1000.0 / double(ms);
      _frames = 0;
      _window.restart();
    }
  }
  double fps() const { return _fps; }

private:
  QElapsedTimer _window;
  int _frames = 0;
  double _fps = 0.0;
};
