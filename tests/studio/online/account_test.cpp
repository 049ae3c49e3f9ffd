// The account: studio.cfg (never the Client's client.cfg), the token
// in the credential store (and out of the file), sign-in, sign-out and the
// right to publish.

#include "api_fixture.h"
#include "studio/online/studio_site.h"

namespace {

// Each StudioApi made by loaded() stands for a new start of the Studio over the same files and
// store, apart from the fixture's own api.
class AccountTest : public ApiTest {
protected:
  // A fresh node that has read the configuration and the stored token.
  std::unique_ptr<StudioApi> loaded() {
    auto a = std::make_unique<StudioApi>();
    a->load_config();
    // The file has been read by now, but the store may answer later. While the token is still
    // pending the signal has not been sent, so connecting here is early enough.
    if (a->is_token_pending()) {
      bool arrived = false;
      QObject::connect(a.get(), &StudioApi::token_loaded, a.get(), [&] { arrived = true; });
      EXPECT_TRUE(zvtest::wait_until([&] { return arrived; }, 3000));
    }
    return a;
  }
  // Waits for the store's callback, so that a node loaded next finds the token already there.
  void store_token(const QString& t) {
    bool done = false;
    engine::CredentialStore::instance()->save(QString::fromLatin1(StudioApi::CREDENTIAL_SERVICE),
                                              QString::fromLatin1(StudioApi::CREDENTIAL_ACCOUNT), t,
                                              [&](bool) { done = true; });
    zvtest::wait_until([&] { return done; }, 2000);
  }
  static QString studio_cfg() { return data_file("studio.cfg"); }
  static QString client_cfg() { return data_file("client.cfg"); }
};

TEST_F(AccountTest, WithoutStudioCfgTheSiteIsTheBuiltInOneWhateverTheClientUsesAndNobodyIsSignedIn) {
  // The token is in the store for every row, so the signed-out result shows that a token without
  // an account in studio.cfg signs nobody in.
  store_token(QStringLiteral("tok-stored"));
  struct Case {
    QByteArray studio, client;
    QString site;
  };
  const std::vector<Case> cases = {
      {"", "", "https://zolvar.example"},
      {"", "[client]\nsite_url=\"http://127.0.0.1:9\"\nusername=\"bob\"\n", "https://zolvar.example"},
      {"", "[client]\nport=4242\n", "https://zolvar.example"},
      {"", "[client\nbroken", "https://zolvar.example"},
      {"[studio\nbroken", "[client]\nsite_url=\"http://127.0.0.1:8\"\n", "https://zolvar.example"},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.client.toStdString());
    QFile::remove(studio_cfg());
    QFile::remove(client_cfg());
    // Empty bytes mean that the file is absent, not that it exists with no content. In the last
    // row a broken studio.cfg counts the same as none.
    if (!c.studio.isEmpty()) write_all(studio_cfg(), c.studio);
    if (!c.client.isEmpty()) write_all(client_cfg(), c.client);
    auto a = loaded();
    EXPECT_EQ(a->site_url, c.site);
    EXPECT_FALSE(a->is_logged_in());
    EXPECT_TRUE(a->username.isEmpty());
  }
}

