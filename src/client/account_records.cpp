/*
 * Turns loosely typed maps from the web service into records and a look back into a map. Parsing
 * runs from the outside in: LoginReply hands its nested user map to UserProfile, and the records
 * read their text through text_field, so an absent key, a null or a container becomes an empty
 * optional instead of an error.
 */
#include "client/account_records.h"

#include "engine/core/variant_util.h"

namespace {

// A text field, when the key is there with a scalar value.
std::optional<QString> text_field(const QVariantMap& m, const char* key) {
  const QString k = QString::fromLatin1(key);
  const auto it = m.constFind(k);
  if (it == m.constEnd() || it->isNull()) return std::nullopt;
  if (engine::is_map(*it) || engine::is_list(*it)) return std::nullopt;
  return engine::vget_string(m, k);
}

}  // namespace

UserProfile UserProfile::from_map(const QVariantMap& user) {
  UserProfile p;
  p.username = text_field(user, "username");
  p.role = text_field(user, "role");
  p.skin_color = text_field(user, "skinColor");
  p.shirt_color = text_field(user, "shirtColor");
  p.face = text_field(user, "face");
  p.worn_shirt = text_field(user, "wornShirt");
  const QVariant acc = user.value(QStringLiteral("accessories"));
  if (engine::is_map(acc)) p.accessories = engine::deep_copy(acc.toMap());
  const QVariant muted = user.value(QStringLiteral("chatMuted"));
  // Only a present, non-null value is converted; otherwise the flag stays unset, which is not the
  // same as false.
  if (muted.isValid() && !muted.isNull()) p.chat_muted = engine::to_bool(muted, false);
  return p;
}

LoginReply LoginReply::from_map(const QVariantMap& data) {
  LoginReply r;
  r.token = text_field(data, "token");
  const QVariant user = data.value(QStringLiteral("user"));
  if (engine::is_map(user)) r.user = UserProfile::from_map(user.toMap());
  return r;
}

QVariantMap AppearanceRecord::to_map() const {
  return QVariantMap{{QStringLiteral("skin"), skin},
                     {QStringLiteral("shirt"), shirt},
                     {QStringLiteral("face"), face},
                     {QStringLiteral("wornShirt"), worn_shirt},
                     {QStringLiteral("accessories"), engine::deep_copy(accessories)}};
}

QStringList AppearanceRecord::custom_ids() const {
  QStringList worn{face, worn_shirt};
  // Accessories follow in key order, as QVariantMap is sorted. With face "u_a", shirt "plain" and
  // accessories "u_b" and "u_a" the result is "u_a", "u_b".
  for (const QVariant& item : accessories) worn.append(item.toString());
  QStringList ids;
  for (const QString& id : worn) {
    if (is_custom_id(id) && !ids.contains(id)) ids.append(id);
  }
  return ids;
}

std::optional<CosmeticItem> CosmeticItem::from_variant(const QVariant& value) {
  if (!engine::is_map(value)) return std::nullopt;
  const QVariantMap m = value.toMap();
  CosmeticItem item;
  item.id = text_field(m, "id").value_or(QString());
  // A missing, null, container or empty id ends up here as an empty string and drops the entry; a
  // missing url does not.
  if (item.id.isEmpty()) return std::nullopt;
  item.url = text_field(m, "url").value_or(QString());
  return item;
}

QString CosmeticItem::file_extension() const {
  // The file name of the path: a query or fragment is no part of it.
  QString path = url.section(QLatin1Char('?'), 0, 0).section(QLatin1Char('#'), 0, 0);
  const QString name = path.section(QLatin1Char('/'), -1);
  // Looking only at the last path segment keeps dots in folder names out: "/v1.2/hat" gives "png",
  // "/a/Hat.WEBP?x=1" gives "webp".
  const int dot = name.lastIndexOf(QLatin1Char('.'));
  const QString ext = dot < 0 ? QString() : name.mid(dot + 1).toLower();
  if (ext.isEmpty() || ext.size() > 8) return QStringLiteral("png");
  return ext;
}
