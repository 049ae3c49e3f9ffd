#pragma once

#include <QObject>
#include <QPointer>
#include <QString>
#include <QVariantMap>
#include <functional>
#include <optional>

#include "studio/publish_accessory_dialog.h"
class StudioApi;
class QWidget;

// The Cosmetics menu's work: the mannequin switch and the Publish Accessory
// form with its checks, the model file written for upload and the upload's
// two results.
class AccessoryPublishing : public QObject {
  Q_OBJECT
public:
  static constexpr int SAFE_NAME_MAX = 40;
  static constexpr const char* UPLOAD_FOLDER = "cosmetic_upload";

  // What it needs of the editor's world. An empty entry is an operation the
  // world does not offer.
  struct World {
    // A world model and a hub are there.
    std::function<bool()> ready;
    std::function<bool()> is_mannequin_visible;
    // The new state; nothing when no world model is there to hold a mannequin.
    std::function<std::optional<bool>()> toggle_mannequin;
    std::function<void(bool)> set_mannequin_visible;
    std::function<QString()> selected_id;
    std::function<QVariantMap(const QString&)> get_entity;
    std::function<QString(const QString&)> find_entity_for_block;
    // (entity id, category) -> the accessory's model file form, {} when empty.
    std::function<QVariantMap(const QString&, const QString&)> build_accessory_zvmodel;
    std::function<StudioApi*()> api;
    std::function<void(const QString&)> toast;
    std::function<QWidget*()> window;
  };

  explicit AccessoryPublishing(World world, QObject* parent = nullptr);
  ~AccessoryPublishing() override;

  // Letters and digits kept, everything else "_", at most 40; "accessory" when empty.
  static QString safe_name(const QString& name);
  // The text sent for a "Worn on" position; "hat" for no valid one.
  static QString category_key(int index);

  // The Cosmetics menu about to open: the "Mannequin" check follows the world.
  bool mannequin_checked() const;
  void toggle_mannequin();
  void show_dialog();
  void confirm();
  PublishAccessoryDialog* dialog() const { return _dialog.data(); }
  // The file written by the last submission that got that far.
  QString last_upload_path() const { return _last_path; }

private:
  void _fail(const QString& text);
  void _on_submitted(const QString& message);
  void _on_failed(const QString& message);

  World _world;
  QPointer<PublishAccessoryDialog> _dialog;
  QString _last_path;
};
