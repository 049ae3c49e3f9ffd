// The asset library, the custom cosmetics, update manifests with their
// packages, and files found only by the ids the service gave them.

#include "web_fixture.h"

using namespace webtest;
using Catalog = WebFixture;

namespace {
// Going through QVariant turns numbers as well as strings into text. A row without the key adds an
// empty string, so the result has one entry per row and a comparison also checks the count.
QStringList field_of(const QJsonArray& rows, const QString& key) {
  QStringList out;
  for (const QJsonValue& v : rows) out.append(v.toObject().value(key).toVariant().toString());
  return out;
}
}  // namespace

// The three sounds are named for the searches further down: two share "Wind", and one of those
// holds an underscore, the other a percent sign. The extension "WAV" also shows that upper case is
// accepted.
TEST_F(Catalog, AssetsByNumberAndByKind) {
  const auto rain = admin->add_asset(QStringLiteral("sound"), QStringLiteral("Rain"), "OggS-rain", QStringLiteral("ogg"));
  ASSERT_TRUE(rain.ok);
  ASSERT_TRUE(admin->add_asset(QStringLiteral("sound"), QStringLiteral("Wind_2"), "wind", QStringLiteral("WAV")).ok);
  ASSERT_TRUE(admin->add_asset(QStringLiteral("sound"), QStringLiteral("Wind 100%"), "w", QStringLiteral("mp3")).ok);
  ASSERT_TRUE(admin->add_asset(QStringLiteral("model"), QStringLiteral("Car"), "{}", QStringLiteral("zvmodel")).ok);
  // Here the kind is known but png is not an extension for it; on the next line the kind itself is
  // unknown.
  EXPECT_FALSE(admin->add_asset(QStringLiteral("sound"), QStringLiteral("Bad"), "x", QStringLiteral("png")).ok);
  EXPECT_FALSE(admin->add_asset(QStringLiteral("video"), QStringLiteral("Bad"), "x", QStringLiteral("mp4")).ok);

  const Reply one = get(QStringLiteral("/api/assets/") + rain.text);
  ASSERT_EQ(one.status, 200);
  EXPECT_EQ(one.json.value(QStringLiteral("kind")).toString(), QStringLiteral("sound"));
  // The ref is the asset's number behind a fixed prefix, so an asset numbered 7 would have the ref
  // "astid:7".
  EXPECT_EQ(one.json.value(QStringLiteral("ref")).toString(), QStringLiteral("astid:") + rain.text);
  const QString url = one.json.value(QStringLiteral("url")).toString();
  EXPECT_TRUE(url.startsWith(QStringLiteral("/uploads/")) && url.endsWith(QStringLiteral(".ogg"))) << url.toStdString();
  EXPECT_EQ(get(url).body, QByteArray("OggS-rain"));
  // Zero, a negative, a word and a number not given out all answer 404, so a malformed number
  // looks the same as an absent asset.
  for (const char* bad : {"/api/assets/0", "/api/assets/-1", "/api/assets/abc", "/api/assets/999"})
    EXPECT_EQ(get(QLatin1String(bad)).status, 404) << bad;

  struct Case {
    const char* query;
    QStringList names;
  };
  // Rows are expected in the order they were added, so limit=1 gives Rain. The query %25 decodes
  // to a single percent sign and must match it literally; taken as a wildcard it would return all
  // three sounds.
  const Case cases[] = {
      {"?kind=sound&limit=100", {QStringLiteral("Rain"), QStringLiteral("Wind_2"), QStringLiteral("Wind 100%")}},
      {"?kind=sound&limit=1", {QStringLiteral("Rain")}},
      {"?kind=sound&limit=100&q=wind", {QStringLiteral("Wind_2"), QStringLiteral("Wind 100%")}},
      {"?kind=sound&limit=100&q=%25", {QStringLiteral("Wind 100%")}},
      {"?kind=model&limit=100", {QStringLiteral("Car")}},
      {"?kind=image&limit=100", {}},
  };
  for (const Case& c : cases) {
    const Reply r = get(QStringLiteral("/api/assets") + QLatin1String(c.query));
    EXPECT_EQ(r.status, 200) << c.query;
    EXPECT_EQ(field_of(r.array, QStringLiteral("name")), c.names) << c.query;
  }
  // An unknown kind is an error, unlike the known kind "image" above, which merely has no assets
  // and answers 200 with an empty list.
  EXPECT_EQ(get(QStringLiteral("/api/assets?kind=video")).status, 400);
}

