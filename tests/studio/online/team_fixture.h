#pragma once

// Co-editing Studios in one process: each one a signed-in web API client, its
// own transport, a world model under a hub with a sky and an hour, and the
// session node; the local web service's program on a free port.

#include "api_fixture.h"
#include "editor_model/game_main.h"
#include "editor_model/project_manager.h"
#include "shell/network_manager.h"
#include "studio/edit/edits.h"
#include "studio/online/team_create.h"
#include "support/web_service_process.h"

#include <QFile>
#include <QTemporaryDir>
#include <QUdpSocket>
#include <QUrl>
#include <memory>
#include <unistd.h>

// Hosting ports of this test process alone (tests run side by side): the
// next n free ones from a base of its own.
inline QList<int> free_ports(int n) {
  static int next = 20000 + int(getpid() % 4000) * 8;
  QList<int> out;
  while (out.size() < n) {
    const int p = next++;
    if (next > 60000) next = 20000;
    QUdpSocket probe;
    if (probe.bind(QHostAddress::Any, quint16(p))) out << p;
  }
  return out;
}

inline TeamCreate::Ports own_ports() {
  const QList<int> p = free_ports(3);
  return TeamCreate::Ports{p[0], p[1], p[2]};
}

struct TeamStudio {
  engine::Node* hub = nullptr;
  StudioApi* api = nullptr;
  NetworkManager* net = nullptr;
  TeamCreate* team = nullptr;
  ProjectManager* pm = nullptr;
  GameMain* gm = nullptr;
  // The edits door over the world model, watching it as the Studio's does.
  std::unique_ptr<Edits> edits;
  QList<EditChange> heard;
  bool view_only = false;
  double hour = 15.0;
  QVariantMap sky;
  int sky_reads = 0;
  void set_hour(double h) {
    hour = h;
    if (edits) edits->tell_sky();
  }
  void set_sky(const QVariantMap& s) {
    sky = s;
    if (edits) edits->tell_sky();
  }
  int explorer_refreshes = 0;
  // The world model's entities as the explorer last was shown them.
  QVariantList explorer_entities;
  QStringList statuses;
  // The unsaved-changes question: unset, the world has no changes and it goes on.
  std::function<void(const QString& what, std::function<void()> go)> confirm_leave;

  TeamStudio(const QString& site, bool with_world) {
    hub = new engine::Node(QStringLiteral("Hub"));
    zvtest::tree().root()->add_child(hub);
    api = new StudioApi();
    hub->add_child(api);
    // After its configuration was read on entering the tree.
    api->site_url = site;
    net = new NetworkManager();
    net->set_handshake_timeout_ms(3000);
    hub->add_child(net);
    if (with_world) {
      pm = new ProjectManager();
      hub->add_child(pm);
      gm = new GameMain();
      hub->add_child(gm);
      gm->init(hub, nullptr, pm, pm->file_io);
      edits = std::make_unique<Edits>([this] { return gm; }, Edits::Undo{});
      edits->watch(gm);
      QObject::connect(edits.get(), &Edits::changed, [this](const EditChange& c) {
        heard.append(c);
        // As the Studio's explorer follows a partner's change: rows it named, or all.
        if (c.from_partner && (c.untold != 0 || !c.added.isEmpty() || !c.removed.isEmpty() || !c.changed.isEmpty())) {
          ++explorer_refreshes;
          explorer_entities = gm->entities_data();
        }
      });
    }
    team = new TeamCreate();
    hub->add_child(team);
    TeamCreate::Editor e;
    e.api = [this] { return api; };
    e.project_manager = [this] { return pm; };
    e.set_team_view_only = [this](bool on) { view_only = on; };
    e.confirm_leave = [this](const QString& what, std::function<void()> go) {
      if (confirm_leave) confirm_leave(what, std::move(go));
      else go();
    };
    if (with_world) {
      e.game_main = [this] { return gm; };
      e.collect_sky_data = [this] {
        ++sky_reads;
        return sky;
      };
      // As the hub does, each change of the sky or the hour is told.
      e.apply_sky = [this](const QVariantMap& s) { set_sky(s); };
      e.get_time_of_day = [this] { return hour; };
      e.set_time_of_day = [this](double h) { set_hour(h); };
      e.edits = edits.get();
    }
    team->init(e, net);
    team->set_ports(own_ports());
    QObject::connect(team, &TeamCreate::status_changed, team,
                     [this](const QString& text, bool error) { statuses << (error ? "error: " : "") + text; });
  }
  ~TeamStudio() {
    hub->queue_free();
    zvtest::pump_frames(1);
    edits.reset();
  }
  TeamStudio(const TeamStudio&) = delete;
  TeamStudio& operator=(const TeamStudio&) = delete;

  QString status() const { return team->status_text; }
};

class TeamTest : public ::testing::Test {
protected:
  void SetUp() override {
    clear_user_state();
    // ann, bob and cat, each with the password "pw-" + name (made by the build).
    data = dir.filePath("web.sqlite");
    ASSERT_TRUE(QFile::copy(QStringLiteral(ZV_TEAM_ACCOUNTS), data));
    service = std::make_unique<zvtest::WebServiceProcess>(program, data);
    ASSERT_TRUE(service->wait_for("\n"));
    ASSERT_GT(service->port(), 0);
    site = QStringLiteral("http://127.0.0.1:%1").arg(service->port());
  }
  void TearDown() override {
    studios.clear();
    service.reset();
    clear_user_state();
  }

  // The login reply of an account.
  QVariantMap login(const QString& name) {
    engine::HttpRequest req;
    QVariantMap reply;
    QObject::connect(&req, &engine::HttpRequest::finished,
                     [&](const engine::HttpRequest::Response& r) { reply = engine::Json::parse_or_null(r.body).toMap(); });
    req.set_header("Content-Type", "application/json");
    req.set_secret_body(true);
    req.post(QUrl(site + "/api/client/login"),
             engine::Json::write(QVariantMap{{"username", name}, {"password", "pw-" + name}}));
    zvtest::wait_until([&] { return !reply.isEmpty(); }, 10000);
    return reply;
  }
  // A Studio signed in as `name` (none when empty).
  TeamStudio& studio(const QString& name, bool with_world = false) {
    studios.push_back(std::make_unique<TeamStudio>(site, with_world));
    TeamStudio& s = *studios.back();
    if (!name.isEmpty()) s.api->apply_login(login(name));
    return s;
  }
  bool wait_status(TeamStudio& s, const QString& text, int ms = 15000) {
    // Later statuses may follow at once: the history counts.
    return zvtest::wait_until([&] { return s.statuses.contains(text) || s.statuses.contains("error: " + text); }, ms);
  }
  // Hosts with the access list given; the code, or "" when hosting did not start.
  QString host(TeamStudio& s, const QList<QPair<QString, QString>>& rights) {
    for (const auto& r : rights) s.team->_set_right(r.first, r.second);
    s.team->_on_start_hosting();
    if (!zvtest::wait_until([&] { return s.status().startsWith("Hosting. "); }, 15000)) {
      ADD_FAILURE() << "not hosting: " << s.statuses.join(" / ").toStdString() << " logged " << s.api->is_logged_in();
      return QString();
    }
    return s.team->_session_code;
  }
  void join(TeamStudio& s, const QString& code) { s.team->join_by_code(code); }

  const QString program = QStringLiteral(ZV_WEB_STANDIN);
  QTemporaryDir dir;
  QString data;
  QString site;
  std::unique_ptr<zvtest::WebServiceProcess> service;
  std::vector<std::unique_ptr<TeamStudio>> studios;
};
