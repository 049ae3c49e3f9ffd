#pragma once

// The account and look records as the web service and the network carry them.
// Parsing happens here, at the border; ClientSession keeps plain fields.

#include <QMap>
#include <QString>
#include <QVariant>
#include <QVariantMap>
#include <optional>

// An account as the web service describes it. Every key is optional: a
// missing one leaves the session's value as it is.
struct UserProfile {
  std::optional<QString> username;
  std::optional<QString> role;
  std::optional<QString> skin_color;
  std::optional<QString> shirt_color;
  std::optional<QString> face;
  std::optional<QString> worn_shirt;
  std::optional<QVariantMap> accessories;  // only when the service sent an object
  std::optional<bool> chat_muted;

  static UserProfile from_map(const QVariantMap& user);
};

// The answer to a sign-in: the bearer token and, usually, the account.
struct LoginReply {
  std::optional<QString> token;
  std::optional<UserProfile> user;

  static LoginReply from_map(const QVariantMap& data);
};

// A player's look; travels between modules and over the network as a map.
struct AppearanceRecord {
  static constexpr const char* DEFAULT_SKIN = "#d0b76b";
  static constexpr const char* DEFAULT_SHIRT = "#8fd06b";
  static constexpr const char* DEFAULT_FACE = "happy_smiley";

  QString skin = QString::fromLatin1(DEFAULT_SKIN);
  QString shirt = QString::fromLatin1(DEFAULT_SHIRT);
  QString face = QString::fromLatin1(DEFAULT_FACE);
  QString worn_shirt;
  QVariantMap accessories;  // category -> item id

  QVariantMap to_map() const;
  // The ids of custom cosmetics worn, face first, then the shirt, then each
  // accessory; each once.
  QStringList custom_ids() const;
  static bool is_custom_id(const QString& id) { return id.startsWith(QLatin1String("u_")); }
};

// One entry of the web service's custom cosmetics catalog.
struct CosmeticItem {
  QString id;
  QString url;  // site-relative path of the file

  // An object with a non-empty id, else nothing.
  static std::optional<CosmeticItem> from_variant(const QVariant& value);
  // The lower-case extension of the file the url names; "png" when it has
  // none or an implausibly long one.
  QString file_extension() const;
};

using CosmeticCatalog = QMap<QString, CosmeticItem>;
