/*
 * Turns the asset service's list elements into typed records and builds the addresses and cache
 * names used to fetch the assets. Nothing here keeps state beyond a fixed category table, so each
 * result depends only on the arguments. The extension rule is the shared step: filtering a record
 * and naming a cached model both go through it, so changing how it cuts a url changes both.
 */
#include "studio/panels/asset_catalog.h"

#include <QRegularExpression>
#include <QVariantMap>
#include <cmath>

const QList<AssetCategory>& AssetCatalog::categories() {
  // Built on the first call and kept until the program ends, so the references category() hands
  // out stay valid. The first entry is also the fallback for an unknown kind, so the order
  // matters.
  static const QList<AssetCategory> list{
      {QStringLiteral("model"), QStringLiteral("Models"), QStringLiteral("model"), QStringLiteral("Add"),
       {QStringLiteral("zvmodel"), QStringLiteral("json")}},
      {QStringLiteral("sound"), QStringLiteral("Sounds"), QStringLiteral("sound"), QStringLiteral("Attach"),
       {QStringLiteral("wav"), QStringLiteral("ogg"), QStringLiteral("mp3")}},
      {QStringLiteral("image"), QStringLiteral("Decals"), QStringLiteral("decal"), QStringLiteral("Apply"),
       {QStringLiteral("png"), QStringLiteral("jpg"), QStringLiteral("jpeg"), QStringLiteral("webp"), QStringLiteral("gif")}},
      {QStringLiteral("script"), QStringLiteral("Scripts"), QStringLiteral("script"), QStringLiteral("View"),
       {QStringLiteral("lua"), QStringLiteral("zol"), QStringLiteral("txt")}},
  };
  return list;
}

const AssetCategory& AssetCatalog::category(const QString& kind) {
  for (const AssetCategory& c : categories()) {
    if (c.kind == kind) return c;
  }
  return categories().first();
}

namespace {

// Only a whole number counts as an asset's number.
qint64 whole_number(const QVariant& v) {
  switch (v.typeId()) {
    case QMetaType::LongLong:
    case QMetaType::Int:
    case QMetaType::UInt:
    case QMetaType::ULongLong:
      return v.toLongLong();
    case QMetaType::Double: {
      const double d = v.toDouble();
      // Below 9e15 a double still holds every whole number exactly. 42.0 gives 42, while 42.5, NaN
      // and 1e16 give 0, which model_cache_name() answers with an empty name.
      return (std::isfinite(d) && d == std::floor(d) && std::abs(d) < 9e15) ? qint64(d) : 0;
    }
    default:
      return 0;
  }
}

}  // namespace

std::optional<AssetRecord> AssetCatalog::record_from(const QVariant& element) {
  if (element.typeId() != QMetaType::QVariantMap) return std::nullopt;
  const QVariantMap m = element.toMap();
  AssetRecord r;
  r.asset_id = whole_number(m.value(QStringLiteral("assetId")));
  // Only a real string is taken: a number or null under the key gives an empty text, not a
  // converted one.
  auto text = [&m](const char* key) {
    const QVariant v = m.value(QLatin1String(key));
    return v.typeId() == QMetaType::QString ? v.toString() : QString();
  };
  r.url = text("url");
  r.name = text("name");
  r.ref = text("ref");
  return r;
}

QString AssetCatalog::extension(const QString& url) {
  QString path = url;
  // The query and fragment go first because they may hold dots and slashes of their own:
  // "a/b.PNG?v=1.2" becomes "a/b.PNG" and gives "png".
  const qsizetype cut = path.indexOf(QRegularExpression(QStringLiteral("[?#]")));
  if (cut >= 0) path.truncate(cut);
  // Only the last path segment is searched, so a dot in a host or folder name is not taken for an
  // extension.
  const QString file = path.section(QLatin1Char('/'), -1);
  const qsizetype dot = file.lastIndexOf(QLatin1Char('.'));
  return dot < 0 ? QString() : file.mid(dot + 1).toLower();
}

bool AssetCatalog::accepts(const AssetCategory& category, const AssetRecord& record) {
  const QString ext = extension(record.url);
  return ext.isEmpty() || category.extensions.contains(ext);
}

QUrl AssetCatalog::list_url(const QString& base, const QString& kind, const QString& search) {
  // Encoding keeps a typed "&" or "#" inside its parameter: "a&b" is sent as "a%26b".
  QString text = base + QStringLiteral("/api/assets?kind=") + QString::fromUtf8(QUrl::toPercentEncoding(kind)) +
                 QStringLiteral("&limit=100");
  const QString q = search.trimmed();
  if (!q.isEmpty()) text += QStringLiteral("&q=") + QString::fromUtf8(QUrl::toPercentEncoding(q));
  return QUrl(text, QUrl::StrictMode);
}

QUrl AssetCatalog::script_url(const QString& base, const QString& url) { return model_url(base, url); }

QUrl AssetCatalog::model_url(const QString& base, const QString& url) {
  // The base is expected without a trailing slash: "/m/1" and "m/1" then give the same address.
  if (url.startsWith(QLatin1Char('/'))) return QUrl(base + url);
  if (!url.startsWith(QLatin1String("http"))) return QUrl(base + QLatin1Char('/') + url);
  return QUrl(url);
}

QString AssetCatalog::model_cache_name(qint64 asset_id, const QString& url) {
  if (asset_id <= 0) return {};
  QString ext = extension(url);
  // Any other extension becomes zvmodel: id 7 with "x.png" gives "7.zvmodel".
  if (ext != QLatin1String("zvmodel") && ext != QLatin1String("json")) ext = QStringLiteral("zvmodel");
  return QString::number(asset_id) + QLatin1Char('.') + ext;
}
