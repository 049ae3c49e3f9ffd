#pragma once

#include "editor_model/file_interactions.h"
#include "editor_model/opened_project.h"
#include "engine/core/node.h"

#include <QString>
#include <QStringList>
#include <QVariantList>
#include <QVariantMap>
#include <functional>
#include <optional>

// The project store: the path and the live document of the open project, and
// every way of making, opening, writing and listing project files.
class ProjectManager : public engine::Node {
  Q_OBJECT
public:
  static constexpr int FORMAT_VERSION = 2;
  // Opening a file this big takes a moment: the window's progress line says so.
  static constexpr qint64 SHOWN_OPEN_BYTES = 1024 * 1024;
  static QVariantMap DEFAULT_SKY();
  static QVariantMap DEFAULT_LIGHTING();
  static QVariantList DEFAULT_BLOCKS() { return {}; }
  static QVariantList DEFAULT_SCRIPTS() { return {}; }

  ProjectManager();

  QString current_project_path;
  // The live document; the hub and the shell read and mark it directly.
  QVariantMap current_project_data;
  FileInteractions* file_io = nullptr;

  bool create_new_project(const QString& name, const QString& folder = QString());
  bool load_project(const QString& path);
  bool import_project(const QString& path);
  bool save_project();
  bool save_project_as(const QString& path);
  bool export_project(const QString& path);

  // Blocks handed in are written as handed until they are dropped.
  bool update_blocks(const QVariantList& blocks);
  bool update_scripts(const QVariantList& scripts);
  bool update_entities(const QVariantList& entities);
  bool update_sky(const QVariantMap& sky);
  bool update_lighting(const QVariantMap& lighting);

  QVariantList get_blocks() const;

  // The world model that holds the open project's blocks. The document then
  // keeps none of its own between writes: a write, or get_blocks(), without
  // handed blocks takes the file entries the source makes at that moment.
  void set_blocks_source(const void* owner, std::function<QVariantList()> source);
  void clear_blocks_source(const void* owner);
  // Handed blocks are out of date: the source's stand for them from now on.
  // The blocks of a file just opened go too.
  void drop_handed_blocks();
  // The blocks of the file just opened, read into records for the source's
  // owner to build, while the document is the one opened; else null. They
  // stand for the document's blocks until the source has been handed them.
  const LoadedBlocks* loaded_blocks(const void* owner, const QVariantMap& document) const;
  QVariantList get_scripts() const;
  QVariantList get_entities() const;
  QVariantMap get_sky() const;
  QVariantMap get_lighting() const;
  QString get_project_name() const;
  QString get_project_path() const { return current_project_path; }

  // Entries {name, path, modified}; the projects folder when folder is empty.
  QVariantList list_projects(const QString& folder = QString()) const;
  static QString projects_folder();

  bool register_file_association();
  // The texts the registration hands to the registry tool (testable anywhere).
  static QString file_association_command();
  static QString file_association_icon();
  static QList<QStringList> file_association_registry_args();

  QVariantMap _normalize_project_data(const QVariantMap& data, const QString& path) const;

Q_SIGNALS:
  // Kept for listeners of the store itself; loads and saves go out on ProjectSignals.
  void project_loaded(const QVariantMap& document);
  void project_saved(const QVariantMap& document);
  void project_created(const QString& name);

private:
  bool _open_file(const QString& path, const QString& not_found, const QString& failed, const QString& done,
                  bool progress_lines);
  void _ensure_document();
  // The document holds no blocks of its own: the source (or the file just
  // opened) gives them.
  bool _blocks_from_source() const;
  QVariantList _source_blocks() const;
  void _point_reader_at(const QString& path);
  // The document as it is written: the source's blocks where none are handed.
  QVariantMap _document_to_write() const;
  void _give_back_heap_after_write();

  const void* _blocks_owner = nullptr;
  std::function<QVariantList()> _blocks_source;
  std::optional<LoadedBlocks> _loaded;
};