// An item added by the admin is in the catalog at once, while one uploaded by a user is accepted
// but stays out of it. The catalog size of 1 before and after the upload shows the difference.
TEST_F(Catalog, CosmeticsCatalogHoldsApprovedItemsAndTakesUploads) {
  const QString ann = user(QStringLiteral("ann"));
  const auto hat = admin->add_cosmetic(QStringLiteral("accessory"), QStringLiteral("Top hat"), R"({"blocks":[]})",
                                       QStringLiteral("zvmodel"), QStringLiteral("hat"));
  ASSERT_TRUE(hat.ok);
  EXPECT_TRUE(hat.text.startsWith(QStringLiteral("u_")));
  EXPECT_FALSE(admin->add_cosmetic(QStringLiteral("face"), QStringLiteral("Grin"), "x", QStringLiteral("zvmodel")).ok);

  // Each call asks the service again, so the later size check sees the state after the upload and
  // not a saved list.
  const auto catalog = [&] { return get(QStringLiteral("/api/cosmetics")).json.value(QStringLiteral("cosmetics")).toArray(); };
  ASSERT_EQ(catalog().size(), 1);
  const QJsonObject item = catalog().first().toObject();
  EXPECT_EQ(item.value(QStringLiteral("id")).toString(), hat.text);
  EXPECT_TRUE(item.value(QStringLiteral("url")).toString().startsWith(QStringLiteral("/uploads/")));
  EXPECT_EQ(get(item.value(QStringLiteral("url")).toString()).body, QByteArray(R"({"blocks":[]})"));

  // The order of the parts matters to this test: the faulty copies below change the name at index
  // 1 and the file at index 3.
  const QList<Part> upload{{QStringLiteral("kind"), "accessory"},
                           {QStringLiteral("name"), "Visor"},
                           {QStringLiteral("category"), "glasses"},
                           {QStringLiteral("file"), R"({"blocks":[]})", QStringLiteral("visor.zvmodel")}};
  const Reply sent = post_form(QStringLiteral("/api/cosmetics"), upload, ann);
  EXPECT_EQ(sent.status, 201);
  EXPECT_EQ(sent.message(), QStringLiteral("Accessory sent for moderation."));
  EXPECT_EQ(catalog().size(), 1);  // waits for moderation
  EXPECT_EQ(post_form(QStringLiteral("/api/cosmetics"), upload, QString()).status, 401);
  QList<Part> wrong = upload;
  // Only the file name changes and the bytes stay the same, so the refusal comes from the
  // extension.
  wrong[3].file_name = QStringLiteral("visor.exe");
  EXPECT_EQ(post_form(QStringLiteral("/api/cosmetics"), wrong, ann).status, 400);
  QList<Part> unnamed = upload;
  // A name of one space is not empty as bytes, yet it must be refused like a missing one.
  unnamed[1].data = " ";
  EXPECT_EQ(post_form(QStringLiteral("/api/cosmetics"), unnamed, ann).status, 400);
}

