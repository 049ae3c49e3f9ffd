// Games as the Client finds them and as the Studio publishes, changes, keeps
// as server drafts and deletes them.

#include "web_fixture.h"
#include "web/upload_check.h"

#include <QJsonDocument>

using namespace webtest;
using Games = WebFixture;

namespace {
// The length 8 is given explicitly for the PNG signature. The 64 bytes after it are filler and no
// real picture, so the tests that send this can compare the served bytes but not decode them.
const QByteArray PNG = QByteArray("\x89PNG\r\n\x1a\n", 8) + QByteArray(64, 'p');

// Forms a complete submission that passes the checks as it stands, so a test can add or replace
// one part and know what caused the answer. Passing another world lets a test recognise it when it
// is downloaded.
QList<Part> game_form(const QString& name, const QByteArray& world = small_world()) {
  return {{QStringLiteral("name"), name.toUtf8()},
          {QStringLiteral("description"), "About it"},
          {QStringLiteral("gameFile"), world, QStringLiteral("world.zvproj")}};
}

// Keeps the order of the rows, so callers that do not care about order must sort the result
// themselves.
QStringList names(const QJsonArray& rows) {
  QStringList out;
  for (const QJsonValue& v : rows) out.append(v.toObject().value(QStringLiteral("name")).toString());
  return out;
}
}  // namespace

// The games come in pairs that differ where a search pattern could go wrong: "100% Fun" beside
// "1000 Fun", and "snake_case" beside "snakeXcase". A percent sign or underscore treated as a
// wildcard would find both of a pair.
TEST_F(Games, SearchFindsApprovedGamesByBoundText) {
  user(QStringLiteral("ann"));
  published_game(QStringLiteral("ann"), QStringLiteral("Castle"));
  published_game(QStringLiteral("ann"), QStringLiteral("100% Fun"));
  published_game(QStringLiteral("ann"), QStringLiteral("1000 Fun"));
  published_game(QStringLiteral("ann"), QStringLiteral("snake_case"));
  published_game(QStringLiteral("ann"), QStringLiteral("snakeXcase"));
  struct Case {
    const char* query;
    QStringList found;
  };
  // The first two queries decode to SQL fragments, one starting with a single quote and one with a
  // double quote. As plain text they match no name or author, so the right answer is an empty list
  // with status 200, not an error and not every game.
  const Case cases[] = {
      {"?q=%27%20OR%201%3D1%20--", {}},
      {"?q=%22%29%3B%20DROP%20TABLE%20games%3B%20--", {}},
      {"?q=100%25", {QStringLiteral("100% Fun")}},
      {"?q=_", {QStringLiteral("snake_case")}},
      {"?q=CAST", {QStringLiteral("Castle")}},
      {"?q=ann", {QStringLiteral("snakeXcase"), QStringLiteral("snake_case"), QStringLiteral("1000 Fun"),
                  QStringLiteral("100% Fun"), QStringLiteral("Castle")}},  // the author's name
  };
  for (const Case& c : cases) {
    const Reply r = get(QStringLiteral("/api/search/places") + QLatin1String(c.query));
    EXPECT_EQ(r.status, 200) << c.query;
    EXPECT_TRUE(r.json.value(QStringLiteral("games")).isArray());
    QStringList got = names(r.json.value(QStringLiteral("games")).toArray());
    QStringList want = c.found;
    // Both lists are sorted before they are compared, so this test fixes which games are found but
    // not their order.
    got.sort();
    want.sort();
    EXPECT_EQ(got, want) << c.query;
  }
  // The service still answers, and nothing was dropped.
  EXPECT_EQ(get(QStringLiteral("/api/search/places")).json.value(QStringLiteral("games")).toArray().size(), 5);

  const QJsonObject row = get(QStringLiteral("/api/search/places?q=Castle")).json.value(QStringLiteral("games")).toArray().first().toObject();
  EXPECT_EQ(row.value(QStringLiteral("_id")).toString().size(), 24);
  EXPECT_EQ(row.value(QStringLiteral("author")).toString(), QStringLiteral("ann"));
  const QString file = row.value(QStringLiteral("fileUrl")).toString();
  EXPECT_TRUE(file.startsWith(QStringLiteral("/uploads/"))) << file.toStdString();
  // Following the row's own fileUrl shows that the address works without signing in and serves the
  // world byte for byte.
  EXPECT_EQ(get(file).body, small_world());
}

