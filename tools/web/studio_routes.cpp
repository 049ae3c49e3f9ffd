/*
 * Serves the Studio's JSON API: sign-in through a device code, and listing, submitting, editing,
 * saving and deleting an account's games. Game handlers first require a signed-in account. Those
 * that take files then work in two steps: _gather checks the uploaded parts without storing them,
 * and _apply puts them into file storage and their ids into a Game, which the handler must still
 * write to the games table. Submitting makes a game pending, saving to the server keeps it a
 * draft, and an edit with a new world can turn a draft or rejected game into a pending one.
 */
#include "studio_routes.h"

#include "upload_check.h"
#include "web_json.h"

#include <QJsonArray>

namespace zvweb {

namespace {
// Lengths are in QString units (UTF-16), not bytes. A name over its limit is cut, while a
// description over its limit is refused.
constexpr int GAME_NAME_MAX = 80;
constexpr int DESCRIPTION_MAX = 10000;

const QString APPROVED = QStringLiteral("approved");
const QString DRAFT = QStringLiteral("draft");
const QString PENDING = QStringLiteral("pending");
const QString REJECTED = QStringLiteral("rejected");

std::optional<MultipartForm> form_of(const WebRequest& r) {
  return MultipartForm::parse(r.headers.value("content-type"), r.body);
}

WebReply not_a_form() { return WebReply::error(400, QStringLiteral("The upload is not a multipart form.")); }
WebReply short_name() { return WebReply::error(400, QStringLiteral("Enter a game name (at least 3 characters).")); }
WebReply no_game() { return WebReply::error(404, QStringLiteral("No game has this id.")); }
WebReply not_yours() { return WebReply::error(403, QStringLiteral("This game belongs to another account.")); }
WebReply barred() { return WebReply::error(403, QStringLiteral("This account is not allowed to publish games.")); }
}  // namespace

// The part of the path matched by * reaches the handlers as r.param(0), the game's id. As the
// handlers hold this, the object must live as long as the router can call them.
void StudioRoutes::add_to(WebRouter& router) {
  router.add("POST", QStringLiteral("/api/studio/auth/start"), [this](const WebRequest& r) { return _auth_start(r); });
  router.add("POST", QStringLiteral("/api/studio/auth/poll"), [this](const WebRequest& r) { return _auth_poll(r); });
  router.add("GET", QStringLiteral("/api/games/mine"), [this](const WebRequest& r) { return _mine(r); });
  router.add("POST", QStringLiteral("/api/games/submit"), [this](const WebRequest& r) { return _submit(r); });
  router.add("POST", QStringLiteral("/api/games/draft"), [this](const WebRequest& r) { return _draft(r); });
  router.add("POST", QStringLiteral("/api/games/*/edit"), [this](const WebRequest& r) { return _edit(r); });
  router.add("DELETE", QStringLiteral("/api/games/*"), [this](const WebRequest& r) { return _delete(r); });
}

// The Studio keeps the device code for polling, while the user code travels in the address to be
// opened in a browser. An empty device code is how start reports failure.
WebReply StudioRoutes::_auth_start(const WebRequest&) {
  const auto started = _c.data.devices.start(_c.now() + _c.options.device_ttl);
  if (started.device_code.isEmpty()) return WebReply::error(500, QStringLiteral("Could not start sign-in."));
  return WebReply::json(QJsonObject{
      {QStringLiteral("deviceCode"), started.device_code},
      {QStringLiteral("userCode"), started.user_code},
      {QStringLiteral("verificationUrl"), _c.base_url() + QStringLiteral("/device?code=") + started.user_code},
      {QStringLiteral("interval"), _c.options.device_interval},
      {QStringLiteral("expiresIn"), _c.options.device_ttl},
  });
}

// The states map to different replies: pending is a 429 whose body says "pending", expired is a
// 410, and approved carries the login data with status "ok". A client has to tell 429 apart from a
// real failure to go on polling.
WebReply StudioRoutes::_auth_poll(const WebRequest& r) {
  const auto body = r.json_object();
  if (!body) return not_json();
  const auto poll = _c.data.devices.poll(json_text(body->value(QStringLiteral("deviceCode"))), _c.now());
  switch (poll.state) {
    case DeviceSignIns::State::Pending:
      return WebReply::json(QJsonObject{{QStringLiteral("status"), QStringLiteral("pending")},
                                        {QStringLiteral("message"), QStringLiteral("Waiting for approval on the website.")}},
                            429);
    case DeviceSignIns::State::Expired:
      return WebReply::error(410, QStringLiteral("The sign-in code has expired. Start again."));
    case DeviceSignIns::State::Approved:
      // A token is issued only if the approved account can still be found; otherwise this ends in
      // the same 400 as an unknown code.
      if (const auto account = _c.data.accounts.by_id(poll.user_id)) {
        QJsonObject reply = login_json(_c.data.accounts.issue_token(account->id, _c.now()), *account);
        reply.insert(QStringLiteral("status"), QStringLiteral("ok"));
        return WebReply::json(reply);
      }
      break;
    case DeviceSignIns::State::Unknown:
      break;
  }
  return WebReply::error(400, QStringLiteral("This sign-in is not known. Start again."));
}

WebReply StudioRoutes::_mine(const WebRequest& r) {
  const auto account = _c.account(r);
  if (!account) return sign_in_first();
  QJsonArray rows;
  for (const Game& g : _c.data.games.by_owner(account->id)) rows.append(game_json(g, _c.data.files));
  return WebReply::json(rows);
}

// Stores nothing, so a refusal for the last screenshot leaves no files from the earlier parts
// behind. On nullopt, *refusal holds the reply to send. A part that was not sent is no error here:
// it stays empty, and callers that need a world check for it themselves.
std::optional<StudioRoutes::GameUploads> StudioRoutes::_gather(const MultipartForm& form, WebReply* refusal) {
  GameUploads out;
  if (const FormFile* world = form.file(QStringLiteral("gameFile"))) {
    const auto ext = checked_extension(*world, world_exts(), WORLD_FILE_MAX, refusal);
    if (!ext) return std::nullopt;
    // The extension says nothing about the contents, so the data is looked at as well.
    if (!is_world_document(world->data)) {
      *refusal = WebReply::error(400, QStringLiteral("The world file is not a Zolvar world (it has no block list)."));
      return std::nullopt;
    }
    out.world = Upload{world->data, *ext};
  }
  if (const FormFile* image = form.file(QStringLiteral("image"))) {
    const auto ext = checked_extension(*image, image_exts(), IMAGE_FILE_MAX, refusal);
    if (!ext) return std::nullopt;
    out.image = Upload{image->data, *ext};
  }
  const QList<FormFile> shots = form.files_named(QStringLiteral("screenshots"));
  // Too many screenshots refuse the whole request rather than dropping the extra ones. The number
  // in the message is fixed text and has to change together with SCREENSHOTS_MAX.
  if (shots.size() > SCREENSHOTS_MAX) {
    *refusal = WebReply::error(400, QStringLiteral("At most 6 screenshots are allowed."));
    return std::nullopt;
  }
  for (const FormFile& shot : shots) {
    const auto ext = checked_extension(shot, image_exts(), IMAGE_FILE_MAX, refusal);
    if (!ext) return std::nullopt;
    out.screenshots.append(Upload{shot.data, *ext});
  }
  return out;
}

// An empty id means either that there was no upload or that the file could not be stored.
QString StudioRoutes::_store(const std::optional<Upload>& upload) {
  if (!upload) return {};
  const auto f = _c.data.files.add(upload->data, upload->ext, _c.now());
  return f ? f->id : QString();
}

// Parts that were not sent keep their present files. Screenshots are replaced as a set: a game
// with four that receives two ends up with two. Only the Game in memory changes, so the caller
// must follow with games.add or games.update.
void StudioRoutes::_apply(Game& game, const GameUploads& uploads) {
  if (uploads.world) {
    _c.data.files.remove(game.world_file);
    game.world_file = _store(uploads.world);
  }
  if (uploads.image) {
    _c.data.files.remove(game.image_file);
    game.image_file = _store(uploads.image);
  }
  if (!uploads.screenshots.isEmpty()) {
    for (const QString& id : game.screenshots) _c.data.files.remove(id);
    game.screenshots.clear();
    for (const Upload& u : uploads.screenshots) game.screenshots.append(_store(u));
  }
}

// mergedDraftId appears only when a server copy was folded into the game, and tells the client
// which draft id is gone.
WebReply StudioRoutes::_game_reply(const QString& message, const Game& game, const QString& merged_draft) {
  QJsonObject record = game_json(game, _c.data.files);
  if (!merged_draft.isEmpty()) record.insert(QStringLiteral("mergedDraftId"), merged_draft);
  return WebReply::json(QJsonObject{{QStringLiteral("message"), message}, {QStringLiteral("game"), record}});
}

// Removes the files but not the game's row; callers follow it with games.remove.
void StudioRoutes::_drop_files(const Game& game) {
  _c.data.files.remove(game.world_file);
  _c.data.files.remove(game.image_file);
  for (const QString& id : game.screenshots) _c.data.files.remove(id);
}

WebReply StudioRoutes::_submit(const WebRequest& r) {
  const auto account = _c.account(r);
  if (!account) return sign_in_first();
  if (!account->can_publish()) return barred();
  const auto form = form_of(r);
  if (!form) return not_a_form();
  Game g;
  g.owner_id = account->id;
  g.name = form->field(QStringLiteral("name")).trimmed().left(GAME_NAME_MAX);
  g.description = form->field(QStringLiteral("description")).trimmed();
  g.clan_id = form->field(QStringLiteral("clanId")).trimmed();
  g.status = PENDING;
  if (g.name.size() < 3) return short_name();
  if (g.description.size() > DESCRIPTION_MAX) return WebReply::error(400, QStringLiteral("The description is too long."));
  // The clan id comes from the client, so membership is checked before the game is filed under
  // that clan.
  if (!g.clan_id.isEmpty() && !_c.data.social.in_clan(account->id, g.clan_id))
    return WebReply::error(403, QStringLiteral("You are not a member of that clan."));
  WebReply refusal;
  const auto uploads = _gather(*form, &refusal);
  if (!uploads) return refusal;
  // A first submission needs a world, unlike _edit, where leaving it out keeps the present one.
  if (!uploads->world) return WebReply::error(400, QStringLiteral("The world file is missing."));
  // Comes after all checks on the form, so a refused submission stores no file.
  _apply(g, *uploads);
  const auto stored = _c.data.games.add(g, _c.now());
  if (!stored) return WebReply::error(500, QStringLiteral("The game could not be stored."));
  return _game_reply(QStringLiteral("Game submitted for review!"), *stored);
}

WebReply StudioRoutes::_edit(const WebRequest& r) {
  const auto account = _c.account(r);
  if (!account) return sign_in_first();
  auto game = _c.data.games.by_id(r.param(0));
  if (!game) return no_game();
  if (game->owner_id != account->id) return not_yours();
  const auto form = form_of(r);
  if (!form) return not_a_form();
  const QString name = form->field(QStringLiteral("name")).trimmed().left(GAME_NAME_MAX);
  const QString description = form->field(QStringLiteral("description")).trimmed();
  if (name.size() < 3) return short_name();
  if (description.size() > DESCRIPTION_MAX) return WebReply::error(400, QStringLiteral("The description is too long."));
  WebReply refusal;
  const auto uploads = _gather(*form, &refusal);
  if (!uploads) return refusal;
  // An account that may not publish can still change the name, description and pictures of its
  // game; only a new world needs the right to publish.
  if (uploads->world && !account->can_publish()) return barred();

  game->name = name;
  game->description = description;
  QString merged;
  // A new world sent to a copy of one's own published game goes into that game.
  const auto original = uploads->world && game->status == DRAFT ? _c.data.games.by_id(game->draft_of) : std::nullopt;
  // Take draft D with draft_of set to G. If G exists and has the same owner, G receives the new
  // world, D's files and row are removed, and the reply shows G with mergedDraftId D. If G is gone
  // or belongs to someone else, the other branch treats D as a game of its own and makes it
  // pending.
  if (original && original->owner_id == account->id) {
    Game target = *original;
    // Only the world is carried over; the target keeps its own name, description, pictures and
    // status.
    GameUploads world_only;
    world_only.world = uploads->world;
    _apply(target, world_only);
    _c.data.games.update(target, _c.now());
    _drop_files(*game);
    _c.data.games.remove(game->id);
    // Must be read before the next line, which replaces game with the target's record.
    merged = game->id;
    game = _c.data.games.by_id(target.id);
  } else {
    if (uploads->world) {
      // A game that is approved or already pending keeps its status when its world is replaced.
      if (game->status == DRAFT || game->status == REJECTED) game->status = PENDING;
      // The account's server copies of this game are folded into the new world.
      for (const Game& copy : _c.data.games.drafts_copying(account->id, game->id)) {
        // All copies are dropped, but the reply has room for one id, so the first is reported.
        if (merged.isEmpty()) merged = copy.id;
        _drop_files(copy);
        _c.data.games.remove(copy.id);
      }
    }
    _apply(*game, *uploads);
    _c.data.games.update(*game, _c.now());
    // Read again so that the reply shows the stored record; if it cannot be found, the 500 below
    // is sent.
    game = _c.data.games.by_id(game->id);
  }
  if (!game) return WebReply::error(500, QStringLiteral("The game could not be stored."));
  return _game_reply(QStringLiteral("Game updated."), *game, merged);
}

// With a gameId this saves over an existing draft, without one it creates a draft. can_publish is
// not asked, because the result stays a draft. A short name is accepted, and a missing one becomes
// "Project".
WebReply StudioRoutes::_draft(const WebRequest& r) {
  const auto account = _c.account(r);
  if (!account) return sign_in_first();
  const auto form = form_of(r);
  if (!form) return not_a_form();
  QString name = form->field(QStringLiteral("name")).trimmed().left(GAME_NAME_MAX);
  if (name.isEmpty()) name = QStringLiteral("Project");
  const QString draft_id = form->field(QStringLiteral("gameId")).trimmed();
  const QString copy_of = form->field(QStringLiteral("copyOf")).trimmed();
  WebReply refusal;
  const auto uploads = _gather(*form, &refusal);
  if (!uploads) return refusal;

  std::optional<Game> saved;
  if (!draft_id.isEmpty()) {
    auto draft = _c.data.games.by_id(draft_id);
    // Another account's game is as unknown to this one as a deleted draft.
    if (!draft || draft->owner_id != account->id)
      return WebReply::error(404, QStringLiteral("The server copy of this project no longer exists."));
    // Once _edit has turned the draft into a pending game, a later save from the Studio must not
    // overwrite it.
    if (draft->status != DRAFT) return WebReply::error(409, QStringLiteral("This game is no longer a draft."));
    draft->name = name;
    // The world may be missing here: the draft then keeps the one it has.
    _apply(*draft, *uploads);
    _c.data.games.update(*draft, _c.now());
    saved = _c.data.games.by_id(draft->id);
  } else {
    if (!uploads->world) return WebReply::error(400, QStringLiteral("The world file is missing."));
    Game g;
    g.owner_id = account->id;
    g.name = name;
    g.status = DRAFT;
    // A copyOf that is unknown or belongs to another account is ignored and the draft is saved
    // without a link. The link is what later lets _edit merge the draft into its original.
    const auto original = _c.data.games.by_id(copy_of);
    if (original && original->owner_id == account->id) g.draft_of = original->id;
    _apply(g, *uploads);
    saved = _c.data.games.add(g, _c.now());
  }
  if (!saved) return WebReply::error(500, QStringLiteral("Could not save the project to the server."));
  return _game_reply(QStringLiteral("Project saved to the server."), *saved);
}

// Works for a game in any status once the owner matches. Drafts copied from it are not looked up
// here; when draft_of no longer finds a game, _edit handles such a draft as a game of its own.
WebReply StudioRoutes::_delete(const WebRequest& r) {
  const auto account = _c.account(r);
  if (!account) return sign_in_first();
  const auto game = _c.data.games.by_id(r.param(0));
  if (!game) return no_game();
  if (game->owner_id != account->id) return not_yours();
  _drop_files(*game);
  _c.data.games.remove(game->id);
  return WebReply::json(QJsonObject{{QStringLiteral("message"), QStringLiteral("Game deleted.")}});
}

}  // namespace zvweb
