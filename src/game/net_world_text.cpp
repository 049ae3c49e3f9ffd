#include "game/net_world_text.h"

#include "engine/core/json.h"
#include "game/net_world_snapshot.h"
#include "shell/net_protocol.h"
#include "world/block_record.h"

#include <algorithm>
#include <cstring>
#include <exception>
#include <system_error>
#include <thread>
#include <vector>

namespace {
bool continuation(char c) { return (uchar(c) & 0xC0) == 0x80; }

QByteArray json_of(const QVariant& v) { return engine::Json::write(v); }

// A piece of valid UTF-8 JSON text as the body of a JSON string, escaped as
// the writer escapes a string's characters; out has room for six bytes each.
char* write_escaped(char* out, const char* p, const char* end) {
  static const char* hex = "0123456789abcdef";
  for (; p < end; ++p) {
    const uchar u = uchar(*p);
    if (u >= 0x20 && u != '"' && u != '\\') {
      *out++ = char(u);
      continue;
    }
    *out++ = '\\';
    switch (u) {
      case '"': *out++ = '"'; break;
      case '\\': *out++ = '\\'; break;
      case '\n': *out++ = 'n'; break;
      case '\r': *out++ = 'r'; break;
      case '\t': *out++ = 't'; break;
      case '\b': *out++ = 'b'; break;
      case '\f': *out++ = 'f'; break;
      default:
        *out++ = 'u';
        *out++ = '0';
        *out++ = '0';
        *out++ = hex[u >> 4];
        *out++ = hex[u & 15];
    }
  }
  return out;
}

bool ascii8(const char* p) {
  quint64 word;
  std::memcpy(&word, p, 8);
  return (word & 0x8080808080808080ull) == 0;
}

// Past `count` code points from p (or to the end). Most world text is
// ASCII: eight bytes at a time while they are.
const char* skip_code_points(const char* p, const char* end, int count) {
  while (count > 0 && p < end) {
    if (count >= 8 && end - p >= 8 && ascii8(p)) {
      p += 8;
      count -= 8;
      continue;
    }
    ++p;
    while (p < end && continuation(*p)) ++p;
    --count;
  }
  return p;
}
}  // namespace

namespace {
// Blocks a thread takes at least: fewer are not worth starting one for.
constexpr int BLOCKS_PER_THREAD = 4000;
constexpr int MAX_THREADS = 4;

QByteArray block_texts(const QList<BlockRecord>& blocks, qsizetype from, qsizetype to) {
  QByteArray out;
  for (qsizetype i = from; i < to; ++i) {
    if (i > from) out.append(',');
    out.append(json_of(blocks[i].to_entry(true)));
  }
  return out;
}
}  // namespace

QByteArray NetWorldText::write(const QList<BlockRecord>& blocks, const QVariantList& scripts, const QVariantList& entities,
                               const QVariantMap& lighting) {
  const qsizetype n = blocks.size();
  const int hardware = int(std::max(1u, std::thread::hardware_concurrency()));
  const int parts = int(std::clamp<qsizetype>(n / BLOCKS_PER_THREAD, 1, std::min(MAX_THREADS, hardware)));
  // The records are plain values: each part reads its own range and writes its own text.
  std::vector<QByteArray> texts(parts);
  // A failure in any part (out of memory on a big world) reaches the caller once
  // every thread is joined, instead of ending the program.
  std::vector<std::exception_ptr> errors(parts);
  {
    std::vector<std::jthread> helpers;
    helpers.reserve(size_t(parts - 1));
    for (int p = 1; p < parts; ++p) {
      const auto part = [&, p] {
        try {
          texts[p] = block_texts(blocks, n * p / parts, n * (p + 1) / parts);
        } catch (...) {
          errors[p] = std::current_exception();
        }
      };
      try {
        helpers.emplace_back(part);
      } catch (const std::system_error&) {
        part();  // no thread to be had: this one writes it
      }
    }
    texts[0] = block_texts(blocks, 0, n / parts);  // a throw here joins the helpers first
  }
  for (const std::exception_ptr& e : errors)
    if (e) std::rethrow_exception(e);

  QByteArray out;
  qsizetype size = 64;
  for (const QByteArray& t : texts) size += t.size() + 1;
  out.reserve(size);
  out.append("{\"blocks\":[");
  for (int p = 0; p < parts; ++p) {
    if (p > 0 && !texts[p].isEmpty()) out.append(',');
    out.append(texts[p]);
  }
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
  const char* p = utf8.constData();
  const char* end = p + utf8.size();
  int n = 0;
  for (; end - p >= 8 && ascii8(p); p += 8) n += 8;
  for (; p < end; ++p) {
    if (end - p >= 8 && ascii8(p)) {
      n += 8;
      p += 7;
    } else if (!continuation(*p)) {
      ++n;
    }
  }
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

QList<QByteArray> NetWorldText::chunk_messages(const QByteArray& utf8, const QString& id, int chunk_chars, int points) {
  if (chunk_chars < 1) chunk_chars = 1;
  if (points < 0) points = code_point_length(utf8);
  const int total = points == 0 ? 1 : (points + chunk_chars - 1) / chunk_chars;
  // Keys in the order the envelope writes them: data, id, index, t, total.
  const QByteArray id_part = ",\"id\":" + json_of(id) + ",\"index\":";
  const QByteArray tail = ",\"t\":" + json_of(NetProtocol::MSG_WORLD_CHUNK) + ",\"total\":" + QByteArray::number(total) + '}';
  QList<QByteArray> out;
  out.reserve(total);
  const QByteArray head = "{\"data\":\"";
  const char* p = utf8.constData();
  const char* end = p + utf8.size();
  std::vector<char> scratch;
  for (int i = 0; i < total; ++i) {
    const char* start = p;
    p = skip_code_points(p, end, chunk_chars);
    const QByteArray index = QByteArray::number(i);
    const size_t room = size_t(head.size() + (p - start) * 6 + 1 + id_part.size() + index.size() + tail.size());
    if (scratch.size() < room) scratch.resize(room);
    char* w = scratch.data();
    w = std::copy(head.cbegin(), head.cend(), w);
    w = write_escaped(w, start, p);
    *w++ = '"';
    w = std::copy(id_part.cbegin(), id_part.cend(), w);
    w = std::copy(index.cbegin(), index.cend(), w);
    w = std::copy(tail.cbegin(), tail.cend(), w);
    out << QByteArray(scratch.data(), qsizetype(w - scratch.data()));
  }
  return out;
}