// A game passes through two states here: pending, when only its owner can open it, and approved,
// when everyone can. The same id is requested before and after approve_game to show the change.
TEST_F(Games, SubmittedGameWaitsInReviewSeenOnlyByItsOwner) {
  const QString ann = user(QStringLiteral("ann"));
  const QString bob = user(QStringLiteral("bob"));
  QList<Part> form = game_form(QStringLiteral("Tower"));
  // The extension is in upper case on purpose; the imageUrl checked below must end in ".png".
  form.append({QStringLiteral("image"), PNG, QStringLiteral("cover.PNG")});
  form.append({QStringLiteral("screenshots"), PNG, QStringLiteral("a.png")});
  // The screenshots field is sent twice under one name, and both must be kept, so the reply lists
  // 2. This one is called .jpg although its bytes carry the PNG signature, and it is still
  // accepted.
  form.append({QStringLiteral("screenshots"), PNG, QStringLiteral("b.jpg")});
  const Reply submitted = post_form(QStringLiteral("/api/games/submit"), form, ann);
  ASSERT_EQ(submitted.status, 200) << submitted.body.constData();
  EXPECT_FALSE(submitted.message().isEmpty());
  const QJsonObject game = submitted.json.value(QStringLiteral("game")).toObject();
  const QString id = game.value(QStringLiteral("_id")).toString();
  EXPECT_EQ(game.value(QStringLiteral("status")).toString(), QStringLiteral("pending"));
  EXPECT_TRUE(game.value(QStringLiteral("imageUrl")).toString().endsWith(QStringLiteral(".png")));
  EXPECT_EQ(game.value(QStringLiteral("screenshots")).toArray().size(), 2);
  EXPECT_EQ(get(game.value(QStringLiteral("imageUrl")).toString()).body, PNG);

  EXPECT_EQ(get(QStringLiteral("/api/games/") + id, ann).status, 200);
  // Another account gets 404 and not 403, the same answer as for an id that does not exist, so a
  // pending game is not given away. The next line expects the same without any account.
  EXPECT_EQ(get(QStringLiteral("/api/games/") + id, bob).status, 404);
  EXPECT_EQ(get(QStringLiteral("/api/games/") + id).status, 404);
  EXPECT_TRUE(get(QStringLiteral("/api/search/places?q=Tower")).json.value(QStringLiteral("games")).toArray().isEmpty());
  EXPECT_EQ(names(get(QStringLiteral("/api/games/mine"), ann).array), QStringList{QStringLiteral("Tower")});
  EXPECT_TRUE(get(QStringLiteral("/api/games/mine"), bob).array.isEmpty());
  EXPECT_EQ(get(QStringLiteral("/api/games/mine")).status, 401);

  ASSERT_TRUE(admin->approve_game(id).ok);
  EXPECT_EQ(get(QStringLiteral("/api/games/") + id).json.value(QStringLiteral("status")).toString(), QStringLiteral("approved"));
  // "tow" is both a part of the name and in another case, so the search needs neither the whole
  // word nor the exact spelling.
  EXPECT_EQ(names(get(QStringLiteral("/api/search/places?q=tow")).json.value(QStringLiteral("games")).toArray()),
            QStringList{QStringLiteral("Tower")});
}

