/*
 * Edits script records in a RecordList and tells WorldChanges after adding, updating, removing,
 * pasting or duplicating one. copy_children() and release_children_of() change the list without
 * that notice and report what they did instead. Paste and duplicate share _append_copy(), which
 * gives the new record its own id.
 */
#include "editor_model/script_store.h"

#include "editor_model/world_changes.h"
#include "editor_model/world_ids.h"
#include "engine/core/variant_util.h"

namespace {
const QString S_ID = QStringLiteral("Id");
const QString S_NAME = QStringLiteral("Name");
const QString S_PARENT = QStringLiteral("ParentId");
}  // namespace

QVariantMap& ScriptStore::add(const QString& name, const QString& parent_id, const QString& source) {
  // The returned reference points into the list, so it holds only until the list next grows or
  // loses a record.
  QVariantMap& r = _scripts.append({{S_ID, _ids.next()},
                                    {S_NAME, name},
                                    {S_PARENT, parent_id},
                                    {QStringLiteral("Source"), source},
                                    {QStringLiteral("Enabled"), true}});
  _changes._sync_scripts_to_project();
  return r;
}

bool ScriptStore::update(const QString& id, const QVariantMap& changes) {
  QVariantMap* s = find(id);
  if (!s) return false;
  // Merges: keys missing from changes keep their values. The notification follows even if no value
  // differs.
  for (auto it = changes.constBegin(); it != changes.constEnd(); ++it) s->insert(it.key(), it.value());
  _changes._sync_scripts_to_project();
  return true;
}

bool ScriptStore::remove(const QString& id) {
  const int i = _scripts.index_of(id);
  if (i < 0) return false;
  _scripts.remove_at(i);
  _changes._sync_scripts_to_project();
  return true;
}

int ScriptStore::copy_children(const QString& from, const QString& to) {
  QList<QVariantMap> made;
  for (const QVariantMap& s : _scripts.items()) {
    if (s.value(S_PARENT).toString() != from) continue;
    QVariantMap c = engine::deep_copy(s);
    c.insert(S_ID, _ids.next());
    c.insert(S_PARENT, to);
    made.append(c);
  }
  // Appended only after the walk, because growing the list would invalidate the iterators of the
  // loop above. It also keeps the new copies out of the walk when from and to are the same.
  for (const QVariantMap& c : made) _scripts.append(c);
  return int(made.size());
}

bool ScriptStore::release_children_of(const QSet<QString>& parents) {
  bool changed = false;
  for (QVariantMap& s : _scripts.items()) {
    if (!parents.contains(s.value(S_PARENT).toString())) continue;
    // An empty parent id stands for the world root.
    s.insert(S_PARENT, QString());
    changed = true;
  }
  return changed;
}

bool ScriptStore::copy_to_clipboard(const QString& id) {
  QVariantMap* s = find(id);
  if (!s) return false;
  _clipboard = engine::deep_copy(*s);
  return true;
}

QString ScriptStore::_append_copy(const QVariantMap& source, const std::optional<QString>& parent_id) {
  QVariantMap c = engine::deep_copy(source);
  const QString id = _ids.next();
  c.insert(S_ID, id);
  // No value keeps the source's parent, as duplicate() wants; an empty string is a value and is
  // written.
  if (parent_id) c.insert(S_PARENT, *parent_id);
  // "Door" becomes "Door Copy", and duplicating that gives "Door Copy Copy". Pasting twice gives
  // "Door Copy" both times, because the clipboard keeps the original name.
  c.insert(S_NAME, engine::vget_string(source, S_NAME, QStringLiteral("Script")) + QStringLiteral(" Copy"));
  _scripts.append(c);
  _changes._sync_scripts_to_project();
  return id;
}

QString ScriptStore::paste(const QString& target_parent_id) {
  if (_clipboard.isEmpty()) return QString();
  // Without a target, the copy goes under the parent the script had when it was copied.
  return _append_copy(_clipboard, target_parent_id.isEmpty() ? _clipboard.value(S_PARENT).toString() : target_parent_id);
}

QString ScriptStore::duplicate(const QString& id) {
  QVariantMap* s = find(id);
  if (!s) return QString();
  const QVariantMap source = *s;
  return _append_copy(source, std::nullopt);
}
