// client.cfg, the bearer token in the credential store, the command line.

#include "client/client_session.h"

#include "engine/core/config_file.h"
#include "engine/core/console.h"
#include "engine/core/file_util.h"
#include "engine/core/paths.h"
#include "engine/core/variant_util.h"
#include "engine/platform/credential_store.h"

#include <QUrl>

namespace {

// Turns a config value into text: invalid or null gives an empty string, and a boolean is spelled
// out as "true" or "false".
QString text_of(const QVariant& v) {
  if (!v.isValid() || v.isNull()) return QString();
  if (v.typeId() == QMetaType::Bool) return v.toBool() ? QStringLiteral("true") : QStringLiteral("false");
  return v.toString();
}

// Trimmed, with one leading and one trailing double quote removed.
QString unquoted(const QString& value) {
  QString v = value.trimmed();
  if (v.startsWith(QLatin1Char('"'))) v.remove(0, 1);
  if (v.endsWith(QLatin1Char('"'))) v.chop(1);
  return v;
}

// Does not check the prefix itself, so callers test startsWith first. "--port=7000" with "--port="
// gives "7000".
QString option_value(const QString& arg, const QString& prefix) { return arg.mid(prefix.size()); }

// A damaged file is kept aside as "<name>.broken" when it is rewritten; the
// token it held must not stay there in the clear.
void scrub_token_from_copy(const QString& config_path) {
  const QString broken = config_path + QStringLiteral(".broken");
  const auto bytes = engine::read_file(broken);
  // No kept copy is the usual case and needs no work.
  if (!bytes) return;
  QByteArrayList kept;
  bool dropped = false;
  for (const QByteArray& line : bytes->split('\n')) {
    const int eq = line.indexOf('=');
    // The whole key left of the first '=' is compared after trimming, so "token=x" and "token = x"
    // are both dropped while a longer key that merely starts with "token" stays. Lines without '='
    // are kept.
    if (eq > 0 && line.left(eq).trimmed() == "token") {
      dropped = true;
      continue;
    }
    kept << line;
  }
  // Rewritten only when a token line was found; otherwise the copy stays byte for byte as it was.
  if (dropped) engine::write_file_atomic(broken, kept.join('\n'));
}

}  // namespace

QString ClientSession::config_path() const { return engine::Paths::user_data_file(QString::fromLatin1(CONFIG_PATH)); }

// Fills the fields from the config file, then settles where the token comes from: a token in the
// file is used at once, otherwise the credential store is asked and answers through a callback. If
// the file does not load, the fields keep the values they had, and the store is still asked.
void ClientSession::load_config() {
  engine::ConfigFile cfg;
  if (cfg.load(config_path()) != engine::ConfigFile::LoadResult::Ok) {
    _load_token_from_store();
    return;
  }
  const QString s = QString::fromLatin1(SECTION);
  // The fallback applies only to a missing key. A key that is present with an empty value gives
  // empty text, not the default.
  auto text = [&](const char* key, const QString& fallback) {
    const QString k = QString::fromLatin1(key);
    return cfg.has_section_key(s, k) ? text_of(cfg.get_value(s, k)) : fallback;
  };
  site_url = text("site_url", QString::fromLatin1(DEFAULT_SITE));
  username = text("username", QString());
  skin_color = text("skin_color", QStringLiteral("#d0b76b"));
  shirt_color = text("shirt_color", QStringLiteral("#8fd06b"));
  face = text("face", QStringLiteral("happy_smiley"));
  worn_shirt = text("worn_shirt", QString());
  if (cfg.has_section_key(s, QStringLiteral("accessories"))) {
    const QVariant acc = cfg.get_value(s, QStringLiteral("accessories"));
    if (engine::is_map(acc)) accessories = engine::deep_copy(acc.toMap());
  } else {
    accessories.clear();
  }
  host_ip = text("host_ip", QString::fromLatin1(DEFAULT_IP));
  // A value that cannot be read as a number falls back to DEFAULT_PORT. The range is not checked
  // here; announce_session does that before it lists a game.
  port = int(engine::to_int(cfg.get_value(s, QStringLiteral("port"), DEFAULT_PORT), DEFAULT_PORT));
  world_path = text("world_path", QString());

  // A token from an older version is moved into the credential store and the
  // file is rewritten without it, even where the store keeps it only in memory.
  if (cfg.has_section_key(s, QStringLiteral("token"))) {
    // Read before the key is erased below, since text() looks into the same cfg.
    const QString legacy = text("token", QString());
    cfg.erase_section_key(s, QStringLiteral("token"));
    cfg.save(config_path());
    // Runs after the save, because it is the rewrite that sets a damaged file aside.
    scrub_token_from_copy(config_path());
    if (!legacy.isEmpty()) {
      token = legacy;
      // The token is known now, so a later save_config may take the field at its word, even when
      // it is empty.
      _token_pending = false;
      engine::CredentialStore::instance()->save(QString::fromLatin1(CREDENTIAL_SERVICE),
                                                QString::fromLatin1(CREDENTIAL_ACCOUNT), legacy);
      engine::print(QStringLiteral("🔑 ClientSession: moved the saved sign-in into the credential store"));
      // Skips the store read: the token just set is the one being written there. An empty token in
      // the file falls through to the store instead.
      return;
    }
  }
  _load_token_from_store();
}