// Every refused form must leave nothing behind. The checks after the loop therefore look at the
// owner's list and also count the stored files directly, since a file without a game would not
// show up in any list.
TEST_F(Games, UploadsAreCheckedBeforeAnythingIsKept) {
  const QString ann = user(QStringLiteral("ann"));
  // One byte over the cap, the smallest size that must be refused.
  const QByteArray big(int(zvweb::IMAGE_FILE_MAX) + 1, 'x');
  QList<Part> seven = game_form(QStringLiteral("Seven"));
  for (int i = 0; i < 7; ++i) seven.append({QStringLiteral("screenshots"), PNG, QStringLiteral("s.png")});
  struct Case {
    const char* what;
    QList<Part> form;
    int status;
  };
  // Each form has one fault, so the status belongs to that fault. Only the oversized cover expects
  // 413; the others are malformed and expect 400.
  const Case cases[] = {
      {"short name", game_form(QStringLiteral("ab")), 400},
      {"no world", {{QStringLiteral("name"), "Named"}}, 400},
      {"world that is no world", game_form(QStringLiteral("Broken"), R"({"blocks":{}})"), 400},
      {"world with another extension",
       {{QStringLiteral("name"), "Named"}, {QStringLiteral("gameFile"), small_world(), QStringLiteral("w.exe")}}, 400},
      {"cover with a path for a name",
       game_form(QStringLiteral("Named")) << Part{QStringLiteral("image"), PNG, QStringLiteral("../../x.sh")}, 400},
      {"cover over the cap", game_form(QStringLiteral("Named")) << Part{QStringLiteral("image"), big, QStringLiteral("c.png")}, 413},
      {"seven screenshots", seven, 400},
  };
  for (const Case& c : cases) {
    const Reply r = post_form(QStringLiteral("/api/games/submit"), c.form, ann);
    EXPECT_EQ(r.status, c.status) << c.what << ": " << r.body.constData();
    EXPECT_FALSE(r.message().isEmpty()) << c.what;
  }
  // The token is good here, but the body is URL-encoded and not multipart, so it cannot carry a
  // world file.
  EXPECT_EQ(call("POST", QStringLiteral("/api/games/submit"), "name=x", ann, "application/x-www-form-urlencoded").status, 400);
  EXPECT_EQ(post_form(QStringLiteral("/api/games/submit"), game_form(QStringLiteral("Named")), QString()).status, 401);
  EXPECT_TRUE(get(QStringLiteral("/api/games/mine"), ann).array.isEmpty());
  // Several of the refused forms held a valid world ahead of the faulty part. A count of 0 shows
  // that the world was not stored before the rest of the form had been checked.
  EXPECT_EQ(service->data().db.scalar(QStringLiteral("SELECT count(*) FROM files")).toInt(), 0);
}

