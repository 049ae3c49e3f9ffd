/*
 * Signs update archives with Ed25519 and checks them. Both sides reduce the archive to one SHA-256
 * digest over the version and the sorted entries, leaving out the signature entry itself. For
 * signing, digest feeds sign, and write_envelope packs the result with the version; check goes the
 * other way, from the envelope through digest to verify. The version is part of the digest, so
 * changing it in the envelope breaks the signature.
 */
#include "client/update_signature.h"

#include "engine/core/json.h"
#include "engine/platform/zip_reader.h"

#include <QCryptographicHash>
#include <QSet>
#include <QVariantMap>
#include <QtEndian>
#include <algorithm>
#include <memory>
#include <openssl/bio.h>
#include <openssl/evp.h>
#include <openssl/pem.h>

namespace {

// The fixed length of an Ed25519 signature. read_envelope, sign and verify all insist on it.
constexpr int SIGNATURE_BYTES = 64;
// Digests of other formats or purposes can never collide with this one.
const QByteArray DIGEST_TAG = QByteArrayLiteral("ZOLVAR-UPDATE-1\n");

// These deleters let unique_ptr own OpenSSL's C objects, so the early returns below release them
// too.
struct KeyFree {
  void operator()(EVP_PKEY* k) const { EVP_PKEY_free(k); }
};
struct BioFree {
  void operator()(BIO* b) const { BIO_free(b); }
};
struct MdCtxFree {
  void operator()(EVP_MD_CTX* c) const { EVP_MD_CTX_free(c); }
};
using Key = std::unique_ptr<EVP_PKEY, KeyFree>;
using Bio = std::unique_ptr<BIO, BioFree>;
using MdCtx = std::unique_ptr<EVP_MD_CTX, MdCtxFree>;

// OpenSSL reads the bytes in place and makes no copy, so the array must outlive the returned Bio.
Bio memory_bio(const QByteArray& bytes) { return Bio(BIO_new_mem_buf(bytes.constData(), int(bytes.size()))); }

bool is_ed25519(const Key& key) { return key && EVP_PKEY_id(key.get()) == EVP_PKEY_ED25519; }

// Gives a null key for unreadable PEM and for a key of another type, such as RSA, so callers have
// one case to test.
Key read_private(const QByteArray& pem) {
  Bio bio = memory_bio(pem);
  Key key(bio ? PEM_read_bio_PrivateKey(bio.get(), nullptr, nullptr, nullptr) : nullptr);
  return is_ed25519(key) ? std::move(key) : Key();
}

Key read_public(const QByteArray& pem) {
  Bio bio = memory_bio(pem);
  Key key(bio ? PEM_read_bio_PUBKEY(bio.get(), nullptr, nullptr, nullptr) : nullptr);
  return is_ed25519(key) ? std::move(key) : Key();
}

// The pointer leads into the BIO's own buffer. QByteArray copies from it, so the text survives the
// BIO.
QByteArray bio_text(BIO* bio) {
  char* data = nullptr;
  const long n = BIO_get_mem_data(bio, &data);
  return n > 0 ? QByteArray(data, int(n)) : QByteArray();
}

// Length first, so that no two different lists hash alike.
void add_field(QCryptographicHash& hash, const QByteArray& bytes) {
  // Fixed at eight big-endian bytes, so that machines of either byte order get the same digest.
  // The fields ab, c hash as 2 ab 1 c, while a, bc hash as 1 a 2 bc.
  const quint64 length = qToBigEndian(quint64(bytes.size()));
  hash.addData(QByteArrayView(reinterpret_cast<const char*>(&length), sizeof length));
  hash.addData(bytes);
}

void set_error(QString* error, const QString& text) {
  if (error) *error = text;
}

}  // namespace

QByteArray UpdateSignature::write_envelope(const Envelope& envelope) {
  return engine::Json::write(QVariantMap{{QStringLiteral("version"), envelope.version},
                                         {QStringLiteral("ed25519"), QString::fromLatin1(envelope.signature.toBase64())}},
                             engine::Json::Indent::TwoSpaces);
}

std::optional<UpdateSignature::Envelope> UpdateSignature::read_envelope(const QByteArray& bytes) {
  const engine::Json::ParseResult parsed = engine::Json::parse(bytes);
  if (!parsed.ok || parsed.value.typeId() != QMetaType::QVariantMap) return std::nullopt;
  const QVariantMap m = parsed.value.toMap();
  const QVariant version = m.value(QStringLiteral("version"));
  const QVariant signature = m.value(QStringLiteral("ed25519"));
  // Checked before converting, because QVariant would turn a number into a string without
  // complaint.
  if (version.typeId() != QMetaType::QString || signature.typeId() != QMetaType::QString) return std::nullopt;
  // Strict decoding: a stray character rejects the envelope instead of being skipped.
  const auto decoded = QByteArray::fromBase64Encoding(signature.toString().toLatin1(),
                                                      QByteArray::AbortOnBase64DecodingErrors);
  if (!decoded || decoded.decoded.size() != SIGNATURE_BYTES) return std::nullopt;
  return Envelope{version.toString(), decoded.decoded};
}

