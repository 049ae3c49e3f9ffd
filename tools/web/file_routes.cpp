/*
 * Answers GET requests under /uploads/ with the stored bytes and a media type chosen by extension,
 * or 404 when the lookup fails.
 */
#include "file_routes.h"

namespace zvweb {

void FileRoutes::add_to(WebRouter& router) {
  router.add("GET", QStringLiteral("/uploads/*"), [this](const WebRequest& r) { return _upload(r); });
}

WebReply FileRoutes::_upload(const WebRequest& r) {
  const auto file = _c.data.files.by_name(r.param(0));
  if (!file) return WebReply::error(404, QStringLiteral("No such file."));
  return WebReply::data(media_type_for(file->ext), file->data);
}

}  // namespace zvweb
