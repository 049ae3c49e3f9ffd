#pragma once

// What the Studio controller forwards to its hotkeys object.
class HotkeysDelegate {
public:
  virtual ~HotkeysDelegate() = default;

  // Forget every held key (the editor lost the keyboard focus).
  virtual void clear_held() {}
};