std::optional<QByteArray> UpdateSignature::digest(engine::ZipReader& zip, const QString& version, QString* error) {
  QStringList names = zip.files();
  // The signature cannot cover itself. Leaving its entry out gives the same digest before and
  // after it is added.
  names.removeAll(ENTRY_NAME);
  // Name order, so that the signer's archive tool may store entries in any order.
  std::sort(names.begin(), names.end(), [](const QString& a, const QString& b) { return a.toUtf8() < b.toUtf8(); });
  // Sorting has put equal names side by side, so comparing neighbours is enough.
  if (std::adjacent_find(names.begin(), names.end()) != names.end()) {
    // Two entries of one name: which one a reader takes is not pinned down.
    set_error(error, QStringLiteral("an entry name appears twice"));
    return std::nullopt;
  }
  QCryptographicHash hash(QCryptographicHash::Sha256);
  hash.addData(DIGEST_TAG);
  add_field(hash, version.toUtf8());
  for (const QString& name : names) {
    const QByteArray data = zip.read_file(name);
    // An empty result alone is no failure, since an entry may be empty; the reader's error text
    // tells the two apart.
    if (data.isEmpty() && !zip.error().isEmpty()) {
      set_error(error, zip.error());
      return std::nullopt;
    }
    // Name and content are separate fields, so renaming an entry changes the digest as much as
    // editing it.
    add_field(hash, name.toUtf8());
    add_field(hash, data);
  }
  return hash.result();
}

QByteArray UpdateSignature::sign(const QByteArray& private_key_pem, const QByteArray& digest, QString* error) {
  const Key key = read_private(private_key_pem);
  if (!key) {
    set_error(error, QStringLiteral("not an Ed25519 private key"));
    return {};
  }
  MdCtx ctx(EVP_MD_CTX_new());
  QByteArray signature(SIGNATURE_BYTES, '\0');
  // Holds the room in the buffer before the call and the bytes written after it.
  size_t length = size_t(signature.size());
  // Ed25519 does its own hashing, so the digest type must stay null and the message goes in with a
  // single call.
  if (!ctx || EVP_DigestSignInit(ctx.get(), nullptr, nullptr, nullptr, key.get()) != 1 ||
      EVP_DigestSign(ctx.get(), reinterpret_cast<unsigned char*>(signature.data()), &length,
                     reinterpret_cast<const unsigned char*>(digest.constData()), size_t(digest.size())) != 1 ||
      length != size_t(SIGNATURE_BYTES)) {
    set_error(error, QStringLiteral("signing failed"));
    return {};
  }
  return signature;
}

// Tests for exactly 1, because OpenSSL reports a mismatch as 0 and other errors possibly as
// negative values, which would count as true.
bool UpdateSignature::verify(const QByteArray& public_key_pem, const QByteArray& digest, const QByteArray& signature) {
  const Key key = read_public(public_key_pem);
  if (!key || signature.size() != SIGNATURE_BYTES) return false;
  MdCtx ctx(EVP_MD_CTX_new());
  return ctx && EVP_DigestVerifyInit(ctx.get(), nullptr, nullptr, nullptr, key.get()) == 1 &&
         EVP_DigestVerify(ctx.get(), reinterpret_cast<const unsigned char*>(signature.constData()),
                          size_t(signature.size()), reinterpret_cast<const unsigned char*>(digest.constData()),
                          size_t(digest.size())) == 1;
}

// No cipher is passed, so the private key's PEM text comes out unencrypted.
std::optional<UpdateSignature::KeyPair> UpdateSignature::generate_key_pair() {
  Key key(EVP_PKEY_Q_keygen(nullptr, nullptr, "ED25519"));
  if (!key) return std::nullopt;
  Bio priv(BIO_new(BIO_s_mem()));
  Bio pub(BIO_new(BIO_s_mem()));
  if (!priv || !pub || PEM_write_bio_PrivateKey(priv.get(), key.get(), nullptr, nullptr, 0, nullptr, nullptr) != 1 ||
      PEM_write_bio_PUBKEY(pub.get(), key.get()) != 1)
    return std::nullopt;
  return KeyPair{bio_text(priv.get()), bio_text(pub.get())};
}

// Returns the version from the envelope, but not before the signature over it has matched.
std::optional<QString> UpdateSignature::check(engine::ZipReader& zip, const QByteArray& public_key_pem,
                                              QString* error) {
  // Exactly one entry is required: with two, it would be open which one gets read.
  const qsizetype signatures = zip.files().count(ENTRY_NAME);
  if (signatures != 1) {
    set_error(error, signatures == 0 ? QStringLiteral("the archive is not signed")
                                     : QStringLiteral("the archive has more than one signature"));
    return std::nullopt;
  }
  const auto envelope = read_envelope(zip.read_file(ENTRY_NAME));
  if (!envelope) {
    set_error(error, QStringLiteral("the signature entry is unreadable"));
    return std::nullopt;
  }
  const auto sum = digest(zip, envelope->version, error);
  // digest has already filled in the error text.
  if (!sum) return std::nullopt;
  if (!verify(public_key_pem, *sum, envelope->signature)) {
    // verify answers false for a bad key and a bad signature alike; the key is read again just to
    // choose the message.
    set_error(error, read_public(public_key_pem) ? QStringLiteral("the signature does not match")
                                                 : QStringLiteral("no usable public key"));
    return std::nullopt;
  }
  return envelope->version;
}
