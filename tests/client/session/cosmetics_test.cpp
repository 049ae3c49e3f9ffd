#include "account_fixture.h"

namespace {

// A session that is not started (no start-up requests), aimed at the stand-in.
struct Idle : SessionUnderTest {
  // The closing slash is added on purpose: requests must still arrive as /api/cosmetics, without a
  // doubled slash.
  explicit Idle(const zvtest::HttpStandin& server) : SessionUnderTest({}, false) {
    session->site_url = QString::fromUtf8(server.base()) + QStringLiteral("/");
  }
};

bool has_file(const char* name) { return QFileInfo(data_file(QStringLiteral("custom_cosmetics/") + name)).isFile(); }

}  // namespace

TEST_F(AccountTest, CatalogReplacesTheOldOneAndFetchesTheWornCustomItemsOnce) {
  // The number 7 becomes the id "7", while the entry with an empty id and the one that is no
  // object are dropped. u_unworn is listed but nobody wears it, so it is not downloaded.
  serve_catalog({item("u_face", "/f.png"), item("u_shirt", "/s.png"), item("u_hat", "/h.json"),
                 item("u_face", "/f2.png"),  // a later duplicate wins
                 QVariantMap{{"id", 7}, {"url", "/n.png"}}, QVariantMap{{"id", ""}, {"url", "/e.png"}},
                 QStringLiteral("not an object"), item("u_unworn", "/u.png")});
  Idle s(server);
  // A token is held so that the missing authorization header further down means something.
  s->token = QStringLiteral("tok");
  s->custom_catalog.insert(QStringLiteral("u_old"), CosmeticItem{QStringLiteral("u_old"), QStringLiteral("/o.png")});
  s->face = QStringLiteral("u_face");
  s->worn_shirt = QStringLiteral("u_shirt");
  // u_hat is worn in two slots and must be fetched once. shipped_mask is not in the catalog, so
  // there is nothing to fetch for it.
  s->accessories = QVariantMap{{"back", "u_hat"}, {"hat", "u_hat"}, {"mask", "shipped_mask"}};
  LookSignals sig(s.session);
  
  s->load_custom_cosmetics();
  ASSERT_TRUE(zvtest::wait_until([&] { return sig.ready.size() == 3; }, 3000));
  const auto& first = server.requests().at(0);
  EXPECT_EQ(first.path, "/api/cosmetics");
  EXPECT_EQ(first.headers.value("accept"), "application/json");
  EXPECT_FALSE(first.headers.contains("authorization"));
  EXPECT_EQ(s->custom_catalog.keys(), (QStringList{"7", "u_face", "u_hat", "u_shirt", "u_unworn"}));
  EXPECT_EQ(s->custom_cosmetic("u_face")->url, QStringLiteral("/f2.png"));
  EXPECT_FALSE(s->custom_cosmetic("u_old").has_value());
  // Face, shirt, then accessories; each once, shipped items never.
  EXPECT_EQ(paths(), (QList<QByteArray>{"/api/cosmetics", "/f2.png", "/s.png", "/h.json"}));
  EXPECT_EQ(read_all(data_file("custom_cosmetics/u_hat.json")), "file:/h.json");
  // One for the catalog, one per file.
  EXPECT_EQ(sig.changed, 4);
}

TEST_F(AccountTest, EmptyOrBadCatalogAnswers) {
  struct Case {
    int status;
    QByteArray body;
    bool emptied;  // the old catalog is gone
  };
  // The old catalog gives way to a 200 answer with a list under cosmetics, even an empty list. A
  // map in its place, a bare list, text that is not JSON or a 500 status leaves it as it was.
  const Case cases[] = {
      {200, R"({"cosmetics": []})", true},
      {200, R"({"cosmetics": {"u_a": {}}})", false},
      {200, R"([{"id": "u_a", "url": "/a.png"}])", false},
      {200, "not json", false},
      {500, R"({"cosmetics": []})", false},
  };
  for (const Case& c : cases) {
    server.set_handler([c](const zvtest::HttpStandin::Request&) {
      zvtest::HttpStandin::Reply r;
      r.status = c.status;
      r.body = c.body;
      return r;
    });
    Idle s(server);
    // The worn item is in the old catalog, so a download started after a bad answer would show up
    // as one request too many.
    s->face = QStringLiteral("u_old");
    s->custom_catalog.insert(QStringLiteral("u_old"), CosmeticItem{QStringLiteral("u_old"), QStringLiteral("/o.png")});
    LookSignals sig(s.session);
    const int before = server.requests().size();
    s->load_custom_cosmetics();
    ASSERT_TRUE(zvtest::wait_until([&] { return server.requests().size() == before + 1; }, 3000));
    // The condition never holds, which makes this a plain pause of 100 ms. The request is recorded
    // before the session has dealt with the answer, so the checks need that time.
    zvtest::wait_until([] { return false; }, 100);
    EXPECT_EQ(s->custom_catalog.isEmpty(), c.emptied) << c.body.constData();
    // Not even a catalog that was just emptied is announced.
    EXPECT_EQ(sig.changed, 0) << c.body.constData();
    EXPECT_EQ(server.requests().size(), before + 1) << c.body.constData();
  }
}

