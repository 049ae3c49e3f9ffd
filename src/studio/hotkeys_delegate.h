#pragma once

class QKeyEvent;

// What the Studio controller forwards to its hotkeys object.
class HotkeysDelegate {
public:
  virtual ~HotkeysDelegate() = default;

  // Whether the key counts as taken.
  virtual bool handle_key(QKeyEvent* event) { return false; }
  // Forget every held key (the editor lost the keyboard focus).
  virtual void clear_held() {}
};
