// Downloads a 256 MiB update package from the local web service the way the
// updaters do (straight into a file, 65,536-byte pieces) and prints the time
// and how much the resident memory grew, against a 32 MiB target.

#include "engine/platform/http_request.h"
#include "support/resident_memory.h"
#include "support/web_standin.h"

#include <QCoreApplication>
#include <QDir>
#include <QElapsedTimer>
#include <QFile>
#include <QFileInfo>
#include <QProcess>
#include <QRandomGenerator>
#include <QTemporaryDir>
#include <QThread>
#include <cstdio>

namespace {

constexpr qint64 MIB = 1048576;
constexpr qint64 PACKAGE_BYTES = 256 * MIB;
constexpr qint64 TARGET_GROWTH = 32 * MIB;

// Fills one 1 MiB block again and again, 256 times in all, so the package is never held in memory
// whole. The fixed seed gives the same bytes on every run.
bool write_package(const QString& path) {
  QFile f(path);
  if (!f.open(QIODevice::WriteOnly)) return false;
  QByteArray block(int(MIB), '\0');
  QRandomGenerator rng(7);
  for (qint64 done = 0; done < PACKAGE_BYTES; done += MIB) {
    rng.fillRange(reinterpret_cast<quint32*>(block.data()), block.size() / 4);
    // A short write counts as failure too, so a full disk cannot leave a smaller package behind a
    // true result.
    if (f.write(block) != block.size()) return false;
  }
  return true;
}

// Returns 1 so that main can report the reason and set its exit code in one statement.
int fail(const char* what) {
  std::fprintf(stderr, "update download bench: %s\n", what);
  return 1;
}

}  // namespace

int main(int argc, char** argv) {
  QCoreApplication app(argc, argv);
  const QString standin = web_standin_program();
  if (standin.isEmpty()) return fail("the web service program is not built");
  QTemporaryDir dir;
  const QString data = dir.filePath(QStringLiteral("web.sqlite"));
  const QString package = dir.filePath(QStringLiteral("client.zip"));
  if (!write_package(package)) return fail("cannot write the package");

  QProcess admin;
  admin.start(standin, {QStringLiteral("--data=") + data, QStringLiteral("publish-update"), QStringLiteral("client"),
                        QStringLiteral("linux"), QStringLiteral("0.9 client-b203"), package});
  if (!admin.waitForFinished(120000) || admin.exitCode() != 0) return fail("publish-update failed");
  // What the command prints is the package's path on the service; trimming drops the line end
  // before it is joined to the base address below.
  const QString url_path = QString::fromUtf8(admin.readAllStandardOutput()).trimmed();
  // Gone before the server starts, so the bytes served cannot come from this file.
  QFile::remove(package);

  QProcess server;
  const WebStandin web = start_web_standin(server, standin, data);
  if (web.base.isEmpty()) return fail("the web service did not start");
  const QUrl url(web.base + url_path);

  const QString target = dir.filePath(QStringLiteral("downloaded.zip"));
  // Taken after the package is written and published, so memory those steps left resident is part
  // of the baseline and not of the growth.
  const qint64 before = resident_bytes();
  qint64 peak = before;
  engine::HttpRequest request;
  request.set_timeout(900.0);
  request.set_header("Accept", "application/zip");
  request.set_download_file(target);
  request.set_download_chunk_size(65536);
  bool done = false;
  engine::HttpRequest::Response response;
  QObject::connect(&request, &engine::HttpRequest::finished, [&](const engine::HttpRequest::Response& r) {
    response = r;
    done = true;
  });
  QElapsedTimer t;
  t.start();
  if (!request.get(url)) return fail("the download did not start");
  // The handler above ends this loop by setting done. Memory is sampled after each round of
  // events, so the peak is the highest value seen between rounds.
  while (!done) {
    QCoreApplication::processEvents(QEventLoop::AllEvents, 10);
    peak = std::max(peak, resident_bytes());
  }
  // Read before the server is stopped, which may take up to 3 s and is no part of the download.
  const double seconds = double(t.elapsed()) / 1000.0;
  server.kill();
  server.waitForFinished(3000);
  // The size is checked beside the status because a 200 reply can still leave a file cut short.
  if (response.status != 200 || QFileInfo(target).size() != PACKAGE_BYTES) return fail("the download did not complete");

  // Never negative, as the peak starts at the baseline. A growth of 8 MiB prints a ratio of 0.25.
  const qint64 growth = peak - before;
  std::printf("download of %lld MiB: %.2f s (%.0f MiB/s)\n", PACKAGE_BYTES / MIB, seconds,
              double(PACKAGE_BYTES / MIB) / seconds);
  std::printf("resident memory growth: %.1f MiB, target under %lld MiB, ratio %.2f (below 1 meets it)\n",
              double(growth) / double(MIB), TARGET_GROWTH / MIB, double(growth) / double(TARGET_GROWTH));
  return 0;
}
