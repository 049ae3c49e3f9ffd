#pragma once

// The service's records, one typed struct per table. Maps and JSON appear only
// where a record crosses the HTTP border (web_json.h).

#include <QByteArray>
#include <QMap>
#include <QString>
#include <QStringList>

namespace zvweb {

struct Account {
  qint64 id = 0;
  QString username;
  QString role;
  bool muted = false;
  bool blacklisted = false;
  bool publish_whitelist = false;
  bool email_verified = true;
  QString skin_color = QStringLiteral("#d0b76b");
  QString shirt_color = QStringLiteral("#8fd06b");
  QString face = QStringLiteral("happy_smiley");
  QString worn_shirt;
  QMap<QString, QString> accessories;  // category -> item id

  bool can_publish() const { return !blacklisted || publish_whitelist; }
};

// A salted PBKDF2-SHA-256 digest of a password.
struct PasswordDigest {
  QByteArray salt;
  QByteArray hash;
  int rounds = 0;
};

// An uploaded or published file, served under /uploads/<id>.<ext>.
struct StoredFile {
  QString id;
  QString ext;
  QByteArray data;
};

struct Game {
  QString id;  // 24 lower-case hexadecimal digits
  qint64 owner_id = 0;
  QString author;  // the owner's name, filled by reads
  QString name;
  QString description;
  QString status;  // "approved", "rejected", "draft" or "pending"
  QString draft_of;
  QString clan_id;
  QString world_file;  // file ids; empty for none
  QString image_file;
  QStringList screenshots;
  qint64 created = 0;
  qint64 updated = 0;
};

struct Session {
  QString code;  // six characters 0-9, A-Z
  qint64 host_id = 0;
  QString host_name;  // filled by reads
  QString host_ip;
  int port = 0;
  QString local_ip;
  QString version;
  QString game_id;
  QString game_name;
  QString project_name;
  bool team = false;
  QStringList team_members;
  QStringList team_viewers;
  int players = 1;
  qint64 seen = 0;  // last publish, heartbeat or takeover
};

struct Asset {
  qint64 id = 0;
  QString kind;  // "model", "sound", "image" or "script"
  QString name;
  QString file_id;
  QString ext;
};

struct Cosmetic {
  QString id;  // "u_" and hexadecimal digits
  QString kind;  // "face", "shirt" or "accessory"
  QString name;
  QString category;
  QString file_id;
  QString ext;
  bool approved = false;
};

struct Release {
  QString face;  // "client" or "editor"
  QString platform;  // "windows", "linux" or "macos"
  QString version;
  QString file_id;
  QString ext;
  qint64 size = 0;
};

// One usage event as the Client posts it.
struct UsageEvent {
  QString event;
  QString client_id;
  QString platform;
  QString version;
  QString detail;
  qint64 user_id = 0;  // 0: anonymous
};

}  // namespace zvweb
