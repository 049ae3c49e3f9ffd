#pragma once

#include "editor_model/opened_project.h"
#include "engine/core/node.h"
#include "engine/scene/environment.h"

#include <QString>
#include <QVariantMap>

// Reads and writes one project file: JSON with a fall-back to the backup copy,
// writes through a temporary file and a rename, the project's sky colours and
// the ".highlight.json" side file.
class FileInteractions : public engine::Node {
  Q_OBJECT
public:
  static constexpr const char* PROJECT_EXT = "zvproj";

  FileInteractions();

  QString json_path;
  QString highlight_path;
  double last_write_time = 0.0;  // seconds since 1970

  void init(const QString& project_path, const QString& side_path = QString());
  static QString project_highlight_path(const QString& project_path);

  QVariantMap load_json_file(const QString& path);
  // The same file with its blocks read into records (empty when unreadable).
  OpenedProject load_project_file(const QString& path);
  QVariantMap load_json();
  bool save_json_file(const QString& path, const QVariantMap& document);
  bool save_json(const QVariantMap& document);

  // The sky environment of the project: the atmosphere's day environment,
  // with the project's colours on its sky shader unless the project is missing,
  // unreadable or keeps the default sky.
  engine::EnvironmentPtr load_sky_from_json(const engine::EnvironmentPtr& day_environment);
  // The sky shader colours the project overrides ("sky_top", "sky_horizon",
  // "ground_bottom", "ground_horizon" -> colour texts); empty for the cases above.
  QVariantMap sky_overrides_from_json();
  static QVariantMap sky_shader_overrides(const QVariantMap& sky);
  // Sets the colours on the environment's sky when a shader draws it.
  static void apply_sky_overrides(engine::Environment& environment, const QVariantMap& overrides);
  static bool is_default_sky(const QVariantMap& sky);

  bool write_highlight(const QString& text);
  QString read_highlight() const;
  bool has_file_changed() const;
  double get_last_write_time() const { return last_write_time; }
  void update_write_time();

  // Test hook: called after the temporary file is written and before the
  // rename; returning false stops the save there, as a crash would.
  using AfterTempHook = bool (*)(const QString& tmp_path);
  static void set_after_temp_hook(AfterTempHook hook);
};
