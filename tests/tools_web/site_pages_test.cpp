// The plain pages the faces open in a browser, and the upload form whose
// assets the Studio's asset library lists.

#include "web_fixture.h"

#include <QUrl>

using namespace webtest;

namespace {

// Builds the fields of the site's upload form, always for ann. An empty file name leaves the file
// part out altogether, while a file name with empty data still sends a part, so "no file chosen"
// and "empty file" can be tested apart.
QList<Part> upload_form(const QString& password, const QString& file_name, const QByteArray& data,
                        const QString& name = QString()) {
  QList<Part> parts{{QStringLiteral("username"), "ann"}, {QStringLiteral("password"), password.toUtf8()},
                    {QStringLiteral("name"), name.toUtf8()}};
  if (!file_name.isEmpty()) parts.append({QStringLiteral("file"), data, file_name});
  return parts;
}

class Pages : public WebFixture {
protected:
  // Gives an empty array as well when the reply is not a JSON array.
  QJsonArray assets(const QString& kind) { return get(QStringLiteral("/api/assets?kind=") + kind).array; }
};

}  // namespace

TEST_F(Pages, ThePagesTheFacesOpenAnswerWithHtml) {
  user(QStringLiteral("ann"));
  // The name contains markup so that the table below can check that the game page shows it
  // escaped.
  const QString game = published_game(QStringLiteral("ann"), QStringLiteral("Castle <b>Keep</b>"));
  struct Case {
    QString path;
    int status;
    QString shows;
  };
  const std::vector<Case> cases = {
      {QStringLiteral("/"), 200, QStringLiteral("/velmora.html#upload")},
      {QStringLiteral("/velmora.html"), 200, QStringLiteral("id=\"upload\"")},
      {QStringLiteral("/terms.html"), 200, QStringLiteral("Terms of Service")},
      {QStringLiteral("/game.html?id=") + game, 200, QStringLiteral("Castle &lt;b&gt;Keep&lt;/b&gt;")},
      {QStringLiteral("/game.html?id=") + game, 200, QStringLiteral("by ann")},
      {QStringLiteral("/game.html?id=ffffffffffffffffffffffff"), 404, QStringLiteral("No such game")},
      {QStringLiteral("/game.html"), 404, QStringLiteral("No such game")},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.path.toStdString());
    const Reply r = get(c.path);
    EXPECT_EQ(r.status, c.status);
    // The 404 cases must pass this too: a visitor gets a full page and not a bare error.
    EXPECT_TRUE(r.body.startsWith("<!DOCTYPE html>"));
    EXPECT_TRUE(QString::fromUtf8(r.body).contains(c.shows)) << r.body.constData();
  }
  // A game that waits for moderation has no public page yet.
  auto pending = service->data().games.by_id(game);
  ASSERT_TRUE(pending);
  pending->status = QStringLiteral("pending");
  service->data().games.update(*pending, now);
  // The same path answered 200 in the table above, so the changed status is what hides the page.
  EXPECT_EQ(get(QStringLiteral("/game.html?id=") + game).status, 404);
}

