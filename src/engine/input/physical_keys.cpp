/*
 * Answers whether a key at a given place is held, by looking up the platform's scan codes for the
 * place in a HeldInput and falling back to the US meaning when there is no scan code to compare.
 */
#include "engine/input/physical_keys.h"

namespace engine {

QList<quint32> PhysicalKeys::scan_codes(PhysicalKey key) {
#if defined(Q_OS_WIN)
  // Set-1 scan codes; Qt marks the right-hand keys of the extended set with 0x100.
  switch (key) {
    case PhysicalKey::W: return {0x11};
    case PhysicalKey::A: return {0x1E};
    case PhysicalKey::S: return {0x1F};
    case PhysicalKey::D: return {0x20};
    case PhysicalKey::Space: return {0x39};
    // Left and right key; is_pressed accepts either.
    case PhysicalKey::Ctrl: return {0x1D, 0x11D};
    case PhysicalKey::Shift: return {0x2A, 0x36};
  }
#elif defined(Q_OS_LINUX) || defined(Q_OS_FREEBSD)
  // X11 and Wayland key codes: the kernel's input codes plus 8.
  switch (key) {
    case PhysicalKey::W: return {25};
    case PhysicalKey::A: return {38};
    case PhysicalKey::S: return {39};
    case PhysicalKey::D: return {40};
    case PhysicalKey::Space: return {65};
    case PhysicalKey::Ctrl: return {37, 105};
    case PhysicalKey::Shift: return {50, 62};
  }
#else
  Q_UNUSED(key);
#endif
  return {};
}

int PhysicalKeys::us_meaning(PhysicalKey key) {
  switch (key) {
    case PhysicalKey::W: return Qt::Key_W;
    case PhysicalKey::A: return Qt::Key_A;
    case PhysicalKey::S: return Qt::Key_S;
    case PhysicalKey::D: return Qt::Key_D;
    case PhysicalKey::Space: return Qt::Key_Space;
    case PhysicalKey::Ctrl: return Qt::Key_Control;
    case PhysicalKey::Shift: return Qt::Key_Shift;
  }
  return 0;
}

bool PhysicalKeys::is_pressed(const HeldInput& held, PhysicalKey key) {
  const int meaning = us_meaning(key);
  // A key pressed without a scan code can only be matched by meaning, so this is checked even
  // where codes are known.
  if (held.is_unplaced_key_pressed(meaning)) return true;
  const QList<quint32> codes = scan_codes(key);
  if (codes.isEmpty()) return held.is_key_pressed(meaning);
  for (const quint32 c : codes) {
    if (held.is_physical_key_pressed(c)) return true;
  }
  // With known codes the meaning is ignored: on Linux, code 25 held as Key_Z counts as W, while
  // Key_W held under another code does not.
  return false;
}

}  // namespace engine