TEST_F(AccountTest, NoCatalogRequestWithoutAWebAddress) {
  Idle s(server);
  // Two blank addresses, one with a scheme other than http or https, and one with no scheme at
  // all.
  for (const char* site : {"", "   ", "ftp://127.0.0.1/", "127.0.0.1:8080"}) {
    s->site_url = QString::fromLatin1(site);
    s->load_custom_cosmetics();
  }
  zvtest::wait_until([] { return false; }, 200);
  EXPECT_TRUE(server.requests().isEmpty());
}

TEST_F(AccountTest, EnsureDownloadsOnceThenGivesThePath) {
  serve_catalog({});
  Idle s(server);
  s->custom_catalog.insert(QStringLiteral("u_a"), CosmeticItem{QStringLiteral("u_a"), QStringLiteral("/c/a.jpeg")});
  LookSignals sig(s.session);
  EXPECT_EQ(s->ensure_custom_asset(QStringLiteral("u_a")), QString());
  // The second call comes while the first download is under way. It gives an empty path again and
  // must not send another request.
  EXPECT_EQ(s->ensure_custom_asset(QStringLiteral("u_a")), QString());
  EXPECT_TRUE(s->is_downloading(QStringLiteral("u_a")));
  ASSERT_TRUE(zvtest::wait_until([&] { return sig.ready.size() == 1; }, 3000));
  EXPECT_EQ(sig.ready.value(0), QStringLiteral("u_a"));
  EXPECT_EQ(sig.changed, 1);
  EXPECT_EQ(paths(), (QList<QByteArray>{"/c/a.jpeg"}));
  const QString path = data_file(QStringLiteral("custom_cosmetics/u_a.jpeg"));
  // With the file in place the call returns its path at once, and the request count below stays at
  // 1.
  EXPECT_EQ(s->ensure_custom_asset(QStringLiteral("u_a")), path);
  EXPECT_EQ(read_all(path), "file:/c/a.jpeg");
  EXPECT_EQ(s->ensure_custom_asset(QStringLiteral("u_unknown")), QString());
  EXPECT_EQ(s->ensure_custom_asset(QString()), QString());
  EXPECT_EQ(server.requests().size(), 1);
}

TEST_F(AccountTest, FileNamesFromTheIdAndTheUrlsExtension) {
  struct Case {
    const char* id;
    const char* url;
    const char* file;  // "" when the entry gets no file
  };
  // The extension comes from the last part of the path, in lower case and without the query:
  // /c/c.PNG gives png and /c/g.json?v=3 gives json. With none, an empty one or an overlong one it
  // is png, and the dot in /c.v2/f does not count. An id with a slash, a dot or a letter such as é
  // gets no file, nor does an extension with a sign like the one in p~g.
  const Case cases[] = {
      {"u_a", "/c/a.jpeg", "u_a.jpeg"},
      {"u_b", "/c/b", "u_b.png"},
      {"u_c", "/c/c.PNG", "u_c.png"},
      {"u_d", "/c/d.", "u_d.png"},
      {"u_e", "/c/e.verylongext", "u_e.png"},
      {"u_f", "/c.v2/f", "u_f.png"},
      {"u_g", "/c/g.json?v=3", "u_g.json"},
      {"U-h_9", "/h.webp", "U-h_9.webp"},
      {"u_/x", "/x.png", ""},
      {"..", "/x.png", ""},
      {"u_a.b", "/x.png", ""},
      {"u_é", "/x.png", ""},
      {"u_i", "/c/i.p~g", ""},
  };
  Idle s(server);
  for (const Case& c : cases) {
    // The ids are read as UTF-8 because é takes more than one byte.
    const QString id = QString::fromUtf8(c.id);
    s->custom_catalog.insert(id, CosmeticItem{id, QString::fromLatin1(c.url)});
    const QString expected =
        *c.file ? data_file(QStringLiteral("custom_cosmetics/") + QString::fromUtf8(c.file)) : QString();
    EXPECT_EQ(s->custom_asset_path(id), expected) << c.id << " " << c.url;
  }
  // Entries without a file name are never fetched.
  for (const char* id : {"u_/x", "..", "u_a.b", "u_é", "u_i"}) EXPECT_EQ(s->ensure_custom_asset(QString::fromUtf8(id)), QString());
  zvtest::wait_until([] { return false; }, 200);
  EXPECT_TRUE(server.requests().isEmpty());
}

