#include "game/net_world_text.h"

#include "engine/core/json.h"
#include "game/net_world_snapshot.h"
#include "shell/net_protocol.h"

namespace {
bool continuation(char c) { return (uchar(c) & 0xC0) == 0x80; }

QByteArray json_of(const QVariant& v) { return engine::Json::write(v); }

// A piece of valid UTF-8 JSON text as the body of a JSON string, escaped as
// the writer escapes a string's characters.
void append_escaped(QByteArray& out, const char* p, const char* end) {
  static const char* hex = "0123456789abcdef";
  const char* run = p;
  for (; p < end; ++p) {
    const uchar u = uchar(*p);
    if (u >= 0x20 && u != '"' && u != '\\') continue;
    out.append(run, p - run);
    run = p + 1;
    switch (u) {
      case '"': out.append("\\\"", 2); break;
      case '\\': out.append("\\\\", 2); break;
      case '\n': out.append("\\n", 2); break;
      case '\r': out.append("\\r", 2); break;
      case '\t': out.append("\\t", 2); break;
      case '\b': out.append("\\b", 2); break;
      case '\f': out.append("\\f", 2); break;
      default: {
        const char e[6] = {'\\', 'u', '0', '0', hex[u >> 4], hex[u & 15]};
        out.append(e, 6);
      }
    }
  }
  out.append(run, p - run);
}
}  // namespace

void NetWorldText::add_block(const QVariantMap& record) {
  _out.append(_blocks == 0 ? "{\"blocks\":[" : ",");
  _out.append(json_of(record));
  ++_blocks;
}

QByteArray NetWorldText::finish(const QVariantList& scripts, const QVariantList& entities, const QVariantMap& lighting) {
  QByteArray out = std::exchange(_out, QByteArray());
  if (_blocks == 0) out.append("{\"blocks\":[");
  _blocks = 0;
  out.append("],\"entities\":");
  out.append(json_of(entities));
  out.append(",\"lighting\":");
  out.append(json_of(lighting));
  out.append(",\"scripts\":");
  out.append(json_of(scripts));
  out.append('}');
  return out;
}

int NetWorldText::code_point_length(const QByteArray& utf8) {
  int n = 0;
  for (const char c : utf8) n += continuation(c) ? 0 : 1;
  return n;
}

QByteArray NetWorldText::snapshot_message(const QByteArray& utf8) {
  // The envelope's type sorts after every key of the snapshot.
  QByteArray out = utf8.chopped(1);
  out.append(",\"t\":");
  out.append(json_of(NetProtocol::MSG_WORLD_SNAPSHOT));
  out.append('}');
  return out;
}

QList<QByteArray> NetWorldText::chunk_messages(const QByteArray& utf8, const QString& id, int chunk_chars) {
  if (chunk_chars < 1) chunk_chars = 1;
  const int points = code_point_length(utf8);
  const int total = points == 0 ? 1 : (points + chunk_chars - 1) / chunk_chars;
  // Keys in the order the envelope writes them: data, id, index, t, total.
  const QByteArray id_part = ",\"id\":" + json_of(id) + ",\"index\":";
  const QByteArray tail = ",\"t\":" + json_of(NetProtocol::MSG_WORLD_CHUNK) + ",\"total\":" + QByteArray::number(total) + '}';
  QList<QByteArray> out;
  out.reserve(total);
  const char* p = utf8.constData();
  const char* end = p + utf8.size();
  for (int i = 0; i < total; ++i) {
    const char* start = p;
    for (int taken = 0; taken < chunk_chars && p < end; ++taken) {
      ++p;
      while (p < end && continuation(*p)) ++p;
    }
    QByteArray m;
    m.reserve(qsizetype(p - start) * 9 / 8 + 64);
    m.append("{\"data\":\"");
    append_escaped(m, start, p);
    m.append('"');
    m.append(id_part);
    m.append(QByteArray::number(i));
    m.append(tail);
    out << std::move(m);
  }
  return out;
}
