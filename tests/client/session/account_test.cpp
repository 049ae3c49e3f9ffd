#include "account_fixture.h"

#include "engine/core/config_file.h"

namespace {

// Loads client.cfg anew on each call, so it shows what the session has written to disk by then,
// not what it holds in memory. The value is read as text whatever its stored type.
QString cfg_value(const char* key) {
  engine::ConfigFile cfg;
  cfg.load(data_file(QStringLiteral("client.cfg")));
  return cfg.get_value(QStringLiteral("client"), QString::fromLatin1(key)).toString();
}

}  // namespace

TEST_F(AccountTest, NicknamesFromTheUserName) {
  struct Case {
    QString username;
    QString display;
    QString net;
  };
  // The display name falls back to Player for an empty name, while three spaces stay as they are.
  // The net name loses its outer spaces, falls back when nothing is left and is cut to 20
  // characters: the 25 letters a to y end at t.
  const Case cases[] = {
      {QString(), QStringLiteral("Player"), QStringLiteral("Player")},
      {QStringLiteral("   "), QStringLiteral("   "), QStringLiteral("Player")},
      {QStringLiteral("  ann  "), QStringLiteral("  ann  "), QStringLiteral("ann")},
      {QStringLiteral("abcdefghijklmnopqrstuvwxy"), QStringLiteral("abcdefghijklmnopqrstuvwxy"),
       QStringLiteral("abcdefghijklmnopqrst")},
  };
  // One session serves all rows, because both nicks must follow username as it stands at the time
  // of the call.
  SessionUnderTest s({}, false);
  for (const Case& c : cases) {
    s->username = c.username;
    EXPECT_EQ(s->display_nick(), c.display) << c.username.toStdString();
    EXPECT_EQ(s->net_nick(), c.net) << c.username.toStdString();
  }
}

TEST_F(AccountTest, ProfileCopiesWhatItHasKeepsTheRestSavesAndAnnounces) {
  SessionUnderTest s({}, false);
  s->site_url = QString::fromUtf8(server.base());
  // Neither the accessories nor the shirt colour is in the first profile, so both values must
  // survive it.
  s->accessories = QVariantMap{{QStringLiteral("hat"), QStringLiteral("cap")}};
  s->shirt_color = QStringLiteral("#112233");
  LookSignals sig(s.session);

  s->apply_profile(QVariantMap{{QStringLiteral("username"), QStringLiteral("ann")},
                               {QStringLiteral("role"), QStringLiteral("Owner")},
                               {QStringLiteral("skinColor"), QStringLiteral("#aabbcc")},
                               {QStringLiteral("face"), QStringLiteral("u_smile")},
                               {QStringLiteral("wornShirt"), QString()},
                               {QStringLiteral("chatMuted"), true}});
  // One signal covers the whole profile, however many fields it changed, and it has arrived by the
  // time the call returns.
  EXPECT_EQ(sig.changed, 1);
  EXPECT_EQ(s->username, QStringLiteral("ann"));
  EXPECT_EQ(s->role, QStringLiteral("Owner"));
  EXPECT_EQ(s->skin_color, QStringLiteral("#aabbcc"));
  EXPECT_EQ(s->shirt_color, QStringLiteral("#112233"));  // missing: kept
  EXPECT_EQ(s->face, QStringLiteral("u_smile"));
  EXPECT_TRUE(s->muted);
  EXPECT_EQ(cfg_value("username"), QStringLiteral("ann"));
  EXPECT_EQ(cfg_value("face"), QStringLiteral("u_smile"));

  // Accessories only from an object; muting lifts only through a profile that says so.
  for (const QVariant& bad : {QVariant(QStringLiteral("hat_1")), QVariant(QVariantList{QStringLiteral("x")}),
                              QVariant()}) {
    QVariantMap user{{QStringLiteral("accessories"), bad}};
    // The invalid variant stands for a key that is not there at all, so the profile becomes an
    // empty map.
    if (!bad.isValid()) user.clear();
    s->apply_profile(user);
    EXPECT_EQ(s->accessories, (QVariantMap{{QStringLiteral("hat"), QStringLiteral("cap")}}));
    EXPECT_TRUE(s->muted);
  }
  s->apply_profile(QVariantMap{{QStringLiteral("accessories"), QVariantMap{{QStringLiteral("back"), QStringLiteral("u_wings")}}},
                               {QStringLiteral("chatMuted"), false}});
  // The new object replaces the whole set instead of being merged into it: hat is gone and back is
  // all that remains.
  EXPECT_EQ(s->accessories, (QVariantMap{{QStringLiteral("back"), QStringLiteral("u_wings")}}));
  EXPECT_FALSE(s->muted);
  // One from the first profile, three from the loop and one from the last: a profile that changes
  // nothing is announced too.
  EXPECT_EQ(sig.changed, 5);

  // Comparing the whole map also catches an extra or a missing key. An empty wornShirt is still
  // listed.
  const QVariantMap look = s->appearance();
  EXPECT_EQ(look, (QVariantMap{{QStringLiteral("skin"), QStringLiteral("#aabbcc")},
                               {QStringLiteral("shirt"), QStringLiteral("#112233")},
                               {QStringLiteral("face"), QStringLiteral("u_smile")},
                               {QStringLiteral("wornShirt"), QString()},
                               {QStringLiteral("accessories"),
                                QVariantMap{{QStringLiteral("back"), QStringLiteral("u_wings")}}}}));
}

