#include "engine/platform/http_request.h"
#include "support/console_capture.h"
#include "support/sound_files.h"
#include "world/assets/asset_fixture.h"

#include <QTcpServer>
#include <memory>

using zvtest::AssetFixture;
using zvtest::AssetOutcome;
using zvtest::HttpStandin;

// One table serves both functions, because a text counts as an asset reference exactly when its
// parsed id is positive. 0 therefore means "no asset" and covers id 0 itself, negative numbers,
// trailing text, a missing scheme and 99999999999, which does not fit a 32-bit int. Blanks around
// the text or after the colon are accepted, but not between digits.
TEST(AssetRef, ParseIdReadsTheThreeFormsOnly) {
  const std::pair<const char*, int> cases[] = {
      {"astid:12", 12},       {"ASTID:12", 12},    {" assetid://12 ", 12}, {"assetid: 12", 12},
      {"AssetId:12", 12},     {"astid:+7", 7},     {"astid:0", 0},         {"astid:-4", 0},
      {"astid:12abc", 0},     {"12", 0},           {"", 0},                {"astid:", 0},
      {"astid:1 2", 0},       {"xastid:12", 0},    {"astid:99999999999", 0},
  };
  for (const auto& [text, id] : cases) {
    EXPECT_EQ(AssetLoader::parse_id(QString::fromUtf8(text)), id) << text;
    EXPECT_EQ(AssetLoader::is_asset_ref(QString::fromUtf8(text)), id > 0) << text;
  }
  const std::pair<const char*, const char*> kinds[] = {
      {"wav", "sound"}, {"OGG", "sound"}, {"mp3", "sound"}, {"png", "image"}, {"JPEG", "image"},
      {"jpg", "image"}, {"webp", "image"}, {"gif", "image"}, {"zvmodel", ""},  {"part", ""}, {"", ""},
  };
  // Extensions match in either case. An extension that is neither image nor sound gives an empty
  // kind, as does an empty one.
  for (const auto& [ext, kind] : kinds) EXPECT_EQ(AssetLoader::kind_for_ext(QString::fromUtf8(ext)), kind) << ext;
}

// The files left over show which rejected files the lookup deletes. An image whose bytes
// contradict its extension goes, while an empty file, a sound passed over for an image request and
// a partial download stay on disk. A file without a known signature is taken by its extension
// alone. The row with 123.png guards against matching asset 12 by a bare name prefix.
TEST_F(AssetFixture, CacheDecidesWhatNeedsTheNetwork) {
  const QByteArray jpeg("\xFF\xD8\xFF\xE0 jfif body", 14);
  // The length is given because the RIFF size field holds zero bytes, and a QByteArray built from
  // a plain C string would end at the first of them.
  const QByteArray webp("RIFF\x10\0\0\0WEBPVP8 ", 16);
  struct Case {
    const char* name;
    QList<QPair<QString, QByteArray>> files;
    const char* kind;
    const char* hit;  // the file resolved at once, or "" when the network is asked
    QStringList left;  // the asset's files afterwards
  };
  const Case cases[] = {
      {"another asset's file", {{"123.png", png_bytes()}}, "", "", {}},
      {"image of another type", {{"12.png", jpeg}}, "", "", {}},
      {"jpeg counts as jpg", {{"12.jpeg", jpeg}}, "image", "12.jpeg", {"12.jpeg"}},
      {"webp named png", {{"12.png", webp}}, "image", "", {}},
      {"no known signature", {{"12.png", "just some bytes"}}, "", "12.png", {"12.png"}},
      {"empty file", {{"12.png", ""}}, "", "", {"12.png"}},
      {"sound for an image", {{"12.ogg", "OggS"}}, "image", "", {"12.ogg"}},
      {"sound for any kind", {{"12.ogg", "OggS"}}, "", "12.ogg", {"12.ogg"}},
      {"model file and partial download", {{"12.zvmodel", "{}"}, {"12.png.1f2e.part", png_bytes()}}, "", "",
       {"12.png.1f2e.part", "12.zvmodel"}},
  };
  for (const Case& c : cases) {
    QDir(AssetLoader::cache_dir_path()).removeRecursively();
    for (const auto& f : c.files) put(f.first, f.second);
    // The request log runs on across rows, so each row compares against the count taken just
    // before it starts.
    const qsizetype before = server.requests().size();
    AssetLoader loader;
    bool sync = false;
    const AssetOutcome out = start(loader, QStringLiteral("astid:12"), QString::fromUtf8(c.kind), &sync);
    // A hit has to arrive before request returns and without touching the server; a late answer
    // from the network would fail on sync even if the path were right.
    if (*c.hit) {
      EXPECT_TRUE(sync && out.resolved) << c.name;
      EXPECT_EQ(out.path, cache_file(QString::fromUtf8(c.hit))) << c.name;
      EXPECT_EQ(server.requests().size(), before) << c.name;
    } else {
      EXPECT_FALSE(sync) << c.name;
      // The count has to hold before last() is read, since last() on an empty list is invalid. One
      // more request means the description was asked for and no file request followed.
      ASSERT_EQ(server.requests().size(), before + 1) << c.name;
      EXPECT_EQ(server.requests().last().path, "/api/assets/12") << c.name;
    }
    QStringList left = files_of(12);
    EXPECT_EQ(left, c.left) << c.name;
  }
}