TEST_F(Pages, AnUploadedFileIsListedByTheAssetLibraryUnderItsKind) {
  user(QStringLiteral("ann"));
  // A few header bytes and 64 filler bytes, not a complete image. The upload is accepted all the
  // same, and the bytes are compared with the served file later.
  const QByteArray png = QByteArray::fromHex("89504e470d0a1a0a") + QByteArray(64, 'p');
  // The extension is in capitals, and the file must still be listed as an image.
  const Reply image = post_form(QStringLiteral("/velmora.html"), upload_form("pw-ann", "Sign.PNG", png, "Shop sign"), {});
  EXPECT_EQ(image.status, 200) << image.body.constData();
  // No name is given, so the asset is called after its file without the extension: "bell ring.ogg"
  // becomes "bell ring".
  const Reply sound = post_form(QStringLiteral("/velmora.html"), upload_form("pw-ann", "bell ring.ogg", "OggS-bytes"), {});
  EXPECT_EQ(sound.status, 200) << sound.body.constData();

  const QJsonArray images = assets(QStringLiteral("image"));
  ASSERT_EQ(images.size(), 1);
  const QJsonObject listed = images[0].toObject();
  EXPECT_EQ(listed.value(QStringLiteral("name")).toString(), QStringLiteral("Shop sign"));
  const QString ref = listed.value(QStringLiteral("ref")).toString();
  // The ref in the upload's reply must be the one the library lists, since that is what a user
  // copies from the page.
  EXPECT_TRUE(QString::fromUtf8(image.body).contains(QStringLiteral("Uploaded &quot;Shop sign&quot; as ") + ref));
  // The asset's file is served back as sent, as the loader fetches it.
  const QJsonObject described = get(QStringLiteral("/api/assets/%1").arg(listed.value(QStringLiteral("assetId")).toInt())).json;
  EXPECT_EQ(described.value(QStringLiteral("kind")).toString(), QStringLiteral("image"));
  // The url is a path on this service, because get puts the base address in front of it.
  EXPECT_EQ(get(described.value(QStringLiteral("url")).toString()).body, png);

  const QJsonArray sounds = assets(QStringLiteral("sound"));
  ASSERT_EQ(sounds.size(), 1);
  EXPECT_EQ(sounds[0].toObject().value(QStringLiteral("name")).toString(), QStringLiteral("bell ring"));
  // The site page lists both.
  const QString page = QString::fromUtf8(get(QStringLiteral("/velmora.html")).body);
  EXPECT_TRUE(page.contains(QStringLiteral("Shop sign <code>") + ref + QStringLiteral("</code>"))) << page.toStdString();
  EXPECT_TRUE(page.contains(QStringLiteral("bell ring <code>")));
}

TEST_F(Pages, RefusedUploadsSayWhyAndStoreNothing) {
  user(QStringLiteral("ann"));
  struct Case {
    QList<Part> form;
    int status;
    QString says;
  };
  // Apart from the first case the sign-in is right, so the file decides. The last one holds
  // 9437184 bytes, which is over 8 MB.
  const std::vector<Case> cases = {
      {upload_form("wrong", "a.png", "x"), 401, QStringLiteral("Wrong username or password.")},
      {upload_form("pw-ann", QString(), QByteArray()), 400, QStringLiteral("Choose a file to upload.")},
      {upload_form("pw-ann", "tool.exe", "MZ"), 400, QStringLiteral("This kind of file is not taken")},
      {upload_form("pw-ann", "empty.wav", QByteArray()), 400, QStringLiteral("is empty")},
      {upload_form("pw-ann", "big.png", QByteArray(9 * 1024 * 1024, 'x')), 413, QStringLiteral("larger than 8 MB")},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.says.toStdString());
    const Reply r = post_form(QStringLiteral("/velmora.html"), c.form, {});
    EXPECT_EQ(r.status, c.status);
    EXPECT_TRUE(QString::fromUtf8(r.body).contains(c.says)) << r.body.left(2000).constData();
  }
  // A body that is not a multipart form is refused as a bad request, before any file could be read
  // from it.
  EXPECT_EQ(call("POST", QStringLiteral("/velmora.html"), "file=x", {}, "application/x-www-form-urlencoded").status, 400);
  // Asks for all four kinds, so a refused upload that was stored under an unexpected kind would
  // show up too.
  for (const char* kind : {"image", "sound", "model", "script"}) EXPECT_TRUE(assets(QLatin1String(kind)).isEmpty());
}

TEST_F(Pages, WhatAPageShowsIsEscaped) {
  user(QStringLiteral("ann"));
  const Reply r = post_form(QStringLiteral("/velmora.html"),
                            upload_form("pw-ann", "a.png", "png", QStringLiteral("<script>alert(1)</script>")), {});
  ASSERT_EQ(r.status, 200);
  // The name is shown twice, in the reply to the upload and in the page's later listing, and both
  // must escape it. The first check covers the whole body, so the page itself cannot use a script
  // tag without attributes either.
  for (const QByteArray& body : {r.body, get(QStringLiteral("/velmora.html")).body}) {
    EXPECT_FALSE(body.contains("<script>"));
    EXPECT_TRUE(body.contains("&lt;script&gt;alert(1)&lt;/script&gt;"));
  }
}