TEST_F(AccountTest, LoginTakesTheTokenIntoTheStoreAndAppliesTheAccount) {
  serve_catalog({});
  SessionUnderTest s({site_arg()});
  zvtest::pump_frames(1);
  // The start-up read of the token store must be over before the login, so that its answer cannot
  // mix with the token taken from the reply.
  ASSERT_TRUE(zvtest::wait_until([&] { return !s->is_token_pending(); }, 2000));
  // Connected after start-up, so the counts below belong to the login calls alone.
  LookSignals sig(s.session);

  s->apply_login(QVariantMap{{QStringLiteral("token"), QStringLiteral("tok-1")},
                             {QStringLiteral("user"), QVariantMap{{QStringLiteral("username"), QStringLiteral("ann")}}}});
  EXPECT_TRUE(s->is_signed_in());
  EXPECT_EQ(sig.changed, 1);
  // The token stays out of the file; the empty catalog is asked for, without it.
  EXPECT_FALSE(read_all(data_file(QStringLiteral("client.cfg"))).contains("tok-1"));
  // The sign-in is also told to the site as presence, with the token.
  ASSERT_TRUE(zvtest::wait_until([&] { return server.requests().size() == 2; }, 3000));
  // The catalog and the presence request may arrive in either order, so they are looked up by
  // path.
  QHash<QByteArray, zvtest::HttpStandin::Request> by_path;
  for (const auto& r : server.requests()) by_path.insert(r.path, r);
  ASSERT_TRUE(by_path.contains("/api/cosmetics"));
  EXPECT_FALSE(by_path["/api/cosmetics"].headers.contains("authorization"));
  ASSERT_TRUE(by_path.contains("/api/presence"));
  EXPECT_EQ(by_path["/api/presence"].headers.value("authorization"), "Bearer tok-1");

  // No token in the reply keeps the held one; a user that is no object is no profile.
  s->apply_login(QVariantMap{{QStringLiteral("user"), QStringLiteral("bob")}});
  EXPECT_EQ(s->token, QStringLiteral("tok-1"));
  EXPECT_EQ(s->username, QStringLiteral("ann"));
  // Still 1: a reply without a usable user announces nothing.
  EXPECT_EQ(sig.changed, 1);

  // A later run finds the token in the store.
  SessionUnderTest later({site_arg()});
  // The store answers some time after construction, so the token is compared once it is no longer
  // pending.
  ASSERT_TRUE(zvtest::wait_until([&] { return !later->is_token_pending(); }, 2000));
  EXPECT_EQ(later->token, QStringLiteral("tok-1"));
}

TEST_F(AccountTest, SignOutForgetsTheAccountAndTheWornItems) {
  SessionUnderTest s({}, false);
  s->site_url = QString::fromUtf8(server.base());
  s->token = QStringLiteral("tok");
  s->username = QStringLiteral("ann");
  s->role = QStringLiteral("admin");
  s->face = QStringLiteral("u_smile");
  s->worn_shirt = QStringLiteral("shirt_2");
  s->skin_color = QStringLiteral("#010203");
  s->accessories = QVariantMap{{QStringLiteral("hat"), QStringLiteral("cap")}};
  s->muted = true;
  // The fields above are set directly, without a signal to count, and one signal must cover
  // everything that sign_out clears.
  LookSignals sig(s.session);
  s->sign_out();
  EXPECT_EQ(sig.changed, 1);
  EXPECT_FALSE(s->is_signed_in());
  EXPECT_TRUE(s->token.isEmpty() && s->username.isEmpty() && s->role.isEmpty());
  EXPECT_EQ(s->face, QString());
  EXPECT_EQ(s->worn_shirt, QString());
  EXPECT_TRUE(s->accessories.isEmpty());
  // Signing out lifts the mute as well, without a profile that says so.
  EXPECT_FALSE(s->muted);
  EXPECT_EQ(s->skin_color, QStringLiteral("#010203"));  // colours are no account data
  EXPECT_EQ(cfg_value("username"), QString());
}