TEST_F(AccountTest, SiteArgumentIsKeptInStudioCfgBesideTheAccount) {
  write_all(studio_cfg(), "[studio]\nsite_url=\"http://127.0.0.1:7\"\nusername=\"ann\"\n");
  write_all(client_cfg(), "[client]\nsite_url=\"http://127.0.0.1:9\"\n");
  struct Case {
    QStringList args;
    QString site;  // for this run and the next start without an argument
  };
  // The rows run in order over one file, so each starts from the site the row before left. The
  // second and third arguments are refused and leave port 7 in force; the fourth row drops the
  // trailing slash and replaces it.
  const std::vector<Case> cases = {
      {{}, "http://127.0.0.1:7"},
      {{"--site=ftp://127.0.0.1:5"}, "http://127.0.0.1:7"},
      {{"--site=not an address"}, "http://127.0.0.1:7"},
      {{"project.zvproj", "--site=http://127.0.0.1:8080/"}, "http://127.0.0.1:8080"},
      {{"--site=https://zolvar.example"}, "https://zolvar.example"},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.args.join(' ').toStdString());
    EXPECT_EQ(StudioSite::apply(c.args), c.site);
    EXPECT_EQ(StudioSite::current(), c.site);
    auto a = loaded();
    EXPECT_EQ(a->site_url, c.site);
    // Changing the site must not lose the account kept in the same file.
    EXPECT_EQ(a->username, "ann");
    // An empty argument list plays the next start, which has to come back to the same site.
    EXPECT_EQ(StudioSite::apply({}), c.site);
  }
  // Without the file the built-in address returns, and an argument then works with no earlier
  // configuration to build on.
  QFile::remove(studio_cfg());
  EXPECT_EQ(StudioSite::apply({}), "https://zolvar.example");
  EXPECT_EQ(StudioSite::apply({"--site=http://127.0.0.1:6"}), "http://127.0.0.1:6");
  EXPECT_EQ(loaded()->site_url, "http://127.0.0.1:6");
}

TEST_F(AccountTest, StudioCfgAndTheStoredTokenMakeTheAccount) {
  write_all(studio_cfg(), "[studio]\nsite_url=\"http://127.0.0.1:7\"\nusername=\"ann\"\nrole=\"creator\"\n");
  // The client's file names another port, so reading the wrong file would show up as 9 instead of
  // 7.
  write_all(client_cfg(), "[client]\nsite_url=\"http://127.0.0.1:9\"\n");
  store_token(QStringLiteral("tok-stored"));
  auto a = loaded();
  EXPECT_EQ(a->site_url, "http://127.0.0.1:7");
  EXPECT_EQ(a->username, "ann");
  EXPECT_EQ(a->role, "creator");
  EXPECT_EQ(a->token, "tok-stored");
  EXPECT_TRUE(a->is_logged_in());
  // These three flags are not in the file and must stay false after loading.
  EXPECT_FALSE(a->blacklisted || a->publish_whitelist || a->email_verified);
  QFile::remove(studio_cfg());
  // A file without site_url still falls back to the built-in address.
  write_all(studio_cfg(), "[studio]\nusername=\"ann\"\n");
  EXPECT_EQ(loaded()->site_url, "https://zolvar.example");
}

TEST_F(AccountTest, ATokenInStudioCfgMovesIntoTheStoreAtOnce) {
  write_all(studio_cfg(), "[studio]\nsite_url=\"http://127.0.0.1:7\"\nusername=\"ann\"\ntoken=\"tok-legacy\"\n");
  // Not made with loaded(), which waits for the store: the checks below are about the state
  // straight after load_config.
  auto a = std::make_unique<StudioApi>();
  a->load_config();
  EXPECT_EQ(a->token, "tok-legacy");
  EXPECT_FALSE(read_all(studio_cfg()).contains("tok-legacy")) << "the file is rewritten before anything else";
  // Exactly one entry shows that the rewrite neither dropped the name nor wrote it twice.
  EXPECT_EQ(read_all(studio_cfg()).count("username"), 1);
  // The store is read only once the move has ended; before that it might not hold the token yet.
  ASSERT_TRUE(zvtest::wait_until([&] { return !a->is_token_pending(); }, 3000));
  EXPECT_EQ(stored_token(), "tok-legacy");
  EXPECT_EQ(loaded()->token, "tok-legacy");
}

TEST_F(AccountTest, TheStoredTokenWinsOverAnOldOneInTheFile) {
  store_token(QStringLiteral("tok-stored"));
  write_all(studio_cfg(), "[studio]\nusername=\"ann\"\ntoken=\"tok-legacy\"\n");
  auto a = loaded();
  EXPECT_EQ(a->token, "tok-stored");
  EXPECT_EQ(stored_token(), "tok-stored");
  // Looks for the key itself, so an entry left with an empty value would fail as well.
  EXPECT_FALSE(read_all(studio_cfg()).contains("token"));
}

