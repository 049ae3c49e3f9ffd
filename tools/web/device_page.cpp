/*
 * Serves the browser page on which a user approves a Studio sign-in. A GET shows the form with the
 * code filled in, and the POST checks the name and password before it approves that code for the
 * account. Each outcome is drawn by the same page builder, either as a closing message or as the
 * form again with a notice. The waiting codes live in the shared device store, so this class keeps
 * no record of its own.
 */
#include "device_page.h"

namespace zvweb {

namespace {
// The styles sit inside the page because its content policy blocks outside style sheets and allows
// inline ones.
const char* const STYLE =
    "body{font-family:sans-serif;background:#15181c;color:#ddd;margin:0}"
    "main{max-width:420px;margin:60px auto;padding:24px;background:#1f2328;border:1px solid #333}"
    "h1{font-size:20px;color:#fff}label{display:block;margin:12px 0 4px}"
    "input{width:100%;box-sizing:border-box;padding:6px;background:#111;color:#eee;border:1px solid #444}"
    "button{margin-top:16px;padding:8px 16px;background:#2d6a3e;color:#fff;border:1px solid #3c8a52}"
    ".notice{margin-top:14px;color:#e38b7a}.done{color:#8fd08f}";

// Text from the request must pass through here before it enters the page. Quotes are escaped too,
// which matters because the code and username land inside value attributes.
QString escaped(const QString& text) { return text.toHtmlEscaped(); }
}  // namespace

void DevicePage::add_to(WebRouter& router) {
  router.add("GET", QStringLiteral("/device"), [this](const WebRequest& r) { return _show(r); });
  router.add("POST", QStringLiteral("/device"), [this](const WebRequest& r) { return _approve(r); });
}

// With done set, only the notice is shown. Otherwise the form returns with the code and username
// filled in, and the password is never sent back.
WebReply DevicePage::_page(int status, const QString& code, const QString& username, const QString& notice, bool done) {
  QString html = QStringLiteral("<!DOCTYPE html><html><head><meta charset=\"utf-8\"><title>Approve Zolvar Studio</title>"
                                "<style>%1</style></head><body><main><h1>Sign in to Zolvar Studio</h1>")
                     .arg(QLatin1String(STYLE));
  if (done) {
    html += QStringLiteral("<p class=\"done\">%1</p>").arg(escaped(notice));
  } else {
    // Both values go into one arg call, which fills the places in a single pass. With two chained
    // calls, a code holding "%2" would be replaced by the username.
    html += QStringLiteral(
                "<p>Compare this code with the one Zolvar Studio shows, then sign in to approve the connection.</p>"
                "<form method=\"post\" action=\"/device\">"
                "<label for=\"code\">Code</label><input id=\"code\" name=\"code\" value=\"%1\" autocomplete=\"off\">"
                "<label for=\"username\">Username</label><input id=\"username\" name=\"username\" value=\"%2\">"
                "<label for=\"password\">Password</label><input id=\"password\" name=\"password\" type=\"password\">"
                "<button type=\"submit\">Approve</button></form>")
                .arg(escaped(code), escaped(username));
    if (!notice.isEmpty()) html += QStringLiteral("<p class=\"notice\">%1</p>").arg(escaped(notice));
  }
  html += QStringLiteral("</main></body></html>");
  WebReply reply = WebReply::data("text/html; charset=utf-8", html.toUtf8(), status);
  // A sign-in form: never framed by another page, no scripts, posts only here.
  reply.headers.append(qMakePair(QByteArray("Content-Security-Policy"),
                                   QByteArray("default-src 'none'; style-src 'unsafe-inline'; form-action 'self'")));
  // The policy above has no frame-ancestors rule, and default-src does not stand in for it, so
  // this header is what keeps the page out of frames.
  reply.headers.append(qMakePair(QByteArray("X-Frame-Options"), QByteArray("DENY")));
  return reply;
}

WebReply DevicePage::_show(const WebRequest& r) {
  // Opening the link only fills in the code. Nothing is approved until the form is posted.
  return _page(200, r.query_value(QStringLiteral("code")).left(20), QString(), QString(), false);
}

WebReply DevicePage::_approve(const WebRequest& r) {
  // A form body: "+" stands for a blank.
  QByteArray body = r.body;
  // This must come before decoding, while a real plus is still written as %2B. For example,
  // "a+b%2Bc" becomes "a%20b%2Bc" and then decodes to "a b+c".
  body.replace('+', "%20");
  const QUrlQuery form(QString::fromLatin1(body));
  const QString code = form.queryItemValue(QStringLiteral("code"), QUrl::FullyDecoded).left(20);
  const QString username = form.queryItemValue(QStringLiteral("username"), QUrl::FullyDecoded).trimmed().left(40);
  // The password is neither trimmed nor cut, so it is checked exactly as typed.
  const QString password = form.queryItemValue(QStringLiteral("password"), QUrl::FullyDecoded);
  // An empty password gets the same answer as a wrong one, without running the password check.
  if (password.isEmpty()) return _page(401, code, username, QStringLiteral("Wrong username or password."), false);
  // The code and username are captured by value, so the callback does not rely on this method's
  // locals.
  return _c.passwords.check(username, password, r.peer, [this, code, username](const PasswordCheck::Outcome& o) {
    if (o.account) return _approved(code, username, *o.account);
    if (o.wait > 0) return _page(429, code, username, PasswordCheck::wait_message(o.wait), false);
    return _page(401, code, username, QStringLiteral("Wrong username or password."), false);
  });
}

// Reached only after the password check has yielded an account. An expired code gives 410 and any
// other state but Approved gives 404; both show the form again, so the user can enter another
// code.
WebReply DevicePage::_approved(const QString& code, const QString& username, const Account& account) {
  switch (_c.data.devices.approve(code, account.id, _c.now())) {
    case DeviceSignIns::State::Approved:
      return _page(200, code, username,
                   QStringLiteral("Zolvar Studio is signed in as %1. You can close this page.").arg(account.username), true);
    case DeviceSignIns::State::Expired:
      return _page(410, code, username, QStringLiteral("This code has expired. Start the sign-in again in the Studio."),
                   false);
    default:
      return _page(404, code, username, QStringLiteral("No sign-in is waiting for this code."), false);
  }
}

}  // namespace zvweb
