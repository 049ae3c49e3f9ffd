#pragma once

#include "studio/edit/edit_change.h"
#include "studio/edit/selection_state.h"
#include "world/block_record.h"

#include <QObject>
#include <QPointer>
#include <QString>
#include <QStringList>
#include <QVariant>
#include <functional>

class EditorUndoManager;
class GameMain;

// The one door for edits of the Studio's world: typed field edits on sets of
// ids, the undo bracket (EditStep) and the selection state. After each edit
// it announces what changed, so views listen instead of polling.
class Edits : public QObject {
  Q_OBJECT
public:
  // The undo history's bracket; unset parts take no step.
  struct Undo {
    std::function<void(const QString& label)> open;
    std::function<void()> close;
    static Undo of(EditorUndoManager* manager);
  };

  // The model is asked again at every use (the Studio makes it late and may
  // replace it).
  Edits(std::function<GameMain*()> model, Undo undo, QObject* parent = nullptr);

  GameMain* model() const { return _model ? _model() : nullptr; }
  SelectionState& selection() { return _selection; }
  const SelectionState& selection() const { return _selection; }

  // True while an EditStep is open; an inner step joins the outer one.
  bool step_open() const { return _depth > 0; }

  // Writes one field on every id, all or nothing: an empty id, a model or a
  // block that is gone among them leaves every block as it was. False when
  // nothing was written. Takes no undo step of its own: the caller's
  // bracket holds it.
  bool set_field(const QStringList& ids, BlockRecord::Field field, const QVariant& value);

  // Tells the listeners now, or at the end of the open step.
  void announce(const EditChange& change);

Q_SIGNALS:
  void changed(const EditChange& change);

private:
  friend class EditStep;
  void _open(const QString& label);
  void _close();
  struct Revisions {
    qint64 blocks = -1, entities = -1, scripts = -1;
  };
  Revisions _revisions() const;

  std::function<GameMain*()> _model;
  Undo _undo;
  SelectionState _selection;
  int _depth = 0;
  EditChange _pending;
  Revisions _opened_at;
};
