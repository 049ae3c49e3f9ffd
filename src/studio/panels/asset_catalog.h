#pragma once

#include <QList>
#include <QString>
#include <QStringList>
#include <QUrl>
#include <QVariant>
#include <optional>

// The asset library's categories and records, and the addresses and cache
// names made from them.
struct AssetCategory {
  QString kind;    // sent to the service
  QString label;   // the tab's caption
  QString noun;    // "3 sound(s)"
  QString action;  // "Attach  →"
  QStringList extensions;
};

struct AssetRecord {
  qint64 asset_id = 0;
  QString url;
  QString name;
  QString ref;
};

class AssetCatalog {
public:
  static const QList<AssetCategory>& categories();
  // The category of that kind; the first one for an unknown kind.
  static const AssetCategory& category(const QString& kind);

  // A list element as a record; nothing for an element that is no object.
  static std::optional<AssetRecord> record_from(const QVariant& element);
  // The url's file extension in lower case ("" without one); a query or
  // fragment of a full address does not count.
  static QString extension(const QString& url);
  // Whether the list keeps a record of that category: no extension, or one of its own.
  static bool accepts(const AssetCategory& category, const AssetRecord& record);

  static QUrl list_url(const QString& base, const QString& kind, const QString& search);
  // As a model's: a path on the site with or without its "/", or a full address.
  static QUrl script_url(const QString& base, const QString& url);
  // A path with or without its leading "/", or a full address.
  static QUrl model_url(const QString& base, const QString& url);
  // "<assetId>.<ext>" with ext zvmodel or json; "" for an id of 0 or less.
  static QString model_cache_name(qint64 asset_id, const QString& url);
};