// The first request costs two GETs and the second none. The reference goes in with a leading blank
// and must come back unchanged, although the blank is ignored when the id is parsed.
TEST_F(AssetFixture, DownloadsIntoTheCacheAndAnswersFromItNextTime) {
  const QByteArray png = png_bytes(8, 8);
  describe(12, "/uploads/files/77.png", "image");
  serve("/uploads/files/77.png", png);
  AssetLoader loader;
  const AssetOutcome out = start(loader, QStringLiteral(" astid:12"), QStringLiteral("image"));
  ASSERT_TRUE(out.resolved) << out.message.toStdString();
  EXPECT_EQ(out.ref, " astid:12");
  EXPECT_EQ(out.path, cache_file("12.png"));
  EXPECT_EQ(out.kind, "image");
  EXPECT_EQ(read(out.path), png);
  // Only the final name may remain; a partial file left beside it would show up in this list.
  EXPECT_EQ(files_of(12), QStringList{"12.png"});
  EXPECT_EQ(loader.stage(), AssetLoader::Stage::Idle);
  ASSERT_EQ(server.requests().size(), 2);
  // Neither the description request nor the file request may carry an authorization header.
  for (const HttpStandin::Request& q : server.requests()) {
    EXPECT_EQ(q.method, "GET");
    EXPECT_FALSE(q.headers.contains("authorization"));
  }
  EXPECT_EQ(server.requests()[1].path, "/uploads/files/77.png");
  // The lookup goes by object name among the loader's children, so renaming or reparenting that
  // object breaks this check.
  ASSERT_TRUE(loader.findChild<QObject*>(QStringLiteral("AssetHttp")));

  auto texture = AssetLoader::load_texture(out.path);
  ASSERT_TRUE(texture);
  EXPECT_EQ(texture->width(), 8);

  bool sync = false;
  // The count staying at 2 shows that the repeat was answered from 12.png alone. The loader is the
  // same one, so it also shows that a finished loader can be used again.
  const AssetOutcome again = start(loader, QStringLiteral("astid:12"), QStringLiteral("image"), &sync);
  EXPECT_TRUE(sync && again.resolved);
  EXPECT_EQ(server.requests().size(), 2);
}

