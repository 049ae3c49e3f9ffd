/*
 * Carries out the administrator's commands on top of the stores in _data. Each command checks its
 * input first, then writes, and answers with an AdminResult whose text is either the reason for a
 * refusal or something to use next, such as an id, a code or a download path. Where a file is
 * involved it is stored before the record, because the record needs the file's id. The time comes
 * from _options.now().
 */
#include "admin_commands.h"

#include "upload_check.h"

namespace zvweb {

namespace {
AdminResult done(const QString& text) { return {true, text}; }
QString no_user(const QString& name) { return QStringLiteral("no user is called %1").arg(name); }

// Why a file of this kind cannot be kept ("" when it can); `kinds` names the known kinds.
QString file_refusal(const QString& kind, const QStringList& exts, const QString& kinds, const QByteArray& data,
                     const QString& ext) {
  // An empty extension list is how the catalog's lookup shows an unknown kind, so this has to be
  // tested before the extension itself.
  if (exts.isEmpty()) return QStringLiteral("the kind is %1").arg(kinds);
  // The extension is compared in lower case, so PNG passes where png is allowed. The join adds the
  // inner dots: png and jpg read as ".png, .jpg".
  if (!exts.contains(ext.toLower())) return QStringLiteral("a %1 file ends in .%2").arg(kind, exts.join(QStringLiteral(", .")));
  if (data.isEmpty()) return QStringLiteral("the file is empty");
  return {};
}
}  // namespace

AdminResult AdminCommands::add_user(const QString& name, const QString& password, const QString& role) {
  QString error;
  const auto account = _data.accounts.add(name, password, role, &error);
  if (!account) return _fail(error);
  // Shows the name from the stored account, not the argument.
  return done(QStringLiteral("user %1 added").arg(account->username));
}

AdminResult AdminCommands::mute(const QString& name, bool muted) {
  // A false result is reported as an unknown name, since that is when no row is changed.
  if (!_data.accounts.set_muted(name, muted)) return _fail(no_user(name));
  return done(muted ? QStringLiteral("%1 is muted").arg(name) : QStringLiteral("%1 may chat").arg(name));
}

AdminResult AdminCommands::add_friend(const QString& a, const QString& b) {
  const auto first = _data.accounts.by_name(a);
  const auto second = _data.accounts.by_name(b);
  // When both names are unknown, only the first is reported.
  if (!first) return _fail(no_user(a));
  if (!second) return _fail(no_user(b));
  if (!_data.social.add_friends(first->id, second->id)) return _fail(QStringLiteral("a player cannot befriend themselves"));
  return done(QStringLiteral("%1 and %2 are friends").arg(first->username, second->username));
}

AdminResult AdminCommands::add_clan(const QString& clan, const QStringList& members) {
  if (clan.trimmed().isEmpty()) return _fail(QStringLiteral("the clan needs a name"));
  // All names are resolved before anyone is added, so one unknown member refuses the command
  // without leaving a half-filled clan.
  QList<qint64> ids;
  for (const QString& m : members) {
    const auto a = _data.accounts.by_name(m);
    if (!a) return _fail(no_user(m));
    ids.append(a->id);
  }
  QString id;
  // Each call returns the clan's id and the last one is kept. With no members the loop does not
  // run, the id stays empty and the next line refuses.
  for (const qint64 user : ids) id = _data.social.add_to_clan(clan.trimmed(), user);
  if (id.isEmpty()) return _fail(QStringLiteral("the clan needs at least one member"));
  return done(id);
}

// Publishes a world as an approved game in one step. Every check on the input stands before the
// first stored file, so refused input leaves nothing behind.
AdminResult AdminCommands::publish_game(const QString& owner, const QString& name, const QByteArray& world,
                                        const QString& description, const QByteArray& image, const QString& image_ext) {
  const auto account = _data.accounts.by_name(owner);
  if (!account) return _fail(no_user(owner));
  // Counted after trimming: "  ab " has 2 characters and is refused.
  if (name.trimmed().size() < 3) return _fail(QStringLiteral("a game name has at least 3 characters"));
  if (!is_world_document(world)) return _fail(QStringLiteral("the world file has no block list"));
  // The cover is optional. Without image data its extension is not looked at.
  if (!image.isEmpty() && !image_exts().contains(image_ext.toLower()))
    return _fail(QStringLiteral("a cover is a png, jpg, jpeg, webp or gif file"));
  const qint64 now = _options.now();
  Game g;
  g.owner_id = account->id;
  g.name = name.trimmed();
  g.description = description;
  g.status = QStringLiteral("approved");
  const auto world_file = _data.files.add(world, QStringLiteral("zvproj"), now);
  if (!world_file) return _fail(QStringLiteral("cannot store the world"));
  g.world_file = world_file->id;
  if (!image.isEmpty()) {
    // A cover that cannot be stored does not stop the publishing; the game then simply has no
    // image.
    if (const auto f = _data.files.add(image, image_ext, now)) g.image_file = f->id;
  }
  const auto stored = _data.games.add(g, now);
  if (!stored) return _fail(QStringLiteral("cannot store the game"));
  return done(stored->id);
}

AdminResult AdminCommands::approve_game(const QString& game_id) {
  auto game = _data.games.by_id(game_id);
  if (!game) return _fail(QStringLiteral("no game has the id %1").arg(game_id));
  // Drafts are the one status refused. A game in any other status ends up approved, including one
  // that was approved before.
  if (game->status == QLatin1String("draft")) return _fail(QStringLiteral("a server draft is not published"));
  game->status = QStringLiteral("approved");
  _data.games.update(*game, _options.now());
  return done(game->id);
}

AdminResult AdminCommands::add_asset(const QString& kind, const QString& name, const QByteArray& data, const QString& ext) {
  const QString refusal =
      file_refusal(kind, CatalogStore::asset_exts(kind), QStringLiteral("model, sound, image or script"), data, ext);
  if (!refusal.isEmpty()) return _fail(refusal);
  const auto file = _data.files.add(data, ext, _options.now());
  // A file that was not stored skips the catalog and gives nothing, so both failures end in the
  // same message below.
  const auto asset = file ? _data.catalog.add_asset(kind, name, file->id) : std::nullopt;
  if (!asset) return _fail(QStringLiteral("cannot store the asset"));
  return done(QString::number(asset->id));
}

AdminResult AdminCommands::add_cosmetic(const QString& kind, const QString& name, const QByteArray& data,
                                        const QString& ext, const QString& category) {
  // Uses the same checks as add_asset, but with the extensions allowed for cosmetics.
  const QString refusal =
      file_refusal(kind, CatalogStore::cosmetic_exts(kind), QStringLiteral("face, shirt or accessory"), data, ext);
  if (!refusal.isEmpty()) return _fail(refusal);
  const auto file = _data.files.add(data, ext, _options.now());
  if (!file) return _fail(QStringLiteral("cannot store the file"));
  Cosmetic c;
  c.kind = kind;
  c.name = name;
  c.category = category;
  c.file_id = file->id;
  // Added by an administrator, so it is marked approved from the start.
  c.approved = true;
  const auto stored = _data.catalog.add_cosmetic(c, 0, _options.now());
  if (!stored) return _fail(QStringLiteral("cannot store the cosmetic"));
  return done(stored->id);
}

// Makes a package available as a release for one face and platform. The file is added before the
// release, so a release that cannot be stored leaves its file behind.
AdminResult AdminCommands::publish_update(const QString& face, const QString& platform, const QString& version,
                                          const QByteArray& package, const QString& ext) {
  if (face != QLatin1String("client") && face != QLatin1String("editor"))
    return _fail(QStringLiteral("the face is client or editor"));
  static const QStringList platforms{QStringLiteral("windows"), QStringLiteral("linux"), QStringLiteral("macos")};
  // Platform and face must match exactly, in lower case, while the package extension below may be
  // in either case.
  if (!platforms.contains(platform)) return _fail(QStringLiteral("the platform is windows, linux or macos"));
  if (version.trimmed().isEmpty()) return _fail(QStringLiteral("the version is empty"));
  static const QStringList package_exts{QStringLiteral("zip"), QStringLiteral("msi")};
  if (!package_exts.contains(ext.toLower())) return _fail(QStringLiteral("a package is a .zip or .msi file"));
  if (package.isEmpty()) return _fail(QStringLiteral("the package is empty"));
  const auto file = _data.files.add(package, ext, _options.now());
  if (!file) return _fail(QStringLiteral("cannot store the package"));
  // Filled by position, so the order must follow the fields of Release. The extension comes from
  // the stored file, so the release and the path below name the same one.
  Release r{face, platform, version.trimmed(), file->id, file->ext, package.size()};
  if (!_data.releases.add(r, _options.now())) return _fail(QStringLiteral("cannot store the release"));
  // For a stored file with id ab12 and extension zip this gives /downloads/ab12.zip, a path
  // without a host.
  return done(QStringLiteral("/downloads/") + file->id + QLatin1Char('.') + file->ext);
}

// Makes a one-time sign-in code for an existing user and game. The answer is the one chance to see
// it, as the store keeps only its digest.
AdminResult AdminCommands::play_code(const QString& user, const QString& game_id) {
  const auto account = _data.accounts.by_name(user);
  if (!account) return _fail(no_user(user));
  if (!_data.games.by_id(game_id)) return _fail(QStringLiteral("no game has the id %1").arg(game_id));
  // The lifetime is added here because the store expects a point in time: at 1000 with a lifetime
  // of 60 the code is accepted up to and including 1060.
  const QString code = _data.accounts.issue_play_code(account->id, game_id, _options.now() + _options.play_code_ttl);
  if (code.isEmpty()) return _fail(QStringLiteral("cannot store the code"));
  return done(code);
}

}  // namespace zvweb