TEST_F(AccountTest, DownloadsStayOnTheSite) {
  serve_catalog({});
  // A second server that records whatever leaves the session's own site.
  zvtest::HttpStandin elsewhere;
  const QString other = QString::fromUtf8(elsewhere.base()).mid(QStringLiteral("http:").size());  // "//127.0.0.1:<port>"
  Idle s(server);
  // "@host:port/..." would turn the site's address into credentials for another host.
  const QStringList unsafe{QStringLiteral("@127.0.0.1:%1/a.png").arg(elsewhere.port()),
                           other + QStringLiteral("/a.png"), QStringLiteral("a.png"),
                           QString::fromUtf8(elsewhere.base()) + QStringLiteral("/a.png"),
                           QStringLiteral(":") + QString::number(elsewhere.port()) + QStringLiteral("/a.png"),
                           QString()};
  int n = 0;
  for (const QString& url : unsafe) {
    const QString id = QStringLiteral("u_%1").arg(n++);
    s->custom_catalog.insert(id, CosmeticItem{id, url});
    EXPECT_EQ(s->ensure_custom_asset(id), QString()) << url.toStdString();
    // Refused before a download begins, so the id is not left marked as under way.
    EXPECT_FALSE(s->is_downloading(id)) << url.toStdString();
  }
  zvtest::wait_until([] { return false; }, 200);
  EXPECT_TRUE(server.requests().isEmpty());
  EXPECT_TRUE(elsewhere.requests().isEmpty());
}

TEST_F(AccountTest, FailedDownloadsLeaveNoFileAndMayBeRetried) {
  int status = 404;
  QByteArray body = "missing";
  // The handler refers to status and body instead of copying them, so changing the two variables
  // changes the next answer.
  server.set_handler([&](const zvtest::HttpStandin::Request&) {
    zvtest::HttpStandin::Reply r;
    r.status = status;
    r.body = body;
    return r;
  });
  Idle s(server);
  s->custom_catalog.insert(QStringLiteral("u_a"), CosmeticItem{QStringLiteral("u_a"), QStringLiteral("/a.png")});
  LookSignals sig(s.session);
  // An empty body with status 200 counts as a failure just like a 404. The second round also shows
  // that a failed id can be asked for again.
  for (auto [st, b] : {std::pair<int, QByteArray>{404, "missing"}, {200, ""}}) {
    status = st;
    body = b;
    const int before = server.requests().size();
    s->ensure_custom_asset(QStringLiteral("u_a"));
    // A failed download sends no ready signal, so the wait is for the end of the downloading mark.
    ASSERT_TRUE(zvtest::wait_until([&] { return !s->is_downloading(QStringLiteral("u_a")); }, 3000));
    EXPECT_EQ(server.requests().size(), before + 1);
    EXPECT_FALSE(has_file("u_a.png"));
  }
  EXPECT_EQ(sig.ready.size(), 0);
  status = 200;
  body = "png bytes";
  s->ensure_custom_asset(QStringLiteral("u_a"));
  ASSERT_TRUE(zvtest::wait_until([&] { return sig.ready.size() == 1; }, 3000));
  EXPECT_TRUE(has_file("u_a.png"));
}

TEST_F(AccountTest, StartUpLoadsTheCatalogForAHeldSignIn) {
  serve_catalog({item("u_smile", "/uploads/smile.png")});
  // An older client.cfg still holding the token: moved to the store, then the catalog.
  write_all(data_file(QStringLiteral("client.cfg")),
            "[client]\nusername=\"ann\"\ntoken=\"old-tok\"\nface=\"u_smile\"\n");
  {
    SessionUnderTest s({site_arg()});
    // Building the session sends nothing yet; the catalog is requested once frames run.
    EXPECT_TRUE(server.requests().isEmpty());
    zvtest::pump_frames(1);
    ASSERT_TRUE(zvtest::wait_until([&] { return has_file("u_smile.png"); }, 3000));
    EXPECT_EQ(paths(), (QList<QByteArray>{"/api/cosmetics", "/uploads/smile.png"}));
  }
  // The next run reads the token from the store first.
  QDir(data_file(QStringLiteral("custom_cosmetics"))).removeRecursively();
  {
    SessionUnderTest s({site_arg()});
    EXPECT_TRUE(s->is_token_pending());
    ASSERT_TRUE(zvtest::wait_until([&] { return has_file("u_smile.png"); }, 3000));
    EXPECT_EQ(s->token, QStringLiteral("old-tok"));
    EXPECT_EQ(server.requests().size(), 4);
  }
}

TEST_F(AccountTest, NoCatalogAtStartWithoutASignIn) {
  serve_catalog({item("u_smile", "/uploads/smile.png")});
  SessionUnderTest s({site_arg()});
  // The store has to answer first: until then it is not settled that nobody is signed in.
  ASSERT_TRUE(zvtest::wait_until([&] { return !s->is_token_pending(); }, 2000));
  zvtest::pump_frames(2);
  zvtest::wait_until([] { return false; }, 200);
  EXPECT_TRUE(server.requests().isEmpty());
}

TEST_F(AccountTest, ProfileLoadsTheCatalogOnlyWhileItIsEmpty) {
  serve_catalog({item("u_a", "/a.png")});
  Idle s(server);
  // The catalog is still empty, so this profile requests it. u_a is not worn, so no file request
  // follows.
  s->apply_profile(QVariantMap{{"username", "ann"}});
  ASSERT_TRUE(zvtest::wait_until([&] { return !s->custom_catalog.isEmpty(); }, 3000));
  // The catalog is filled by now, so the same profile must not ask for it again.
  s->apply_profile(QVariantMap{{"username", "ann"}});
  zvtest::wait_until([] { return false; }, 200);
  EXPECT_EQ(paths(), (QList<QByteArray>{"/api/cosmetics"}));
}