TEST_F(AssetFixture, AnswersOfTheServiceAndWhatTheyLeaveInTheCache) {
  HttpStandin other;  // another host a description might point at
  struct Case {
    const char* name;
    QByteArray description;  // body of the description (status 200), or "" for a 404
    int file_status;
    const char* kind;
    const char* result;  // resolved file, or the failure message
    QStringList left;
  };
  // The port is known only at run time, so the rows that aim at the other host are put together
  // from this string.
  const QByteArray other_host = "127.0.0.1:" + QByteArray::number(other.port());
  const Case cases[] = {
      {"no description", "", 200, "", "Asset 12 not found (HTTP 404)", {}},
      {"file error", R"({"url":"/f/a.png","kind":"image"})", 500, "", "Download failed (HTTP 500)", {}},
      {"partial content", R"({"url":"/f/a.png","kind":"image"})", 206, "", "12.png", {"12.png"}},
      {"sound without extension", R"({"url":"/f/blob","kind":"sound"})", 200, "", "12.ogg", {"12.ogg"}},
      {"other kind without extension", R"({"url":"/f/blob?x=1.wav","kind":"model"})", 200, "", "12.png", {"12.png"}},
      {"upper-case extension", R"({"url":"/f/A.MP3","kind":"sound"})", 200, "sound", "12.mp3", {"12.mp3"}},
      {"sound where an image was expected", R"({"url":"/f/a.mp3","kind":"sound"})", 200, "image",
       "Downloaded file is missing", {"12.mp3"}},
      {"not an object", R"(["/f/a.png"])", 200, "", "Bad response from the asset server", {}},
      {"broken JSON", R"({"url":)", 200, "", "Bad response from the asset server", {}},
      {"no url", R"({"kind":"image"})", 200, "", "The asset has no file URL", {}},
      {"relative url", R"({"url":"f/a.png","kind":"image"})", 200, "", "Bad response from the asset server", {}},
      {"user part", "{\"url\":\"@" + other_host + "/a.png\"}", 200, "", "Bad response from the asset server", {}},
      {"other host", "{\"url\":\"//" + other_host + "/a.png\"}", 200, "", "Bad response from the asset server", {}},
      {"backslash host", "{\"url\":\"/\\\\" + other_host + "/a.png\"}", 200, "", "Bad response from the asset server", {}},
      {"full address", "{\"url\":\"http://" + other_host + "/a.png\"}", 200, "", "Bad response from the asset server", {}},
  };
  for (const Case& c : cases) {
    QDir(AssetLoader::cache_dir_path()).removeRecursively();
    // Without this, the description of the previous row would still be served to a row that
    // expects a 404.
    answers.clear();
    if (!c.description.isEmpty()) {
      HttpStandin::Reply d;
      d.body = c.description;
      answers.insert("/api/assets/12", d);
    }
    // All paths get the same PNG bytes, the sound ones too, so these rows turn on names, kinds and
    // status codes and not on the content. A sound fetched for an image request stays cached as
    // 12.mp3 although the request itself fails.
    for (const char* path : {"/f/a.png", "/f/blob", "/f/blob?x=1.wav", "/f/A.MP3", "/f/a.mp3"}) serve(path, png_bytes(), c.file_status);
    zvtest::ConsoleCapture console;
    AssetLoader loader;
    const AssetOutcome out = start(loader, QStringLiteral("astid:12"), QString::fromUtf8(c.kind));
    ASSERT_TRUE(out.done) << c.name;
    const QString result = QString::fromUtf8(c.result);
    // The prefix tells the two uses of the result column apart: file names start with "12.", while
    // no failure message does, not even "Asset 12 not found".
    if (result.startsWith(QLatin1String("12."))) {
      EXPECT_TRUE(out.resolved) << c.name << ": " << out.message.toStdString();
      EXPECT_EQ(out.path, cache_file(result)) << c.name;
    } else {
      EXPECT_FALSE(out.resolved) << c.name;
      EXPECT_EQ(out.message, result) << c.name;
      EXPECT_TRUE(console.has(QStringLiteral("⚠️ AssetLoader: astid:12 — ") + result)) << c.name;
    }
    EXPECT_EQ(loader.stage(), AssetLoader::Stage::Idle) << c.name;
    EXPECT_EQ(files_of(12), c.left) << c.name;
  }
  // Checked once after all rows: a refused URL must not even lead to a connection that sends a
  // request to the other host.
  EXPECT_TRUE(other.requests().isEmpty());
}

// Failures arise at three points: while parsing the reference, while starting the request and
// later during the transfer. The first two are reported before the call returns. Numbers in the
// messages are enum values cast to int, so the expected texts are built from the enums and follow
// them if they are reordered.
TEST_F(AssetFixture, RefusalsComeAtOnceAndTransportFailuresAreNumbered) {
  AssetLoader loader;
  bool sync = false;
  zvtest::ConsoleCapture console;
  AssetOutcome out = start(loader, QStringLiteral("astid:abc"), QString(), &sync);
  EXPECT_TRUE(sync);
  EXPECT_EQ(out.message, "Invalid AssetID (expected astid:<number>)");
  EXPECT_FALSE(console.has(QStringLiteral("AssetLoader:")));  // only from the description on

  AssetLoader::set_base_url(QStringLiteral("ftp://127.0.0.1"));
  out = start(loader, QStringLiteral("astid:12"), QString(), &sync);
  EXPECT_TRUE(sync);
  EXPECT_EQ(out.message, QStringLiteral("HTTP request failed (%1)").arg(int(engine::HttpRequest::StartError::NotWebAddress)));

  quint16 closed = 0;
  {
    // Listening on port 0 lets the system choose a free port. The probe closes at the end of the
    // block, which leaves a port number where a connection should be refused.
    QTcpServer probe;
    ASSERT_TRUE(probe.listen(QHostAddress::LocalHost, 0));
    closed = probe.serverPort();
  }
  AssetLoader::set_base_url(QStringLiteral("http://127.0.0.1:%1").arg(closed));
  out = start(loader, QStringLiteral("astid:12"), QString());
  EXPECT_EQ(out.message, QStringLiteral("Network error (%1)").arg(int(engine::HttpRequest::Result::CantConnect)));
  EXPECT_TRUE(console.has(QStringLiteral("⚠️ AssetLoader: astid:12 — Network error")));
}

