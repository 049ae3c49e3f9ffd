#pragma once

#include "studio/hotkeys_delegate.h"
#include "studio/hotkeys_host.h"

#include <QObject>

// Turns key presses in the Studio into editor commands: undo and redo, copy,
// cut, paste and duplicate of whatever the selection means, quarter turns,
// grouping, camera focus, rename, delete and cancelling a pending pick. It
// keeps no selection or clipboard; the host answers and acts.
class EditorHotkeys : public QObject, public HotkeysDelegate {
public:
  void init(HotkeysHost* root) { ui = root; }
  HotkeysHost* ui = nullptr;
  // The key of the last press that reached the key table (0 when none).
  int _held_key = 0;

  bool handle_key(QKeyEvent* event) override;
  void clear_held() override { _held_key = 0; }

private:
  void _copy(const QString& selection);
  void _cut(const QString& selection);
  void _duplicate(const QString& selection);
  void _paste();
  void _remove(const QString& selection);
  void _quarter_turn(double deg_x, double deg_y);
};