// Strangers try first, while the game is untouched, and then the owner edits it twice and deletes
// it. Each step relies on the state left by the one before, so the order cannot be changed.
TEST_F(Games, OnlyTheOwnerChangesOrDeletesAGame) {
  const QString ann = user(QStringLiteral("ann"));
  const QString bob = user(QStringLiteral("bob"));
  const QString id = published_game(QStringLiteral("ann"), QStringLiteral("Castle"));
  // The address is read before the edit because afterwards the game names its new file, and the
  // old address is needed to see that it stops working.
  const QString old_file = get(QStringLiteral("/api/games/") + id).json.value(QStringLiteral("fileUrl")).toString();

  // The game is approved and visible to everyone, so a stranger is told 403. An id that belongs to
  // no game answers 404 even for a signed-in user.
  EXPECT_EQ(post_form(QStringLiteral("/api/games/") + id + QStringLiteral("/edit"), game_form(QStringLiteral("Mine now")), bob).status, 403);
  EXPECT_EQ(call("DELETE", QStringLiteral("/api/games/") + id, {}, bob).status, 403);
  EXPECT_EQ(post_form(QStringLiteral("/api/games/0123456789abcdef01234567/edit"), game_form(QStringLiteral("Ghost")), ann).status, 404);

  const QByteArray new_world = R"({"blocks":[{"Id":"2"}]})";
  const Reply edited = post_form(QStringLiteral("/api/games/") + id + QStringLiteral("/edit"),
                                 game_form(QStringLiteral("Castle Two"), new_world), ann);
  ASSERT_EQ(edited.status, 200) << edited.body.constData();
  EXPECT_EQ(edited.message(), QStringLiteral("Game updated."));
  const QJsonObject game = edited.json.value(QStringLiteral("game")).toObject();
  EXPECT_EQ(game.value(QStringLiteral("name")).toString(), QStringLiteral("Castle Two"));
  // An edit by the owner does not send an approved game back to review.
  EXPECT_EQ(game.value(QStringLiteral("status")).toString(), QStringLiteral("approved"));
  EXPECT_EQ(get(game.value(QStringLiteral("fileUrl")).toString()).body, new_world);
  EXPECT_EQ(get(old_file).status, 404);  // the replaced world is gone

  // A settings change without a world keeps the world.
  const Reply settings = post_form(QStringLiteral("/api/games/") + id + QStringLiteral("/edit"),
                                   {{QStringLiteral("name"), "Castle Three"}, {QStringLiteral("description"), "New text"}}, ann);
  EXPECT_EQ(settings.status, 200);
  // Comparing the address is enough: the edit above showed that a new world makes the old address
  // stop working, so an unchanged one means the world was left alone.
  EXPECT_EQ(settings.json.value(QStringLiteral("game")).toObject().value(QStringLiteral("fileUrl")),
            game.value(QStringLiteral("fileUrl")));

  const Reply deleted = call("DELETE", QStringLiteral("/api/games/") + id, {}, ann);
  EXPECT_EQ(deleted.status, 200);
  EXPECT_EQ(deleted.message(), QStringLiteral("Game deleted."));
  EXPECT_EQ(get(QStringLiteral("/api/games/") + id).status, 404);
  // Deleting again finds nothing and answers 404, so a repeated request is not reported as a
  // second success.
  EXPECT_EQ(call("DELETE", QStringLiteral("/api/games/") + id, {}, ann).status, 404);
}