// Starts the read and returns; the token arrives in the callback. While _token_pending is set,
// save_config does not delete the stored secret just because the field is still empty.
void ClientSession::_load_token_from_store() {
  _token_pending = true;
  engine::CredentialStore::instance()->read(
      QString::fromLatin1(CREDENTIAL_SERVICE), QString::fromLatin1(CREDENTIAL_ACCOUNT),
      [this](bool found, const QString& secret) {
        // Cleared even when nothing was found: from here on an empty token means that there is
        // none.
        _token_pending = false;
        // A sign-in of this run wins over the saved one.
        if (found && token.isEmpty()) {
          token = secret;
          _token_restored = true;
        }
        // Emitted whatever the outcome, so a listener waiting for the end of the read is also told
        // when no token was found.
        Q_EMIT token_loaded();
      },
      this);
}

// Writes the fields to the config file and the token to the credential store, never to the file.
void ClientSession::save_config() {
  engine::ConfigFile cfg;
  // The present file is loaded first so that keys this method does not set survive the rewrite.
  cfg.load(config_path());
  const QString s = QString::fromLatin1(SECTION);
  cfg.set_value(s, QStringLiteral("site_url"), site_url);
  cfg.set_value(s, QStringLiteral("username"), username);
  cfg.set_value(s, QStringLiteral("role"), role);
  cfg.set_value(s, QStringLiteral("skin_color"), skin_color);
  cfg.set_value(s, QStringLiteral("shirt_color"), shirt_color);
  cfg.set_value(s, QStringLiteral("face"), face);
  cfg.set_value(s, QStringLiteral("worn_shirt"), worn_shirt);
  cfg.set_value(s, QStringLiteral("accessories"), engine::deep_copy(accessories));
  cfg.set_value(s, QStringLiteral("host_ip"), host_ip);
  cfg.set_value(s, QStringLiteral("port"), port);
  cfg.set_value(s, QStringLiteral("world_path"), world_path);
  cfg.erase_section_key(s, QStringLiteral("token"));
  cfg.save(config_path());
  auto* store = engine::CredentialStore::instance();
  // Before the saved token has arrived, an empty field says nothing about it.
  if (token.isEmpty() && _token_pending) return;
  // The read is over, so an empty token stands for a signed-out user and the stored secret is
  // removed with it.
  if (token.isEmpty()) {
    store->remove(QString::fromLatin1(CREDENTIAL_SERVICE), QString::fromLatin1(CREDENTIAL_ACCOUNT));
  } else {
    store->save(QString::fromLatin1(CREDENTIAL_SERVICE), QString::fromLatin1(CREDENTIAL_ACCOUNT), token);
  }
}

