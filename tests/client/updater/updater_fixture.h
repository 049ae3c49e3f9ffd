#pragma once

// Shared pieces of the updater tests: throwaway signing keys, ZIP packages
// made on the spot, small shell programs that note how they were started,
// and an updater under a session, pointed at a loopback server.

#include "client/client_updater.h"
#include "client/editor_updater.h"
#include "client/update_signature.h"
#include "client/client_test_util.h"
#include "engine/core/resources.h"
#include "support/http_standin.h"
#include "update_signer/package_signer.h"

#include <QDir>
#include <QDirIterator>
#include <QFile>
#include <QFileInfo>
#include <QProcess>
#include <QTemporaryDir>
#include <csignal>
#include <gtest/gtest.h>
#include <memory>
#include <zip.h>

namespace updtest {

struct ZipEntry {
  QString name;
  QByteArray data;
};

// Entries stored uncompressed, so that a test can damage their bytes in place.
inline bool write_zip(const QString& path, const QList<ZipEntry>& entries) {
  QFile::remove(path);
  int code = 0;
  zip_t* z = zip_open(QFile::encodeName(path).constData(), ZIP_CREATE | ZIP_TRUNCATE, &code);
  if (!z) return false;
  std::vector<QByteArray> keep;
  for (const ZipEntry& e : entries) {
    const QByteArray name = e.name.toUtf8();
    if (name.endsWith('/')) {
      if (zip_dir_add(z, name.constData(), ZIP_FL_ENC_UTF_8) < 0) return zip_discard(z), false;
      continue;
    }
    keep.push_back(e.data);
    zip_source_t* src = zip_source_buffer(z, keep.back().constData(), zip_uint64_t(keep.back().size()), 0);
    const zip_int64_t i = zip_file_add(z, name.constData(), src, ZIP_FL_ENC_UTF_8);
    if (i < 0) return zip_source_free(src), zip_discard(z), false;
    zip_set_file_compression(z, zip_uint64_t(i), ZIP_CM_STORE, 0);
  }
  return zip_close(z) == 0;
}

inline const UpdateSignature::KeyPair& test_keys() {
  static const UpdateSignature::KeyPair keys = *UpdateSignature::generate_key_pair();
  return keys;
}

inline const UpdateSignature::KeyPair& other_keys() {
  static const UpdateSignature::KeyPair keys = *UpdateSignature::generate_key_pair();
  return keys;
}

inline bool signed_zip(const QString& path, const QList<ZipEntry>& entries, const QString& version,
                       const QByteArray& private_pem = test_keys().private_pem) {
  QString error;
  return write_zip(path, entries) && PackageSigner::sign(path, private_pem, version, &error);
}

// A shell program that writes its arguments, one a line, to `args_file`.
inline QByteArray recorder_script(const QString& args_file) {
  return "#!/bin/sh\nprintf '%s\\n' \"$@\" > '" + args_file.toUtf8() + "'\n";
}

inline void write_program(const QString& path, const QByteArray& text) {
  QDir().mkpath(QFileInfo(path).absolutePath());
  write_all(path, text);
  QFile::setPermissions(path, QFile::permissions(path) | QFileDevice::ExeOwner);
}

// A process id that no longer runs.
inline qint64 finished_pid() {
  QProcess p;
  p.start(QStringLiteral("/bin/true"), {});
  p.waitForStarted();
  const qint64 pid = p.processId();
  p.waitForFinished();
  return pid;
}

// Ends every process whose program lies under `folder`: the apply script
// starts builds detached from the test, so none may outlive it.
inline void kill_started_from(const QString& folder) {
  const QString prefix = QFileInfo(folder).canonicalFilePath() + QLatin1Char('/');
  QDirIterator procs(QStringLiteral("/proc"), QDir::Dirs | QDir::NoDotAndDotDot);
  while (procs.hasNext()) {
    procs.next();
    bool numeric = false;
    const int pid = procs.fileName().toInt(&numeric);
    if (!numeric) continue;
    const QString exe = QFileInfo(procs.filePath() + QStringLiteral("/exe")).symLinkTarget();
    if (exe.startsWith(prefix)) ::kill(pid, SIGKILL);
  }
}

inline QByteArray manifest(const QString& version, const QString& linux_url, const QString& windows_size = "1234") {
  return "{\"version\": \"" + version.toUtf8() + "\", \"files\": {\"linux\": {\"url\": \"" + linux_url.toUtf8() +
         "\", \"size\": 99}, \"windows\": {\"url\": \"/downloads/w.zip\", \"size\": " + windows_size.toUtf8() + "}}}";
}

// The updater's world: a private install folder with the test key among its
// resources, a loopback server, a session and an environment that quits
// into a counter.
class UpdaterTest : public ::testing::Test {
protected:
  void SetUp() override {
    qunsetenv("ZOLVAR_NO_UPDATE");
    QDir(engine::Paths::user_data()).removeRecursively();
    install = dir.path() + QStringLiteral("/install");
    QDir().mkpath(install + QStringLiteral("/resources/misc"));
    engine::Resources::set_override_dir(install + QStringLiteral("/resources"));
    write_all(install + QStringLiteral("/resources/misc/update_public_key.pem"), test_keys().public_pem);
  }
  void TearDown() override {
    updater.reset();
    session.reset();
    engine::Resources::set_override_dir(QString());
    qputenv("ZOLVAR_NO_UPDATE", "1");
  }