// Two loaders overlap on one asset: the first is caught in the middle of its download, the second
// starts beside it, and then the first is destroyed. Destruction must give no signal and must take
// the partial file along.
TEST_F(AssetFixture, UnfinishedDownloadIsNeitherSeenNorLeftBehind) {
  describe(12, "/f/slow.ogg", "sound");
  HttpStandin::Reply half;
  half.body = QByteArray(100000, 'x');
  // The cut-off reply keeps the first loader waiting: all 100000 bytes reach the disk, yet the
  // stage is still Downloading.
  half.truncated = true;
  answers.insert("/f/slow.ogg", half);

  auto first = std::make_unique<AssetLoader>();
  bool signalled = false;
  QObject::connect(first.get(), &AssetLoader::resolved, [&] { signalled = true; });
  QObject::connect(first.get(), &AssetLoader::failed, [&] { signalled = true; });
  first->request(QStringLiteral("astid:12"), QStringLiteral("sound"));
  // Waiting for the size on disk, and not just for a file to exist, makes sure the partial file
  // already holds everything that was sent when the lookup below is tried.
  ASSERT_TRUE(zvtest::wait_until([&] {
    const QStringList f = files_of(12);
    return f.size() == 1 && QFileInfo(cache_file(f[0])).size() == half.body.size();
  }));
  EXPECT_EQ(first->stage(), AssetLoader::Stage::Downloading);
  EXPECT_EQ(AssetLoader::find_cached(12), QString());

  // A second user of the same asset does not take the half-written file.
  AssetLoader second;
  bool second_resolved = false;
  QObject::connect(&second, &AssetLoader::resolved, [&] { second_resolved = true; });
  second.request(QStringLiteral("astid:12"), QStringLiteral("sound"));
  EXPECT_FALSE(second_resolved);
  EXPECT_EQ(second.stage(), AssetLoader::Stage::Describing);

  first.reset();
  // The condition never holds, so this runs for the full 100 ms and gives a stray signal from the
  // destroyed loader time to show up.
  zvtest::wait_until([] { return false; }, 100);
  EXPECT_FALSE(signalled);
  ASSERT_TRUE(zvtest::wait_until([&] { return second.stage() == AssetLoader::Stage::Downloading; }));
  QStringList left = files_of(12);
  EXPECT_EQ(left.size(), 1);  // the second download's own partial file only
}

// The extension picks the decoder and the bytes have to agree with it. 3.ogg and 4.txt hold the
// same valid WAV data as 1.wav, yet the first fails in the wrong decoder and the second because
// its extension names no sound.
TEST_F(AssetFixture, LoadAudioFollowsTheExtension) {
  const QString dir = AssetLoader::cache_dir_path();
  // The tones are written straight into the directory, so it has to exist first; mkpath also
  // succeeds when it already does.
  QDir().mkpath(dir);
  ASSERT_TRUE(zvtest::write_tone(dir + "/1.wav", zvtest::WAV_FORMAT));
  ASSERT_TRUE(zvtest::write_tone(dir + "/2.ogg", zvtest::OGG_FORMAT));
  ASSERT_TRUE(QFile::copy(dir + "/1.wav", dir + "/3.ogg"));  // WAV bytes under another name
  ASSERT_TRUE(QFile::copy(dir + "/1.wav", dir + "/4.txt"));
  put("5.wav", "not a sound");
  auto wav = AssetLoader::load_audio(dir + "/1.wav");
  ASSERT_TRUE(wav);
  EXPECT_EQ(wav->format(), engine::AudioStream::Format::Wav);
  auto ogg = AssetLoader::load_audio(dir + "/2.ogg");
  ASSERT_TRUE(ogg);
  EXPECT_EQ(ogg->format(), engine::AudioStream::Format::OggVorbis);
  EXPECT_FALSE(AssetLoader::load_audio(dir + "/3.ogg"));
  EXPECT_FALSE(AssetLoader::load_audio(dir + "/4.txt"));
  EXPECT_FALSE(AssetLoader::load_audio(dir + "/5.wav"));
  EXPECT_FALSE(AssetLoader::load_audio(dir + "/missing.wav"));

  put("6.png", "not an image");
  // Images follow the same rule as sounds: undecodable bytes and a missing file both give null.
  EXPECT_FALSE(AssetLoader::load_texture(cache_file("6.png")));
  EXPECT_FALSE(AssetLoader::load_texture(cache_file("missing.png")));
}
