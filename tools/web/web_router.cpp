/*
 * Keeps routes in the order they were added and hands a request to the first one whose path and
 * method both fit.
 */
#include "web_router.h"

namespace zvweb {

void WebRouter::add(const QByteArray& method, const QString& pattern, Handler handler) {
  _routes.append(Route{method, pattern.split(QLatin1Char('/'), Qt::SkipEmptyParts), std::move(handler)});
}

bool WebRouter::_match(const Route& route, const QStringList& segments, QStringList* params) {
  if (route.segments.size() != segments.size()) return false;
  QStringList found;
  for (int i = 0; i < segments.size(); ++i) {
    if (route.segments[i] == QLatin1String("*")) {
      // A "*" needs some text, so handlers can count on a non-empty param.
      if (segments[i].isEmpty()) return false;
      found.append(segments[i]);
    } else if (route.segments[i] != segments[i]) {
      return false;
    }
  }
  *params = found;
  return true;
}

WebReply WebRouter::dispatch(WebRequest& request) const {
  bool path_known = false;
  for (const Route& r : _routes) {
    QStringList params;
    if (!_match(r, request.segments, &params)) continue;
    path_known = true;
    // Keeps looking, because a later route may take the same path with this method.
    if (r.method != request.method) continue;
    request.params = params;
    return r.handler(request);
  }
  if (path_known) return WebReply::error(405, QStringLiteral("This address does not take a %1 request.").arg(QString::fromLatin1(request.method)));
  return WebReply::error(404, QStringLiteral("Not found."));
}

}  // namespace zvweb
