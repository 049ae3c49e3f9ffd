#pragma once

// The Studio's asset library panel: the web service's uploaded models,
// sounds, decal images and scripts of one category, filtered by a search
// text. A model is downloaded into the asset cache and inserted as one undo
// step where the person points; a sound or an image becomes the asset of a
// Sound or Decal component on the selected block or model; a script is shown
// read-only. It reaches the Studio only through the calls handed to it.

#include "engine/math/math.h"
#include "studio/panels/asset_catalog.h"

#include <QAbstractButton>
#include <QDialog>
#include <QFrame>
#include <QLabel>
#include <QLineEdit>
#include <QList>
#include <QPointer>
#include <QString>
#include <QVariantList>
#include <QVariantMap>
#include <functional>
#include <memory>
#include <optional>

class Edits;
class QPushButton;
class QScrollArea;
class QVBoxLayout;

namespace engine {
class Camera3D;
class HttpRequest;
}  // namespace engine

class AssetBox : public QFrame {
  Q_OBJECT
public:
  static constexpr const char* DEFAULT_BASE_URL = "https://zolvar.example";
  static constexpr const char* UPLOAD_PAGE = "/velmora.html#upload";
  static constexpr const char* CACHE_FOLDER = "asset_cache";
  // Its own setting: [asset_box] base_url in this file of the per-user data folder.
  static constexpr const char* CONFIG_FILE = "asset_box.cfg";
  static constexpr double LIST_TIMEOUT = 30.0;
  static constexpr double SCRIPT_TIMEOUT = 20.0;
  static constexpr double MODEL_TIMEOUT = 90.0;
  static constexpr int ROW_MIN_HEIGHT = 36;
  static constexpr double MODEL_AHEAD = 8.0;
  static constexpr int SCRIPT_DIALOG_W = 700, SCRIPT_DIALOG_H = 480;
  static constexpr int SCRIPT_VIEW_MIN_W = 640, SCRIPT_VIEW_MIN_H = 420;

  // What the panel asks of the Studio. An empty entry is an operation that
  // is not offered; the feature that needs it is then unavailable.
  struct Shell {
    // False when the world may not be edited here (the shell says why).
    std::function<bool()> may_edit;
    std::function<void()> close_asset_box;
    std::function<void(const QString&)> push_undo;
    std::function<void()> finish_undo;
    // The edits door: an attach is one step of it, and the asset its field
    // write. Without one the undo bracket and the updates below serve.
    std::function<Edits*()> edits;
    std::function<void(const QString&, bool)> refresh_after_world_change;
    std::function<QString()> selected_target_for_light;
    std::function<engine::Camera3D*()> camera;
    // The world-scene hub.
    std::function<bool()> has_hub;
    std::function<QString()> hub_selected_id;
    std::function<engine::vec3(double)> model_spawn_position;
    // The world model.
    std::function<bool()> has_world_model;
    std::function<QVariantList()> get_entities;
    std::function<QVariantMap(const QString&)> get_entity;
    std::function<QVariantMap(const QString& type, const QString& name, const QString& parent)> add_entity;
    std::function<bool(const QString&, const QString&, const QVariant&)> update_sound_property;
    std::function<bool(const QString&, const QString&, const QVariant&)> update_decal_property;
    std::function<QVariantMap(const QString&)> read_model_data;
    // The bottom offset of the model's placement; nothing for a model without one.
    std::function<std::optional<double>(const QString& path, const QVariantMap& data)> get_model_placement_info;
    // Runs over several frames: progress(done, total) as it goes, then done(new root id or "").
    using Progress = std::function<void(int, int)>;
    using Done = std::function<void(const QString&)>;
    std::function<void(const QVariantMap& data, const engine::vec3& point, const QString& parent, Progress progress,
                       Done done)>
        import_model_data;
  };

  explicit AssetBox(Shell shell, QWidget* parent = nullptr);
  ~AssetBox() override;

  // The setting, read once per process unless set: https, or http to a loopback
  // host; without one the Studio's site (set_site), else DEFAULT_BASE_URL.
  static QString base_url();
  static void set_base_url(const QString& url);
  static void set_site(const QString& url);
  static QString cache_dir();

  void open_box();
  void refresh_assets();
  void switch_category(const QString& kind);
  // Uses the asset as its category does (view, insert, attach).
  void use_asset(const AssetRecord& record, const QString& kind);

  // --- state, read by tests and the shell
  QString _active_kind = QStringLiteral("model");
  QString _request_kind;
  QList<AssetRecord> _assets;
  qint64 _downloading_id = 0;
  bool _importing_model = false;

  QString status_text() const;
  QLineEdit* search_field() const { return _search.data(); }
  QList<QAbstractButton*> tab_buttons() const;
  QList<QAbstractButton*> rows() const;
  QAbstractButton* button(const QString& object_name) const;
  QDialog* script_dialog() const { return _script_dialog.data(); }

private:
  void _build();
  void _sync_tabs();
  void _set_status(const QString& text);
  void _on_list_finished();
  void _rebuild_rows();
  void _view_script(const AssetRecord& record);
  void _show_script(const QString& title, const QString& text);
  void _insert_model(const AssetRecord& record);
  void _on_model_downloaded(const AssetRecord& record, const QString& target, const QString& part);
  void _import_model(const QString& path, const QString& name);
  engine::vec3 _placement_point(const QString& path, const QVariantMap& data);
  void _attach(const AssetRecord& record, const QString& type);

  Shell _shell;
  QPointer<QLabel> _status;
  QPointer<QLineEdit> _search;
  QPointer<QVBoxLayout> _rows_box;
  QPointer<QWidget> _rows_host;
  QList<QPointer<QAbstractButton>> _tabs;
  QList<QPointer<QAbstractButton>> _rows;
  QPointer<QDialog> _script_dialog;
  // One request serves every list load; made on the first.
  QPointer<engine::HttpRequest> _list_request;
  QPointer<engine::HttpRequest> _model_request;
};
