#pragma once

#include "engine/core/task.h"
#include "engine/math/math.h"
#include "studio/edit/block_clipboard.h"
#include "studio/edit/edit_change.h"
#include "studio/edit/selection_state.h"
#include "world/block_record.h"

#include <QObject>
#include <QPointer>
#include <QSet>
#include <QString>
#include <QStringList>
#include <QVariant>
#include <functional>
#include <optional>

class EditorUndoManager;
class GameMain;
struct ComponentField;
struct WorldEditIds;

namespace engine {
class MeshNode;
}

// One object a removal takes: a block, a model or component, or a script.
struct EditTarget {
  enum Kind : quint8 { Block, Entity, Script };
  Kind kind = Block;
  QString id;
};

// The one door for edits of the Studio's world: typed field edits on sets of
// ids, the block clipboard's copy, cut and paste, the undo bracket
// (EditStep) and the selection state. After each edit it announces what
// changed, so views listen instead of polling.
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
  BlockClipboard& clipboard() { return _clipboard; }
  const BlockClipboard& clipboard() const { return _clipboard; }

  // Handed in by the Studio; unset means yes, and none.
  // False when the world may not be edited now (the Studio says why).
  std::function<bool()> may_edit;
  // Where a paste from a menu lands (under the mouse, or the view's middle).
  std::function<std::optional<engine::vec3>()> paste_point;

  // True while an EditStep is open; an inner step joins the outer one.
  bool step_open() const { return _depth > 0; }

  // Writes one field on every id, all or nothing: an empty id, a model or a
  // block that is gone among them leaves every block as it was. False when
  // nothing was written. Takes no undo step of its own: the caller's
  // bracket holds it. A coordinate on several blocks moves them by one
  // offset, so the primary block lands on the value and the others keep
  // their places around it (without a primary block the value is the
  // offset).
  bool set_field(const QStringList& ids, BlockRecord::Field field, const QVariant& value);

  // --- the block clipboard; each command that changes the world is one
  // undo step, and nothing meant takes none.
  void copy_blocks(const QStringList& ids);
  // Copies the blocks, then removes them; the selection goes with its
  // primary block. False when no block was removed.
  bool cut_blocks(const QStringList& ids);
  // The copies, selected; their ids.
  QStringList paste_blocks(const std::optional<engine::vec3>& target);
  // A paste at the handed-in paste point.
  QStringList paste_here() { return paste_blocks(paste_point ? paste_point() : std::nullopt); }

  // The copy of one block, beside it or in its place, selected alone; its id.
  QString duplicate_block(const QString& id, bool at_original);
  // The copies of the blocks in their places, one step; their ids, in the
  // order asked. The caller shows them (the selection tool draws groups).
  QStringList duplicate_blocks(const QStringList& ids);
  // Copies of models and loose blocks in their places, one step.
  struct Copies {
    QStringList models;
    QStringList blocks;
  };
  Copies duplicate_objects(const QStringList& models, const QStringList& blocks);
  // False when no id names a block.
  bool remove_block(const QString& id);
  bool remove_blocks(const QStringList& ids);
  // Blocks, models and scripts together, one step. False when none was
  // removed; a block that went with its model before still counts.
  bool remove_objects(const QList<EditTarget>& targets);

  // --- models and components, on the world model's own clipboard.
  void copy_model(const QString& id);
  // The copy (a component lands on the target block); its id, empty when
  // nothing was pasted.
  QString paste_model(const QString& target_block);
  // Copies the model, then removes it. False when nothing went.
  bool cut_model(const QString& id);
  bool delete_model(const QString& id);

  // --- grouping, one step each.
  // A new model holding the blocks; its id (empty when none was made).
  QString group_blocks(const QStringList& ids);
  // A new folder holding the object; its id.
  QString group_to_folder(const QString& id);
  // The model's children move up to its parent and the model goes, and the
  // selection with it. False when the id names no model.
  bool ungroup(const QString& id);

  // --- adding, renaming and moving objects (edit_tree.cpp), one step each
  // unless said.
  // A block of the shape at the point, under the parent (none: the world),
  // selected alone; its id.
  QString add_block(const QString& shape, const engine::vec3& at, const QString& parent);
  // A model, folder or component (a component needs a parent); its id.
  QString add_entity(const QString& type, const QString& parent);
  QString add_script(const QString& name, const QString& parent);
  // Takes no undo step, as renames never did. False when nothing was renamed.
  bool rename(const EditTarget& target, const QString& name);
  // How many of the objects took the new parent.
  int reparent(const QList<EditTarget>& targets, const QString& parent);
  // Every id below the object, through parents of any kind: what a change
  // that adds or removes it names with it.
  QStringList ids_below(const QString& id) const;
  // An object made below the door (a model import): tells it and every id
  // below it added.
  void tell_made(const QString& id);

  // --- position, size, rotation and component fields (edit_geometry.cpp,
  // edit_components.cpp).
  // A step held across events: a drag from its press to its release, a
  // colour picker session. Edits and steps inside it join it. False, and no
  // step, without a world model.
  bool open_step(const QString& label);
  void close_step();
  // Keeps in their records where a drag left the blocks' nodes, and tells
  // the ids and the position, size and rotation fields that moved.
  void keep_transforms(const QList<engine::MeshNode*>& blocks);
  // While a drag runs its blocks' nodes move and their records wait for the
  // release: tells `moving` with the ids and the position, size and rotation
  // fields that moved so far in the open step. No undo step, no write.
  void tell_moving(const QList<engine::MeshNode*>& blocks);
  // Writes one field of a component record. False when the id names no
  // component whose kind has that field. No undo step of its own.
  bool set_component_field(const QString& id, const ComponentField& field, const QVariant& value);

  // --- sculpting (edit_sculpt.cpp), one step each; what the blocks' rows
  // show changes with them.
  // Joins the blocks into one sculpture; its id (empty: nothing joined).
  // The step stays open while the shape is baked.
  engine::Task<QString> sculpt_union(QStringList ids);
  // Marks the plain blocks among the ids to cut; how many.
  int sculpt_negate(const QStringList& ids);
  // The first sculpture among the ids back as its blocks; their ids, none
  // when no id names a sculpture.
  std::optional<QStringList> sculpt_separate(const QStringList& ids);

  // Sets the selection and asks the views to show it as one group (none:
  // clear it).
  void select(const QStringList& ids);

  // Tells the listeners now, or at the end of the open step.
  void announce(const EditChange& change);
  // The hub's sky or hour of day changed; they live outside the records
  // and the undo history.
  void tell_sky() { Q_EMIT sky_changed(); }
  // The label of what an undo or redo announces.
  static inline const QString PLAYED = QStringLiteral("undo or redo");
  // An undo or redo of the world model's journal played: what it changed,
  // as one announcement labelled PLAYED (none when it changed nothing).
  void announce_played(const WorldEditIds& played);

  // --- changes made below the door
  // Follows the model's own change notices: a change no door command told
  // (a drag, an undo playback) reaches the listeners as its moved parts,
  // untold. Null stops.
  void watch(GameMain* model);
  // Held while code below the door changes the model and then tells the
  // change itself (announce): the notices in between are not told again,
  // and what else moved meanwhile is told with it, untold.
  class Below {
  public:
    explicit Below(Edits& edits);
    ~Below() { --_edits._below; }
    Below(const Below&) = delete;
    Below& operator=(const Below&) = delete;

  private:
    Edits& _edits;
  };