// Two Linux versions are published in order and the manifest must name the second. Each package
// has its own length and fill byte, so a size or a body found later identifies exactly one of
// them.
TEST_F(Catalog, UpdateManifestsNameTheNewestPackagePerPlatform) {
  const QByteArray linux_old(2048, 'a');
  const QByteArray linux_new(4096, 'b');
  const QByteArray windows(3000, 'w');
  const QByteArray msi(1500, 'm');
  ASSERT_TRUE(admin->publish_update(QStringLiteral("client"), QStringLiteral("linux"), QStringLiteral("0.7 client-b203"), linux_old, QStringLiteral("zip")).ok);
  ASSERT_TRUE(admin->publish_update(QStringLiteral("client"), QStringLiteral("linux"), QStringLiteral("0.7 client-b204"), linux_new, QStringLiteral("zip")).ok);
  ASSERT_TRUE(admin->publish_update(QStringLiteral("client"), QStringLiteral("windows"), QStringLiteral("0.7 client-b204"), windows, QStringLiteral("zip")).ok);
  ASSERT_TRUE(admin->publish_update(QStringLiteral("editor"), QStringLiteral("windows"), QStringLiteral("0.3 editor-b190"), msi, QStringLiteral("msi")).ok);
  // Each of these three calls has one bad value, in turn the product, the platform and the package
  // type.
  EXPECT_FALSE(admin->publish_update(QStringLiteral("server"), QStringLiteral("linux"), QStringLiteral("1"), linux_new, QStringLiteral("zip")).ok);
  EXPECT_FALSE(admin->publish_update(QStringLiteral("client"), QStringLiteral("beos"), QStringLiteral("1"), linux_new, QStringLiteral("zip")).ok);
  EXPECT_FALSE(admin->publish_update(QStringLiteral("client"), QStringLiteral("linux"), QStringLiteral("1"), linux_new, QStringLiteral("sh")).ok);

  // Both paths must give the same manifest, so the whole set of checks runs for each.
  for (const char* path : {"/api/client/latest?platform=linux", "/api/client/version?platform=linux"}) {
    const Reply r = get(QLatin1String(path));
    ASSERT_EQ(r.status, 200) << path;
    EXPECT_EQ(r.json.value(QStringLiteral("version")).toString(), QStringLiteral("0.7 client-b204"));
    const QJsonObject files = r.json.value(QStringLiteral("files")).toObject();
    // The request named linux, yet the files object also lists the Windows package; the platform
    // does not narrow that list.
    EXPECT_EQ(files.value(QStringLiteral("windows")).toObject().value(QStringLiteral("size")).toInt(), 3000);
    const QJsonObject entry = files.value(QStringLiteral("linux")).toObject();
    EXPECT_EQ(entry.value(QStringLiteral("size")).toInt(), 4096);
    EXPECT_EQ(get(entry.value(QStringLiteral("url")).toString()).body, linux_new);
  }
  // A platform with no package answers 404, while leaving the platform out is a bad request and
  // answers 400.
  EXPECT_EQ(get(QStringLiteral("/api/client/latest?platform=macos")).status, 404);
  EXPECT_EQ(get(QStringLiteral("/api/client/latest")).status, 400);
  EXPECT_EQ(get(QStringLiteral("/api/editor/latest?platform=windows")).json.value(QStringLiteral("version")).toString(),
            QStringLiteral("0.3 editor-b190"));
  // The installer can also be fetched under a fixed name, without reading its URL from a manifest
  // first.
  EXPECT_EQ(get(QStringLiteral("/downloads/ZolvarSetup.msi")).body, msi);
}

TEST_F(Catalog, FilesAreFoundByTheirIdOnly) {
  user(QStringLiteral("ann"));
  const QString game = published_game(QStringLiteral("ann"), QStringLiteral("Castle"));
  const QString url = get(QStringLiteral("/api/games/") + game).json.value(QStringLiteral("fileUrl")).toString();
  // The true address must work first; otherwise the 404 answers below could come from a file that
  // was never there.
  ASSERT_EQ(get(url).status, 200);
  // Takes the bare id out of the address: "/uploads/abc.zvproj" loses its folder, and the part
  // before the first dot leaves "abc".
  const QString id = url.mid(QStringLiteral("/uploads/").size()).section(QLatin1Char('.'), 0, 0);
  // The encoded paths decode to ".." steps that lead out of the upload folder. They get the same
  // 404 as a real id with a wrong extension, no extension or the wrong folder.
  for (const QString& path : {QStringLiteral("/uploads/") + id + QStringLiteral(".png"),  // another extension
                              QStringLiteral("/uploads/") + id,
                              QStringLiteral("/uploads/..%2Fweb.sqlite"),
                              QStringLiteral("/uploads/%2E%2E%2F%2E%2E%2Fetc%2Fpasswd"),
                              QStringLiteral("/downloads/") + id + QStringLiteral(".zvproj"),  // a world is no package
                              QStringLiteral("/uploads/a/b")}) {
    EXPECT_EQ(get(path).status, 404) << path.toStdString();
  }
  // The file exists, so the refusal concerns the method and is 405, not 404.
  EXPECT_EQ(call("PUT", url).status, 405);
  EXPECT_EQ(get(QStringLiteral("/api/nothing")).status, 404);
  EXPECT_FALSE(get(QStringLiteral("/api/nothing")).message().isEmpty());
}