  QString path(const QString& name) const { return dir.path() + QLatin1Char('/') + name; }
  QString site() const { return QString::fromUtf8(server.base()); }

  UpdateEnvironment environment(const QStringList& args = {QStringLiteral("--client")}) {
    UpdateEnvironment e;
    e.platform = UpdateScripts::Platform::LINUX;
    e.executable_path = install + QStringLiteral("/zolvar-client");
    e.arguments = args;
    e.pid = finished_pid();
    e.environment = [this](const QString& name) { return env.value(name); };
    e.quit = [this] { ++quits; };
    return e;
  }

  void start_session(const QStringList& args) {
    session = std::make_unique<SessionUnderTest>(args + QStringList{QStringLiteral("--site=") + site()});
  }

  // An updater of the face under the session (none: without one), started.
  template <class Updater> Updater* start_updater(UpdateEnvironment e, bool with_session = true) {
    Updater* u = nullptr;
    if constexpr (std::is_same_v<Updater, EditorUpdater>) {
      u = new Updater(with_session ? session->session : nullptr, site());
    } else {
      u = new Updater(with_session ? session->session : nullptr);
    }
    u->set_environment(std::move(e));
    updater.reset(u);
    zvtest::tree().root()->add_child(u);
    return u;
  }

  // A Client in client mode against the server, started.
  ClientUpdater* start_client(const QStringList& args = {QStringLiteral("--client")}) {
    start_session(args);
    return start_updater<ClientUpdater>(environment(args));
  }

  QStringList request_paths() const {
    QStringList out;
    for (const auto& r : server.requests()) out << QString::fromUtf8(r.path);
    return out;
  }

  // Runs frames until the updater leaves the states of the check.
  bool checked() {
    return zvtest::wait_until([&] {
      zvtest::pump_frames(1);
      const auto s = updater->state();
      return s != SelfUpdater::State::NOT_ACTING && s != SelfUpdater::State::CHECKING_FIRST &&
             s != SelfUpdater::State::CHECKING_SECOND;
    }, 5000);
  }
  bool reaches(SelfUpdater::State state, int ms = 5000) {
    return zvtest::wait_until([&] {
      zvtest::pump_frames(1);
      return updater->state() == state;
    }, ms);
  }

  QString client_log() const { return QString::fromUtf8(read_all(data_file(QStringLiteral("client.log")))); }

  QTemporaryDir dir;
  QString install;
  zvtest::HttpStandin server;
  QHash<QString, QString> env;
  int quits = 0;
  std::unique_ptr<SessionUnderTest> session;
  // Deleted before the session it may point at.
  struct NodeDelete {
    void operator()(SelfUpdater* u) const {
      if (u->parent_node()) u->parent_node()->remove_child(u);
      delete u;
    }
  };
  std::unique_ptr<SelfUpdater, NodeDelete> updater;
};

}  // namespace updtest