// Follows drafts through their whole life: created as a copy, updated, folded into the game from
// either side, and finally a draft with no game behind it, which becomes a submission of its own.
TEST_F(Games, ServerDraftsCopyUpdateAndMergeIntoTheirGame) {
  const QString ann = user(QStringLiteral("ann"));
  const QString bob = user(QStringLiteral("bob"));
  const QString original = published_game(QStringLiteral("ann"), QStringLiteral("Castle"));
  // The two ids choose what a save does. An empty game_id creates a draft and a filled one updates
  // that draft; copy_of names the game a new draft was taken from.
  const auto draft_form = [](const QString& game_id, const QString& copy_of, const QByteArray& world) {
    QList<Part> f{{QStringLiteral("name"), "Castle Project"},
                  {QStringLiteral("description"), ""},
                  {QStringLiteral("gameId"), game_id.toUtf8()},
                  {QStringLiteral("copyOf"), copy_of.toUtf8()}};
    if (!world.isEmpty()) f.append({QStringLiteral("gameFile"), world, QStringLiteral("world.zvproj")});
    return f;
  };

  // A first save of a project downloaded from the game: a copy of it.
  const Reply first = post_form(QStringLiteral("/api/games/draft"), draft_form(QString(), original, small_world()), ann);
  ASSERT_EQ(first.status, 200) << first.body.constData();
  const QJsonObject draft = first.json.value(QStringLiteral("game")).toObject();
  const QString draft_id = draft.value(QStringLiteral("_id")).toString();
  EXPECT_EQ(draft.value(QStringLiteral("status")).toString(), QStringLiteral("draft"));
  // draftOf is the link from the draft to its game, and the merges further down depend on it.
  EXPECT_EQ(draft.value(QStringLiteral("draftOf")).toString(), original);

  // Later saves update it; another account's draft id is as unknown as a deleted one.
  const QByteArray saved_world = R"({"blocks":[{"Id":"saved"}]})";
  const Reply update = post_form(QStringLiteral("/api/games/draft"), draft_form(draft_id, QString(), saved_world), ann);
  EXPECT_EQ(update.status, 200);
  // The same id must come back, otherwise each save would leave another draft behind.
  EXPECT_EQ(update.json.value(QStringLiteral("game")).toObject().value(QStringLiteral("_id")).toString(), draft_id);
  EXPECT_EQ(post_form(QStringLiteral("/api/games/draft"), draft_form(draft_id, QString(), saved_world), bob).status, 404);
  // The id is ann's own, but it belongs to a published game and not to a draft. That is a
  // conflict, 409, so a draft save cannot overwrite a live game.
  EXPECT_EQ(post_form(QStringLiteral("/api/games/draft"), draft_form(original, QString(), saved_world), ann).status, 409);
  // Copying another account's game makes a plain draft.
  const Reply foreign = post_form(QStringLiteral("/api/games/draft"), draft_form(QString(), original, small_world()), bob);
  // The key has to be absent, not just empty. With no link back, nothing bob publishes from this
  // draft can end up in ann's game.
  EXPECT_FALSE(foreign.json.value(QStringLiteral("game")).toObject().contains(QStringLiteral("draftOf")));

  // Publishing changes to the game folds the draft into it.
  const QByteArray published_world = R"({"blocks":[{"Id":"published"}]})";
  // The request names only the game. The service finds the draft that copies it by itself and
  // reports its id as mergedDraftId, so the Studio can learn that the draft is gone.
  const Reply merged = post_form(QStringLiteral("/api/games/") + original + QStringLiteral("/edit"),
                                 game_form(QStringLiteral("Castle"), published_world), ann);
  ASSERT_EQ(merged.status, 200);
  EXPECT_EQ(merged.json.value(QStringLiteral("game")).toObject().value(QStringLiteral("mergedDraftId")).toString(), draft_id);
  // The merged draft no longer exists, so a late save to its id answers 404 and does not bring it
  // back.
  EXPECT_EQ(post_form(QStringLiteral("/api/games/draft"), draft_form(draft_id, QString(), saved_world), ann).status, 404);

  // "Publish Changes" on a draft card: the draft's world goes into the game it copies.
  const QString second = post_form(QStringLiteral("/api/games/draft"), draft_form(QString(), original, small_world()), ann)
                             .json.value(QStringLiteral("game")).toObject().value(QStringLiteral("_id")).toString();
  // The same merge from the other side: the edit goes to the draft's id, but the reply describes
  // the original game, still approved and now holding the draft's world. A caller must take the id
  // from the reply and not keep the one it sent.
  const Reply from_draft = post_form(QStringLiteral("/api/games/") + second + QStringLiteral("/edit"),
                                     game_form(QStringLiteral("Castle Project"), saved_world), ann);
  ASSERT_EQ(from_draft.status, 200);
  const QJsonObject result = from_draft.json.value(QStringLiteral("game")).toObject();
  EXPECT_EQ(result.value(QStringLiteral("_id")).toString(), original);
  EXPECT_EQ(result.value(QStringLiteral("status")).toString(), QStringLiteral("approved"));
  EXPECT_EQ(result.value(QStringLiteral("mergedDraftId")).toString(), second);
  EXPECT_EQ(get(result.value(QStringLiteral("fileUrl")).toString()).body, saved_world);

  // A plain draft sent with a world goes to review.
  const QString plain = post_form(QStringLiteral("/api/games/draft"), draft_form(QString(), QString(), small_world()), ann)
                            .json.value(QStringLiteral("game")).toObject().value(QStringLiteral("_id")).toString();
  // This draft was saved with an empty copyOf, so there is no approved game to fold it into. It
  // becomes a new game and has to wait as "pending" like any first submission.
  const Reply submitted = post_form(QStringLiteral("/api/games/") + plain + QStringLiteral("/edit"),
                                    game_form(QStringLiteral("New Thing"), small_world()), ann);
  EXPECT_EQ(submitted.json.value(QStringLiteral("game")).toObject().value(QStringLiteral("status")).toString(),
            QStringLiteral("pending"));
}
