// Cleaning of chat texts and colours as they arrive from anywhere.

#include "client/chat_service.h"
#include "shell/net_protocol.h"

QString ClientChatService::clean_text(const QString& raw) {
  QString out;
  int counted = 0;
  for (uint cp : raw.toUcs4()) {
    if (counted >= NetProtocol::CHAT_TEXT_MAX) break;
    if (cp == 9 || cp == 10 || cp == 13) {
      // Line breaks become blanks that do not count toward the limit.
      out += QLatin1Char(' ');
      continue;
    }
    if (cp < 32 || cp == 127) continue;
    const char32_t c = char32_t(cp);
    out += QString::fromUcs4(&c, 1);
    ++counted;
  }
  int start = 0;
  int end = out.size();
  while (start < end && out.at(start) == QLatin1Char(' ')) ++start;
  while (end > start && out.at(end - 1) == QLatin1Char(' ')) --end;
  return out.mid(start, end - start);
}

QString ClientChatService::clean_color(const QString& raw) {
  const QString c = raw.trimmed();
  if (c.isEmpty() || c.size() > 9 || !c.startsWith(QLatin1Char('#'))) return {};
  if (c.size() != 4 && c.size() != 7 && c.size() != 9) return {};
  for (int i = 1; i < c.size(); ++i) {
    if (!isxdigit(c.at(i).unicode() < 128 ? c.at(i).toLatin1() : 'x')) return {};
  }
  return c;
}
