/*
 * Encrypts and decrypts with AES-128 in CBC mode with PKCS padding, carrying ciphertext as base64
 * text. The IV is fixed at construction, and the key comes from the caller's text on each call;
 * both are cut or zero-filled to 16 bytes. runCipher does the work in both directions, and the
 * base64 helpers wrap OpenSSL's block coder with stricter checks on the input.
 */
#include "SimCrypto.h"

#include <openssl/evp.h>

#include <memory>

namespace portalsim {

namespace {
struct CipherFree {
    void operator()(EVP_CIPHER_CTX *ctx) const { EVP_CIPHER_CTX_free(ctx); }
};
using CipherCtx = std::unique_ptr<EVP_CIPHER_CTX, CipherFree>;

// Returns nothing when any OpenSSL step fails, including bad padding found on decryption.
std::optional<QByteArray> runCipher(bool encrypt, const QByteArray &input, const QByteArray &key, const QByteArray &iv)
{
    CipherCtx ctx(EVP_CIPHER_CTX_new());
    if (!ctx)
        return std::nullopt;
    const auto *k = reinterpret_cast<const unsigned char *>(key.constData());
    const auto *v = reinterpret_cast<const unsigned char *>(iv.constData());
    if (EVP_CipherInit_ex(ctx.get(), EVP_aes_128_cbc(), nullptr, k, v, encrypt ? 1 : 0) != 1)
        return std::nullopt;
    EVP_CIPHER_CTX_set_padding(ctx.get(), 1);
    // Padding adds at most one 16-byte block, so the input plus 32 bytes is always room enough;
    // the buffer is then trimmed to what was written.
    QByteArray out(input.size() + 32, '\0');
    int written = 0;
    int last = 0;
    auto *o = reinterpret_cast<unsigned char *>(out.data());
    if (EVP_CipherUpdate(ctx.get(), o, &written, reinterpret_cast<const unsigned char *>(input.constData()),
                         int(input.size()))
        != 1)
        return std::nullopt;
    if (EVP_CipherFinal_ex(ctx.get(), o + written, &last) != 1)
        return std::nullopt;
    out.resize(written + last);
    return out;
}
} // namespace

SimCrypto::SimCrypto(QByteArray iv)
    : m_iv(std::move(iv))
{
    // An IV longer than 16 bytes is cut, and a shorter one is filled with zero bytes.
    m_iv = m_iv.left(16);
    m_iv.append(QByteArray(16 - m_iv.size(), '\0'));
}

QByteArray SimCrypto::keyBytes(const QString &keyText)
{
    // The key is the first 16 UTF-8 bytes of the text, zero-filled: "abc" gives 3 bytes and 13
    // zeros.
    QByteArray key = keyText.toUtf8().left(16);
    key.append(QByteArray(16 - key.size(), '\0'));
    return key;
}

std::optional<QString> SimCrypto::encrypt(const QByteArray &plain, const QString &keyText) const
{
    const auto out = runCipher(true, plain, keyBytes(keyText), m_iv);
    if (!out)
        return std::nullopt;
    return base64Encode(*out);
}

std::optional<QByteArray> SimCrypto::decrypt(const QString &cipherText, const QString &keyText) const
{
    const auto bytes = base64Decode(cipherText);
    // CBC ciphertext comes in whole blocks, so a length that is not a multiple of 16 is refused
    // before OpenSSL sees it.
    if (!bytes || bytes->isEmpty() || bytes->size() % 16 != 0)
        return std::nullopt;
    return runCipher(false, *bytes, keyBytes(keyText), m_iv);
}

QString SimCrypto::base64Encode(const QByteArray &bytes)
{
    if (bytes.isEmpty())
        return QString();
    // Four characters for each started group of three bytes, plus one for the terminating NUL that
    // EVP_EncodeBlock writes: 5 bytes give 4 * 2 + 1 = 9, of which 8 are kept.
    QByteArray out(4 * ((bytes.size() + 2) / 3) + 1, '\0');
    const int n = EVP_EncodeBlock(reinterpret_cast<unsigned char *>(out.data()),
                                  reinterpret_cast<const unsigned char *>(bytes.constData()), int(bytes.size()));
    out.resize(n);
    return QString::fromLatin1(out);
}

std::optional<QByteArray> SimCrypto::base64Decode(const QString &text)
{
    // Strip whitespace first; the decoder below is strict about the rest.
    QByteArray in;
    in.reserve(text.size());
    for (const QChar c : text) {
        // A non-ASCII character, or any character outside the base64 alphabet, makes the whole
        // text invalid.
        if (c.unicode() > 0x7f)
            return std::nullopt;
        const char ch = char(c.unicode());
        if (ch == ' ' || ch == '\t' || ch == '\n' || ch == '\r' || ch == '\v' || ch == '\f')
            continue;
        const bool alphabet = (ch >= 'A' && ch <= 'Z') || (ch >= 'a' && ch <= 'z') || (ch >= '0' && ch <= '9')
            || ch == '+' || ch == '/' || ch == '=';
        if (!alphabet)
            return std::nullopt;
        in.append(ch);
    }
    if (in.isEmpty())
        return QByteArray();
    // With whitespace dropped, the text must be whole groups of four, with "=" only at the end.
    if (in.size() % 4 != 0)
        return std::nullopt;
    int pad = 0;
    if (in.endsWith("=="))
        pad = 2;
    else if (in.endsWith('='))
        pad = 1;
    if (in.left(in.size() - pad).contains('='))
        return std::nullopt;
    QByteArray out(in.size() / 4 * 3, '\0');
    const int n = EVP_DecodeBlock(reinterpret_cast<unsigned char *>(out.data()),
                                  reinterpret_cast<const unsigned char *>(in.constData()), int(in.size()));
    if (n < 0)
        return std::nullopt;
    // EVP_DecodeBlock counts padded positions as output bytes, so the padding count is taken off:
    // "QQ==" decodes to 3 bytes, of which 1 is kept.
    out.resize(n - pad);
    return out;
}

} // namespace portalsim