Q_SIGNALS:
  void changed(const EditChange& change);
  // A drag under way (tell_moving): what the views show of the named blocks'
  // poses is behind their nodes. The records did not change, so nothing
  // is unsaved or sent; `changed` follows when the step closes.
  void moving(const EditChange& change);
  void sky_changed();
  // An edit chose a new selection (a paste selects its copies); the hub
  // draws it, as a group or as one block picked alone.
  void select_requested(const QStringList& ids, bool as_group);

private:
  friend class EditStep;
  // The bracket EditStep holds, around one call.
  void _in_step(const QString& label, const std::function<void()>& edit);
  // Adds one made id of the given parts to what the open step tells.
  void _pend_added(const QString& id, quint8 parts);
  void _open(const QString& label);
  void _close();
  struct Revisions {
    qint64 blocks = -1, entities = -1, scripts = -1;
  };
  Revisions _revisions() const;
  static Revisions _revisions_of(const GameMain* gm);
  static quint8 _moved(const Revisions& from, const Revisions& to);
  void _on_model_changed();
  bool _allowed() const { return !may_edit || may_edit(); }
  bool _remove_model(const QString& id, const QString& label);
  QStringList _children_of(const QString& id) const;
  // The components and scripts hung on the blocks, found before they go;
  // told afterwards as gone with them or left behind.
  QStringList _hung_on(const QStringList& blocks) const;
  void _tell_hung(EditChange& change, const QStringList& hung) const;
  // A typed coordinate, size or rotation on blocks already checked.
  void _set_geometry(const QList<engine::MeshNode*>& blocks, BlockRecord::Field field, const QVariant& value);

  std::function<GameMain*()> _model;
  Undo _undo;
  SelectionState _selection;
  BlockClipboard _clipboard;
  int _depth = 0;
  bool _tells_all = false;
  EditChange _pending;
  Revisions _opened_at;
  // The watched model and its revisions as last told.
  QPointer<GameMain> _watched;
  Revisions _told_at;
  int _below = 0;
  Revisions _below_at;
  // What tell_moving named since the step opened: a block dragged back to
  // where it stood is still told.
  struct Moving {
    QStringList ids;
    QSet<QString> seen;
    quint32 fields = 0;
  };
  Moving _moving;
};
