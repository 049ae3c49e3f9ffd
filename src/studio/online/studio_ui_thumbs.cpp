// Card covers: one plain request per address, a bounded cache, and a tiny
// placeholder drawn at once so that a card never waits for the network.

#include "studio/online/studio_ui.h"

#include "engine/platform/http_request.h"
#include "studio/online/cover_picture.h"
#include "studio/online/studio_api.h"
#include "studio/online/studio_ui_style.h"

#include <QColor>
#include <QUrl>

namespace {

// Gives a card its cover: an address is looked up in the cache, then among the running requests,
// and only then fetched. _on_thumbnail() decodes the reply as PNG, JPEG or WEBP, stores it and
// hands it to the cards still waiting; a reply that is not status 200 or not one of these formats
// changes no card.
QImage decode(const QByteArray& body) {
  for (const char* format : {"PNG", "JPEG", "WEBP"}) {
    QImage img;
    if (img.loadFromData(body, format) && !img.isNull()) return img;
  }
  return {};
}

}  // namespace

QImage StudioUI::placeholder_picture(const QString& text) {
  // The hue depends only on the text, so a game keeps its colour: "a" hashes to 3826002220, which
  // gives hue 340.
  const int hue = int(studio_ui_style::stable_hash(text) % 360u);
  const QColor base = QColor::fromHsvF(hue / 360.0, 0.42, 0.5);
  QImage img(PLACEHOLDER_W, PLACEHOLDER_H, QImage::Format_RGB32);
  for (int y = 0; y < PLACEHOLDER_H; ++y) {
    // Shades the rows from 88 percent brightness at the top to just under full at the bottom.
    const double k = 0.88 + 0.12 * y / double(PLACEHOLDER_H);
    const QColor row = QColor::fromRgbF(float(base.redF() * k), float(base.greenF() * k), float(base.blueF() * k));
    for (int x = 0; x < PLACEHOLDER_W; ++x) img.setPixel(x, y, row.rgb());
  }
  return img;
}

QString StudioUI::absolute_url(const QString& address) const {
  if (address.isEmpty()) return QString();
  if (address.startsWith(QLatin1String("http://")) || address.startsWith(QLatin1String("https://"))) return address;
  const QString base = _site_base();
  // With B as the base, "/c/a.png" becomes B/c/a.png, and "c/a.png" gets the missing slash and
  // ends up the same.
  if (address.startsWith(QLatin1Char('/'))) return base + address;
  return base + QLatin1Char('/') + address;
}

void StudioUI::_load_thumbnail(const QString& address, CoverPicture* picture) {
  if (address.isEmpty() || !picture) return;
  const auto cached = _thumb_cache.constFind(address);
  if (cached != _thumb_cache.constEnd()) {
    picture->set_image(*cached);
    return;
  }
  auto waiting = _thumb_pending.find(address);
  if (waiting != _thumb_pending.end()) {
    // A card asking twice is listed once, so it gets its picture once.
    if (!waiting->contains(picture)) waiting->append(picture);
    return;
  }
  _thumb_pending.insert(address, {picture});
  // Its own request, with no headers of the account: covers may live anywhere.
  auto* request = new engine::HttpRequest(this);
  request->set_timeout(THUMB_TIMEOUT);
  connect(request, &engine::HttpRequest::finished, this,
          [this, request, address](const engine::HttpRequest::Response& r) {
            // Deletion is deferred because this runs inside a signal of the request itself.
            request->deleteLater();
            _on_thumbnail(address, r.body, r.status);
          });
  if (!request->get(QUrl(address))) {
    // The entry must go when the request does not start, or later calls for this address would
    // join a wait that nothing ends.
    _thumb_pending.remove(address);
    request->deleteLater();
  }
}

void StudioUI::_on_thumbnail(const QString& address, const QByteArray& body, int status) {
  // Taken out before the checks, so an address that failed can be requested again.
  const QList<QPointer<CoverPicture>> waiting = _thumb_pending.take(address);
  if (status != 200) return;
  const QImage img = decode(body);
  if (img.isNull()) return;
  // The cache is emptied as a whole instead of dropping its oldest entry; covers cleared this way
  // are fetched again when next asked for.
  if (_thumb_cache.size() > THUMB_CACHE_LIMIT) _thumb_cache.clear();
  _thumb_cache.insert(address, img);
  for (const QPointer<CoverPicture>& p : waiting) {
    // A card may have been deleted while the request ran; its pointer is then null.
    if (p) p->set_image(img);
  }
}
