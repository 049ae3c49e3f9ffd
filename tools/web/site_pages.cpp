/*
 * Builds the site's HTML on the server and takes asset uploads from a browser form. Handlers put
 * together a body, escaping text that comes from users or stored records, and page() wraps it and
 * adds the headers that limit what a browser will load. The upload form posts back to its own
 * address: _upload checks the form, the file and then the password, stores the file and its
 * catalog entry, and answers with the same page carrying a notice. The game page shows a game only
 * once its status is "approved".
 */
#include "site_pages.h"

#include "multipart_form.h"
#include "upload_check.h"

#include <QJsonDocument>

namespace zvweb {

namespace {
// In bytes: 16 * 1024 * 1024 is 16777216.
constexpr qint64 SOUND_FILE_MAX = 16LL * 1024 * 1024;
constexpr qint64 SCRIPT_FILE_MAX = 1LL * 1024 * 1024;
constexpr int LISTED_PER_KIND = 20;

const char* const STYLE =
    "body{font-family:sans-serif;background:#15181c;color:#ddd;margin:0}"
    "main{max-width:640px;margin:40px auto;padding:24px;background:#1f2328;border:1px solid #333}"
    "h1{font-size:22px;color:#fff}h2{font-size:17px;color:#fff;margin-top:28px}a{color:#8fc8ff}"
    "label{display:block;margin:12px 0 4px}"
    "input{width:100%;box-sizing:border-box;padding:6px;background:#111;color:#eee;border:1px solid #444}"
    "button{margin-top:16px;padding:8px 16px;background:#2d6a3e;color:#fff;border:1px solid #3c8a52}"
    "code{color:#ffd479}.notice{margin-top:14px;color:#8fd08f}.failed{color:#e38b7a}"
    "img{max-width:100%;border:1px solid #333}";

// Turns <, >, & and the double quote into entities, so the result fits in text and in
// double-quoted attributes. Single quotes pass unchanged, so attributes here must keep double
// quotes.
QString escaped(const QString& text) { return text.toHtmlEscaped(); }

// Pages show nothing that runs: no scripts, no frames, forms post only here.
WebReply page(int status, const QString& title, const QString& body) {
  // One arg call with three values replaces the markers in a single pass, so a "%1" inside the
  // title or body stays plain text. The body is inserted as markup, so callers must escape their
  // values first.
  const QString html = QStringLiteral("<!DOCTYPE html><html><head><meta charset=\"utf-8\"><title>%1</title>"
                                      "<style>%2</style></head><body><main>%3</main></body></html>")
                           .arg(escaped(title), QLatin1String(STYLE), body);
  WebReply reply = WebReply::data("text/html; charset=utf-8", html.toUtf8(), status);
  // default-src 'none' blocks each kind of load that has no entry of its own, which is why the
  // inline style block and the cover image are named. form-action is not covered by default-src
  // and has to be listed. A page that gains a font, a script or an image from elsewhere will not
  // show it until this policy changes.
  reply.headers.append(qMakePair(QByteArray("Content-Security-Policy"),
                                 QByteArray("default-src 'none'; style-src 'unsafe-inline'; img-src 'self'; "
                                            "form-action 'self'")));
  reply.headers.append(qMakePair(QByteArray("X-Frame-Options"), QByteArray("DENY")));
  return reply;
}

// A kind not named here gets the sound limit, so a new kind with another limit needs its own line.
qint64 size_cap(const QString& kind) {
  if (kind == QLatin1String("image")) return IMAGE_FILE_MAX;
  if (kind == QLatin1String("model")) return MODEL_FILE_MAX;
  if (kind == QLatin1String("script")) return SCRIPT_FILE_MAX;
  return SOUND_FILE_MAX;
}

// Refusals are made as JSON replies for the API; this takes out the message so that it can stand
// in an HTML notice. A body that is not a JSON object gives an empty string, and _site_page then
// shows no notice.
QString refusal_text(const WebReply& refusal) {
  return QJsonDocument::fromJson(refusal.body).object().value(QStringLiteral("message")).toString();
}
}  // namespace

// The handlers hold this, so the object must live as long as the router can call them.
void SitePages::add_to(WebRouter& router) {
  router.add("GET", QStringLiteral("/"), [this](const WebRequest& r) { return _front(r); });
  router.add("GET", QStringLiteral("/velmora.html"), [this](const WebRequest&) {
    return _site_page(200, QString(), QString(), false);
  });
  router.add("POST", QStringLiteral("/velmora.html"), [this](const WebRequest& r) { return _upload(r); });
  router.add("GET", QStringLiteral("/game.html"), [this](const WebRequest& r) { return _game(r); });
  router.add("GET", QStringLiteral("/terms.html"), [this](const WebRequest& r) { return _terms(r); });
}

// Only the text after the last dot counts, in lower case: "tree.old.PNG" is looked up as "png". A
// name without a dot is looked up as an empty extension. The kinds are tried in the order given,
// and the first whose list holds the extension wins.
QString SitePages::kind_for_file(const QString& file_name) {
  const qsizetype dot = file_name.lastIndexOf(QLatin1Char('.'));
  const QString ext = dot < 0 ? QString() : file_name.mid(dot + 1).toLower();
  for (const char* kind : {"model", "sound", "image", "script"}) {
    if (CatalogStore::asset_exts(QLatin1String(kind)).contains(ext)) return QLatin1String(kind);
  }
  return {};
}

WebReply SitePages::_front(const WebRequest&) {
  return page(200, QStringLiteral("Zolvar"),
              QStringLiteral("<h1>Zolvar</h1><p>The web service of this machine.</p><ul>"
                             "<li><a href=\"/velmora.html#upload\">Upload an asset</a> for the Studio's AssetBox</li>"
                             "<li><a href=\"/terms.html\">Terms of Service</a></li></ul>"));
}

// The username is put back into the form so a refused upload does not lose it; the password field
// is left empty each time.
WebReply SitePages::_site_page(int status, const QString& username, const QString& notice, bool failed) {
  QString body = QStringLiteral("<h1>Zolvar assets</h1>");
  if (!notice.isEmpty())
    body += QStringLiteral("<p class=\"notice%1\">%2</p>").arg(failed ? QStringLiteral(" failed") : QString(), escaped(notice));
  // The endings in this text are written by hand and have to follow CatalogStore::asset_exts. The
  // multipart enctype is needed because a browser otherwise sends just the file's name, not its
  // contents.
  body += QStringLiteral(
              "<h2 id=\"upload\">Upload</h2>"
              "<p>Models (.zvmodel, .json), sounds (.wav, .ogg, .mp3), decal images (.png, .jpg, .jpeg, .webp, "
              ".gif) and scripts (.lua, .zol, .txt). The file's ending decides its kind; the asset shows in the "
              "Studio's AssetBox at once.</p>"
              "<form method=\"post\" action=\"/velmora.html#upload\" enctype=\"multipart/form-data\">"
              "<label for=\"file\">File</label><input id=\"file\" name=\"file\" type=\"file\">"
              "<label for=\"name\">Name</label><input id=\"name\" name=\"name\" maxlength=\"80\">"
              "<label for=\"username\">Username</label><input id=\"username\" name=\"username\" value=\"%1\">"
              "<label for=\"password\">Password</label><input id=\"password\" name=\"password\" type=\"password\">"
              "<button type=\"submit\">Upload</button></form>")
              .arg(escaped(username));
  static const char* const KINDS[][2] = {{"image", "Decals"}, {"sound", "Sounds"}, {"model", "Models"}, {"script", "Scripts"}};
  for (const auto& [kind, label] : KINDS) {
    // The loop below starts at the end of this list, so the catalog's order decides what counts as
    // newest. With 25 assets it shows indexes 24 down to 5.
    const QList<Asset> assets = _c.data.catalog.assets(QLatin1String(kind), QString(), 1000);
    if (assets.isEmpty()) continue;
    body += QStringLiteral("<h2>%1</h2><ul>").arg(QLatin1String(label));
    // The newest first.
    for (qsizetype i = assets.size() - 1, shown = 0; i >= 0 && shown < LISTED_PER_KIND; --i, ++shown)
      body += QStringLiteral("<li>%1 <code>astid:%2</code></li>").arg(escaped(assets[i].name)).arg(assets[i].id);
    body += QStringLiteral("</ul>");
  }
  body += QStringLiteral("<p><a href=\"/terms.html\">Terms of Service</a></p>");
  return page(status, QStringLiteral("Zolvar assets"), body);
}

// Everything that can be judged from the request alone comes first and the password check last;
// nothing is stored until that check names an account.
WebReply SitePages::_upload(const WebRequest& r) {
  const auto form = MultipartForm::parse(r.headers.value("content-type"), r.body);
  if (!form) return _site_page(400, QString(), QStringLiteral("The upload is not a form with a file."), true);
  const QString username = form->field(QStringLiteral("username")).trimmed().left(40);
  const QString password = form->field(QStringLiteral("password"));
  // An empty password is answered here with the same words as a wrong one and never reaches the
  // password check.
  if (password.isEmpty()) return _site_page(401, username, QStringLiteral("Wrong username or password."), true);
  const FormFile* part = form->file(QStringLiteral("file"));
  if (!part || part->file_name.isEmpty()) return _site_page(400, username, QStringLiteral("Choose a file to upload."), true);
  const QString kind = kind_for_file(part->file_name);
  if (kind.isEmpty())
    return _site_page(400, username, QStringLiteral("This kind of file is not taken; see the list of endings."), true);
  // checked_extension fills this in when it returns no extension, so it is read only on that path.
  WebReply refusal;
  const auto ext = checked_extension(*part, CatalogStore::asset_exts(kind), size_cap(kind), &refusal);
  if (!ext) return _site_page(refusal.status, username, refusal_text(refusal), true);
  QString name = form->field(QStringLiteral("name")).simplified().left(80);
  // The name falls back from the form field to the file name without its ending, then to the kind.
  // "  Old   oak " becomes "Old oak"; a file called ".png" leaves nothing before the dot and ends
  // up as "image".
  if (name.isEmpty()) name = part->file_name.left(part->file_name.lastIndexOf(QLatin1Char('.'))).simplified().left(80);
  if (name.isEmpty()) name = kind;
  // part points into form, which ends with this function. The callback therefore takes its own
  // copies of the request's values and does not depend on when it is run.
  const QByteArray data = part->data;
  return _c.passwords.check(username, password, r.peer,
                            [this, username, kind, name, data, ext = *ext](const PasswordCheck::Outcome& o) {
    // No account has two meanings: a wait above zero is answered with 429 and the waiting time,
    // anything else with 401.
    if (!o.account) {
      if (o.wait > 0) return _site_page(429, username, PasswordCheck::wait_message(o.wait), true);
      return _site_page(401, username, QStringLiteral("Wrong username or password."), true);
    }
    const auto file = _c.data.files.add(data, ext, _c.now());
    // The catalog entry needs the stored file's id, so it is tried only when the file went in.
    const auto asset = file ? _c.data.catalog.add_asset(kind, name, file->id) : std::nullopt;
    if (!asset) return _site_page(500, username, QStringLiteral("The asset could not be stored."), true);
    return _site_page(200, username, QStringLiteral("Uploaded \"%1\" as astid:%2.").arg(name).arg(asset->id), false);
  });
}

// An empty id, an unknown one and a game that is not approved all get the same 404, so the page
// does not reveal that an unpublished game exists.
WebReply SitePages::_game(const WebRequest& r) {
  const QString id = r.query_value(QStringLiteral("id")).trimmed().left(64);
  const auto game = id.isEmpty() ? std::nullopt : _c.data.games.by_id(id);
  // Only a published game has a public page.
  if (!game || game->status != QLatin1String("approved"))
    return page(404, QStringLiteral("No such game"),
                QStringLiteral("<h1>No such game</h1><p>No published game has this address.</p>"
                               "<p><a href=\"/\">Zolvar</a></p>"));
  QString body = QStringLiteral("<h1>%1</h1><p>by %2</p>").arg(escaped(game->name), escaped(game->author));
  if (!game->image_file.isEmpty())
    body += QStringLiteral("<p><img alt=\"Cover\" src=\"%1\"></p>")
                .arg(escaped(FileStore::upload_url(game->image_file, _c.data.files.ext_of(game->image_file))));
  if (!game->description.isEmpty()) body += QStringLiteral("<p>%1</p>").arg(escaped(game->description));
  body += QStringLiteral("<p>Open it in the Zolvar Client: search for its name.</p><p><a href=\"/\">Zolvar</a></p>");
  return page(200, game->name, body);
}

WebReply SitePages::_terms(const WebRequest&) {
  return page(200, QStringLiteral("Zolvar Terms of Service"),
              QStringLiteral("<h1>Terms of Service</h1>"
                             "<p>This web service runs on this machine for trying Zolvar out. Be kind in chat, "
                             "upload only what you may share, and do not use the service to harm others. "
                             "Accounts, games and assets stay in the service's data file on this machine.</p>"
                             "<p><a href=\"/\">Zolvar</a></p>"));
}

}  // namespace zvweb
