/*
 * Helpers and a gtest base class for tests that drive StudioUI and read its widgets. SetUp starts
 * the base fixture first, because the window's client takes its address from site(), and TearDown
 * takes things down in the opposite order. A test usually fills in the client's fields, triggers
 * something in the window, lets settle() wait for the requests, and then looks at labels, buttons
 * and cards or at the server's request log.
 */
#pragma once

// The account window over its own web API client, pointed at the scripted
// site, with the browser replaced by a list of opened addresses.

#include "api_fixture.h"
#include "engine/platform/os.h"
#include "studio/online/cover_picture.h"
#include "studio/online/studio_ui.h"

#include <QBuffer>
#include <QCoreApplication>
#include <QDialog>
#include <QFrame>
#include <QGridLayout>
#include <QLabel>
#include <QPushButton>
#include <QTimer>
#include <QUrl>
#include <cmath>


// The image format has no alpha channel, so only the red, green and blue of the colour reach the
// PNG.
inline QByteArray png_bytes(const QColor& c) {
  QImage img(4, 2, QImage::Format_RGB32);
  img.fill(c);
  QByteArray out;
  QBuffer buf(&out);
  buf.open(QIODevice::WriteOnly);
  img.save(&buf, "PNG");
  return out;
}

inline QPushButton* button_in(QWidget* root, const QString& text) {
  if (!root) return nullptr;
  for (QPushButton* b : root->findChildren<QPushButton*>())
    if (b->text() == text) return b;
  return nullptr;
}

inline QLabel* label_in(QWidget* root, const QString& text) {
  if (!root) return nullptr;
  for (QLabel* l : root->findChildren<QLabel*>())
    if (l->text() == text) return l;
  return nullptr;
}

// Channels are scaled from 0..1 to 0..255 and rounded, alpha included: 0.5 becomes 127.5 and is
// written as 128.
inline QString css_of(const engine::Color& c) {
  return QStringLiteral("rgba(%1, %2, %3, %4)").arg(int(std::lround(c.r * 255))).arg(int(std::lround(c.g * 255)))
      .arg(int(std::lround(c.b * 255))).arg(int(std::lround(c.a * 255)));
}

class StudioWindowTest : public ApiTest {
protected:
  void SetUp() override {
    ApiTest::SetUp();
    ui = std::make_unique<StudioUI>();
    ui->init(ops);
    // The window's own client, pointed at the scripted site.
    ui_api()->site_url = site();
    // The opener captures this fixture but is kept by engine::Os, so it must be replaced before
    // the fixture goes; TearDown does that first.
    engine::Os::set_url_opener([this](const QUrl& url) {
      opened.append(url.toString(QUrl::FullyEncoded));
      return opener_result;
    });
  }
  void TearDown() override {
    engine::Os::set_url_opener({});
    ui.reset();
    ApiTest::TearDown();
  }
  StudioApi* ui_api() const { return ui->api.data(); }
  // Writes the credentials straight into the client, so signing in adds nothing to the request log
  // that count() reads.
  void sign_in_ui() {
    ui_api()->token = QStringLiteral("tok-ui");
    ui_api()->username = QStringLiteral("ann");
  }
  int count(const QByteArray& path) const {
    int n = 0;
    for (const auto& r : server.requests()) n += r.path == path ? 1 : 0;
    return n;
  }
  void settle() {
    zvtest::wait_until([&] { return ui_api()->requests_in_flight() == 0; }, 5000);
    // This condition is never true, so the wait runs to its limit and gives follow-up work some
    // time after the last request.
    zvtest::wait_until([] { return false; }, 30);
  }
  QList<QFrame*> cards(const char* name) const {
    QList<QFrame*> out;
    for (QFrame* f : ui->window->findChildren<QFrame*>(QString::fromLatin1(name)))
      if (!f->isHidden()) out.append(f);
    return out;
  }
  // Unlike cards(), which asks only for the frame's own hidden flag, this also takes in the
  // parents up to the window; a null widget counts as not shown.
  bool shown(QWidget* w) const { return w && w->isVisibleTo(ui->window); }

  StudioUI::Editor ops;
  std::unique_ptr<StudioUI> ui;
  QStringList opened;
  // Set to false to have the opener report failure; the address is recorded either way.
  bool opener_result = true;
};

