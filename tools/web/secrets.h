#pragma once

// Random secrets, their stored digests and password hashing. Every token,
// code and ticket comes from the system's random generator and is kept only
// as its SHA-256 digest.

#include "web_records.h"

#include <QByteArray>
#include <QString>

namespace zvweb {

inline constexpr int PASSWORD_ROUNDS = 100000;

// `bytes` random bytes as lower-case hexadecimal digits.
QString random_hex(int bytes);
// `length` characters drawn from `alphabet`, without bias.
QString random_from(const QString& alphabet, int length);
// SHA-256 of the text's UTF-8 form, as 64 hexadecimal digits.
QByteArray digest_of(const QString& secret);
// Equal length and bytes, in time that depends on the length only.
bool same_bytes(const QByteArray& a, const QByteArray& b);

PasswordDigest hash_password(const QString& password, int rounds = PASSWORD_ROUNDS);
bool password_matches(const QString& password, const PasswordDigest& stored);

}  // namespace zvweb