bool ClientSession::_site_acceptable(const QString& url) const {
  const QUrl u(url, QUrl::StrictMode);
  const QString scheme = u.scheme().toLower();
  return u.isValid() && (scheme == QLatin1String("http") || scheme == QLatin1String("https")) && !u.host().isEmpty();
}

// Arguments are handled in order, so a later one overrides an earlier one that sets the same
// field: "--host --offline" ends in offline mode. Unknown arguments are ignored. The '=' in the
// prefixes keeps "--join=" from matching "--join-session=".
void ClientSession::apply_command_line(const QStringList& args) {
  const QString link_prefix = QStringLiteral("zolvar://");
  for (const QString& arg : args) {
    if (arg == QLatin1String("--client")) {
      client_mode = true;
    } else if (arg.startsWith(link_prefix) || arg.startsWith(QLatin1String("--play-link="))) {
      // A bare link is the whole argument, while the option form carries the link after its
      // prefix; both end up as the same string.
      const QString link = arg.startsWith(link_prefix) ? arg : option_value(arg, QStringLiteral("--play-link="));
      // A link may carry secrets, so it is masked before it reaches the log.
      engine::print(QStringLiteral("🎮 Link argument: ") + mask_secrets(link));
      _parse_play_link(link);
      client_mode = true;
    } else if (arg == QLatin1String("--host")) {
      client_mode = true;
      mode = QStringLiteral("host");
    } else if (arg == QLatin1String("--offline")) {
      client_mode = true;
      mode = QStringLiteral("offline");
    } else if (arg == QLatin1String("--playtest")) {
      client_mode = true;
      playtest = true;
    } else if (arg == QLatin1String("--register-play")) {
      client_mode = true;
      _register_play = true;
    } else if (arg.startsWith(QLatin1String("--join-session="))) {
      client_mode = true;
      mode = QStringLiteral("join");
      pending_join_code = unquoted(option_value(arg, QStringLiteral("--join-session="))).toUpper();
      engine::print(QStringLiteral("🎮 Join by session: ") + pending_join_code);
    } else if (arg.startsWith(QLatin1String("--join="))) {
      client_mode = true;
      mode = QStringLiteral("join");
      const QString value = unquoted(option_value(arg, QStringLiteral("--join=")));
      if (is_valid_session_code(value.toUpper()) && !value.contains(QLatin1Char('.')) &&
          !value.contains(QLatin1Char(':'))) {
        pending_join_code = value.toUpper();
        engine::print(QStringLiteral("🎮 Join by session: ") + pending_join_code);
      } else {
        host_ip = value;
      }
    } else if (arg.startsWith(QLatin1String("--port="))) {
      // Text that is not a number becomes 0, a port that announce_session does not list.
      port = option_value(arg, QStringLiteral("--port=")).trimmed().toInt();
    } else if (arg.startsWith(QLatin1String("--world="))) {
      world_path = option_value(arg, QStringLiteral("--world="));
    } else if (arg.startsWith(QLatin1String("--play="))) {
      client_mode = true;
      pending_game_id = option_value(arg, QStringLiteral("--play=")).trimmed();
    } else if (arg.startsWith(QLatin1String("--site="))) {
      const QString site = option_value(arg, QStringLiteral("--site=")).trimmed();
      // The site gets the bearer token: only a web address is taken.
      if (_site_acceptable(site)) {
        site_url = site;
      } else {
        engine::print_warning(QStringLiteral("⚠️ ClientSession: --site= is not an http(s) address, keeping ") + site_url);
      }
    } else if (arg == QLatin1String("--no-ipc")) {
      _ipc_disabled = true;
    }
  }
}
