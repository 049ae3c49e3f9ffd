#pragma once

#include "zollua/objects/instance_base.h"

#include <QHash>
#include <QString>
#include <QStringList>
#include <QVariant>
#include <limits>
#include <optional>
#include <vector>

// The family of component objects (light, sound, text label, click detector,
// physics mover, weld, value): a thin view of one entity record in the host.
// Every read fetches the record afresh; every write converts, clamps and
// normalises the value before handing it to the host's update operation.
// Field names are matched after lower-casing.
class ComponentTarget : public InstanceBase {
public:
  enum class Rule {
    Number,   // finite number, else the default; clamped
    Whole,    // as Number, cut toward zero first
    Flag,
    Text,
    Choice,   // one capitalised word among choices, else the first choice
    Lower,    // lower-cased, among choices, else the first choice
    Colour,   // "#rrggbb"
    ReadOnly, // text, not writable
    Special,  // the subclass reads and converts it
  };
  static constexpr double NO_LIMIT = std::numeric_limits<double>::infinity();

  struct Field {
    QStringList names;  // lower case
    QString key;        // record key
    Rule rule = Rule::Number;
    double def = 0.0;
    double lo = -NO_LIMIT;
    double hi = NO_LIMIT;
    QString text_def;
    QStringList choices;
    QString getter;
    QString setter;     // empty: read only
  };

  ComponentTarget(WorldHost* entity_host, QString entity_id);

  const QString& entity_id() const { return _entity_id; }
  WorldHost* entity_host() const { return _entity_host.get(); }

  // Field read and setter by field name (lower-cased first).
  ZolValue read(const QString& field);
  // The host's answer; false for unknown or read-only fields.
  bool write(const QString& field, const ZolValue& value);

  bool zol_offers_get_prop() const override { return true; }
  ZolValue zol_get_prop(const QString& name) override;
  bool zol_offers_set_prop() const override { return true; }
  void zol_set_prop(const QString& name, const ZolValue& value) override;
  bool zol_has_method(const QString& name) const override;
  ZolValue zol_call_method(const QString& name, const std::vector<ZolValue>& args) override;

  // "Spot" from "spot", "SPOT" or "Spot"; nullopt for any other spelling.
  static std::optional<QString> capitalised_word(const QString& text);

protected:
  virtual const std::vector<Field>& fields() const = 0;
  virtual bool host_update(WorldHost* host, const QString& key, const QVariant& value) = 0;
  virtual ZolValue read_special(const Field& f, const QVariantMap& record) { return {}; }
  // The value to store; nullopt refuses the write.
  virtual std::optional<QVariant> convert_special(const Field& f, const ZolValue& value) { return std::nullopt; }
  // Methods beyond getters and setters (play, stop).
  virtual bool has_extra_method(const QString& name) const { return false; }
  virtual ZolValue call_extra_method(const QString& name, const std::vector<ZolValue>& args) { return {}; }

  QVariantMap entity() const;

private:
  const Field* field(const QString& lower_name) const;
  ZolValue read_field(const Field& f);
  bool write_field(const Field& f, const ZolValue& value);
  std::vector<ZolValue> drop_self(const std::vector<ZolValue>& args, size_t dot_count) const;

  ZolWeak<WorldHost> _entity_host;
  QString _entity_id;
};