TEST_F(AccountTest, ASignOutBeforeTheStoreAnswersStaysSignedOut) {
  write_all(studio_cfg(), "[studio]\nusername=\"ann\"\n");
  store_token(QStringLiteral("tok-stored"));
  auto a = std::make_unique<StudioApi>();
  a->load_config();
  // The case exists only while the store has yet to answer, so the test stops here if it already
  // has.
  ASSERT_TRUE(a->is_token_pending());
  a->logout();
  // The condition never holds, so this lets the full 100 ms pass for a late answer to arrive.
  zvtest::wait_until([] { return false; }, 100);
  EXPECT_FALSE(a->is_logged_in());
  EXPECT_EQ(stored_token(), "");
}

TEST_F(AccountTest, SignInAndOutAreSavedWithoutTheTokenInTheFile) {
  api->site_url = QStringLiteral("http://127.0.0.1:7");
  // Set beforehand because the user data below has no entry for it: a missing entry must leave the
  // old value alone.
  api->email_verified = true;
  api->apply_login({{"token", "tok-a"},
                    {"user", QVariantMap{{"username", "ann"}, {"role", "creator"}, {"publishWhitelist", true}}}});
  EXPECT_EQ(api->username, "ann");
  EXPECT_EQ(api->role, "creator");
  EXPECT_FALSE(api->blacklisted);
  EXPECT_TRUE(api->publish_whitelist);
  EXPECT_TRUE(api->email_verified) << "left as it was";
  EXPECT_EQ(stored_token(), "tok-a");
  EXPECT_FALSE(read_all(studio_cfg()).contains("tok-a"));
  auto again = loaded();
  EXPECT_EQ(again->token, "tok-a");
  EXPECT_EQ(again->username, "ann");
  EXPECT_EQ(again->site_url, "http://127.0.0.1:7");

  // A user value that is not an object still lets the new token in, but the name becomes empty, so
  // "ann" is not carried over to tok-b.
  api->apply_login({{"token", "tok-b"}, {"user", "not an object"}});
  EXPECT_EQ(api->token, "tok-b");
  EXPECT_EQ(api->username, "");

  // Signing out clears the account, the verified flag and the stored token, but keeps the site.
  api->logout();
  EXPECT_FALSE(api->is_logged_in());
  EXPECT_FALSE(api->email_verified);
  EXPECT_EQ(api->site_url, "http://127.0.0.1:7");
  EXPECT_EQ(stored_token(), "");
  EXPECT_FALSE(loaded()->is_logged_in());
}

TEST_F(AccountTest, PublishingNeedsASignInAndNoBarUnlessWhitelisted) {
  struct Case {
    bool signed_in, barred, whitelisted, can;
  };
  // The last column is signed in and (not barred or whitelisted). Row two shows that the whitelist
  // does not replace a sign-in, row five that it outweighs a bar.
  const std::vector<Case> cases = {
      {false, false, false, false}, {false, false, true, false}, {true, false, false, true},
      {true, true, false, false},   {true, true, true, true},
  };
  for (const Case& c : cases) {
    api->token = c.signed_in ? QStringLiteral("t") : QString();
    api->blacklisted = c.barred;
    api->publish_whitelist = c.whitelisted;
    EXPECT_EQ(api->can_publish(), c.can) << c.signed_in << c.barred << c.whitelisted;
  }
}

TEST_F(AccountTest, TheConfigurationIsReadOnceWhenTheNodeEntersTheTree) {
  write_all(studio_cfg(), "[studio]\nsite_url=\"http://127.0.0.1:7\"\n");
  auto* a = new StudioApi();
  engine::Node* root = zvtest::tree().root();
  root->add_child(a);
  EXPECT_EQ(a->site_url, "http://127.0.0.1:7");
  // The file still says port 7, so a second read on re-entering the tree would undo this change.
  a->site_url = QStringLiteral("http://127.0.0.1:6");
  root->remove_child(a);
  root->add_child(a);
  EXPECT_EQ(a->site_url, "http://127.0.0.1:6");
  // Taken out first, so the root is not left with a deleted child.
  root->remove_child(a);
  delete a;
}

}  // namespace
