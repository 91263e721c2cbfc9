/*
 * Encrypts and decrypts with AES-128-CBC through OpenSSL functions looked up at run time, and
 * converts bytes to and from Base64 with its own coder. Each cipher call makes the 16-byte key
 * from the key text, takes the IV from the settings, and runs init, update and final on a fresh
 * context; any failed step gives no value. The text methods chain UTF-8, the cipher and Base64 in
 * that order. prepareCipher warms the library up on another thread, so the first real call does
 * not wait for the load.
 */
#include "service/NSDataAES256.h"

#include "platform/Settings.h"
#include "platform/threads/SystemLibrary.h"

#include <QCoreApplication>
#include <QStringDecoder>
#include <array>
#include <future>
#include <memory>
#include <openssl/evp.h>
#include <openssl/opensslv.h>

namespace {

constexpr int kBlock = 16;
// Marks a byte outside the alphabet; it cannot clash with a real symbol, whose value lies in 0 to
// 63.
constexpr unsigned char kInvalid = 127;
const char kAlphabet[] = "ABCDEFGHIJKLMNOPQRSTUVWXYZabcdefghijklmnopqrstuvwxyz0123456789+/";

// Built on first use, read-only afterwards: the value of each alphabet byte,
// kInvalid for every other byte.
const std::array<unsigned char, 256> &decodingTable()
{
    // A function-local static is initialised once even when first calls race, so the table is
    // built a single time.
    static const std::array<unsigned char, 256> table = [] {
        std::array<unsigned char, 256> t;
        t.fill(kInvalid);
        for (int i = 0; i < 64; ++i)
            t[static_cast<unsigned char>(kAlphabet[i])] = static_cast<unsigned char>(i);
        return t;
    }();
    return table;
}

// The six ASCII whitespace characters that decoding skips between symbols.
bool isBase64Space(char16_t c)
{
    return c == u' ' || c == u'\t' || c == u'\n' || c == u'\v' || c == u'\f' || c == u'\r';
}

// The cipher comes from the system's OpenSSL library, loaded the first time
// something is encrypted or decrypted: a start encrypts nothing before its
// first screen is shown, and loading the library costs time and memory.
struct Cipher
{
    // Each pointer has the exact type of the OpenSSL function it stands for, so calls through it
    // are checked against the headers even though the symbol comes from the loaded library.
    decltype(&EVP_CIPHER_CTX_new) ctxNew = nullptr;
    decltype(&EVP_CIPHER_CTX_free) ctxFree = nullptr;
    decltype(&EVP_aes_128_cbc) aes128Cbc = nullptr;
    decltype(&EVP_CipherInit_ex) init = nullptr;
    decltype(&EVP_CipherUpdate) update = nullptr;
    decltype(&EVP_CipherFinal_ex) final = nullptr;
    bool loaded = false;
};

const Cipher &cipher()
{
    // The static keeps the first result: when complete() reports false, loaded stays false, crypt
    // gives no value, and the load is never tried again.
    static const Cipher loaded = [] {
        Cipher c;
        // The library the program was built against ("libcrypto.so.3").
        tide::SystemLibrary library("cipher", QStringLiteral("crypto"), OPENSSL_VERSION_MAJOR);
        library.resolve(c.ctxNew, "EVP_CIPHER_CTX_new");
        library.resolve(c.ctxFree, "EVP_CIPHER_CTX_free");
        library.resolve(c.aes128Cbc, "EVP_aes_128_cbc");
        library.resolve(c.init, "EVP_CipherInit_ex");
        library.resolve(c.update, "EVP_CipherUpdate");
        library.resolve(c.final, "EVP_CipherFinal_ex");
        c.loaded = library.complete();
        return c;
    }();
    return loaded;
}

struct CipherCtxFree
{
    // Frees through the same loaded library that made the context, so the unique_ptr needs no
    // linked OpenSSL symbol.
    void operator()(EVP_CIPHER_CTX *ctx) const { cipher().ctxFree(ctx); }
};

std::optional<QByteArray> crypt(const QByteArray &input, const QString &keyText, bool encrypt)
{
    // The key and the IV are fetched before the library, so an IV that is not 16 bytes fails
    // without loading OpenSSL.
    const QByteArray key = NSDataAES256::aesKey(keyText);
    const QByteArray iv = tide::Settings::instance().aesIv();
    if (iv.size() != kBlock)
        return std::nullopt;
    const Cipher &c = cipher();
    if (!c.loaded)
        return std::nullopt;
    std::unique_ptr<EVP_CIPHER_CTX, CipherCtxFree> ctx(c.ctxNew());
    if (!ctx)
        return std::nullopt;
    const auto *k = reinterpret_cast<const unsigned char *>(key.constData());
    const auto *v = reinterpret_cast<const unsigned char *>(iv.constData());
    // The last argument picks the direction: 1 encrypts, 0 decrypts. Padding is left at its
    // default, so a decryption with wrong padding fails in final.
    if (c.init(ctx.get(), c.aes128Cbc(), nullptr, k, v, encrypt ? 1 : 0) != 1)
        return std::nullopt;
    // The output never exceeds the input plus one block.
    QByteArray out(input.size() + kBlock, '\0');
    auto *o = reinterpret_cast<unsigned char *>(out.data());
    int written = 0;
    if (c.update(ctx.get(), o, &written, reinterpret_cast<const unsigned char *>(input.constData()), int(input.size()))
        != 1)
        return std::nullopt;
    int last = 0;
    if (c.final(ctx.get(), o + written, &last) != 1)
        return std::nullopt;
    // For example, 20 plain bytes: update writes 16, final writes the padded second block of 16,
    // and the 36-byte buffer is cut to 32. Decrypting those 32 gives 16 from update and 4 from
    // final.
    out.resize(written + last);
    return out;
}

} // namespace

void NSDataAES256::prepareCipher()
{
    // A valid future shows the warm-up has started, so later calls return at once. The quit
    // handler waits on it, so the program does not end while the thread still uses the library.
    static std::future<void> done;
    if (done.valid())
        return;
    done = std::async(std::launch::async, [] {
        const Cipher &c = cipher();
        if (!c.loaded)
            return;
        // One block through it: OpenSSL sets itself up at the first use.
        std::unique_ptr<EVP_CIPHER_CTX, CipherCtxFree> ctx(c.ctxNew());
        // The same block serves as key, IV and input; out is never read.
        const unsigned char key[kBlock] = {};
        unsigned char out[2 * kBlock];
        int written = 0;
        if (ctx && c.init(ctx.get(), c.aes128Cbc(), nullptr, key, key, 1) == 1)
            c.update(ctx.get(), out, &written, key, kBlock);
    });
    // Needs qApp to exist, hence the header's rule to call after the application object is made.
    QObject::connect(qApp, &QCoreApplication::aboutToQuit, [] { done.wait(); });
}

QByteArray NSDataAES256::aesKey(const QString &keyText)
{
    // A key text "abc" gives 3 bytes and 13 zero bytes. A text whose UTF-8 form is longer than 16
    // bytes is cut at byte 16, even inside a multibyte character.
    QByteArray key = keyText.toUtf8().left(kBlock);
    key.append(QByteArray(kBlock - key.size(), '\0'));
    return key;
}

std::optional<QByteArray> NSDataAES256::AES256Encrypt(const QByteArray &plain, const QString &keyText)
{
    return crypt(plain, keyText, true);
}

std::optional<QByteArray> NSDataAES256::AES256Decrypt(const QByteArray &cipher, const QString &keyText)
{
    return crypt(cipher, keyText, false);
}

tide::Text NSDataAES256::AES256EncryptWithPlainText(const QString &plainText, const QString &andWithKey)
{
    const auto cipher = AES256Encrypt(plainText.toUtf8(), andWithKey);
    if (!cipher)
        return std::nullopt;
    return base64Encoding(*cipher);
}

tide::Text NSDataAES256::AES256DecryptWithCiphertext(const tide::Text &ciphertext, const QString &andWithKey)
{
    const auto data = dataWithBase64EncodedString(ciphertext);
    if (!data)
        return std::nullopt;
    const auto plain = AES256Decrypt(*data, andWithKey);
    if (!plain)
        return std::nullopt;
    // A leading byte-order mark stays in the text as U+FEFF instead of being dropped.
    QStringDecoder utf8(QStringConverter::Utf8, QStringConverter::Flag::Stateless | QStringConverter::Flag::ConvertInitialBom);
    QString text = utf8.decode(*plain);
    if (utf8.hasError())
        return std::nullopt;
    return text;
}

QString NSDataAES256::base64Encoding(const QByteArray &data)
{
    const auto *in = reinterpret_cast<const unsigned char *>(data.constData());
    const qsizetype n = data.size();
    QString out;
    // Every three input bytes, or fewer at the end, give four characters: 4 bytes reserve
    // (4+2)/3*4 = 8.
    out.reserve((n + 2) / 3 * 4);
    for (qsizetype i = 0; i < n; i += 3) {
        const unsigned b1 = in[i];
        const unsigned b2 = i + 1 < n ? in[i + 1] : 0;
        const unsigned b3 = i + 2 < n ? in[i + 2] : 0;
        out += QLatin1Char(kAlphabet[b1 >> 2]);
        out += QLatin1Char(kAlphabet[((b1 & 0x03) << 4) | (b2 >> 4)]);
        // Worked: the single byte 0x4D gives 19 ('T'), then 16 ('Q'), then "==", so the output is
        // "TQ==".
        out += i + 1 < n ? QLatin1Char(kAlphabet[((b2 & 0x0F) << 2) | (b3 >> 6)]) : QLatin1Char('=');
        out += i + 2 < n ? QLatin1Char(kAlphabet[b3 & 0x3F]) : QLatin1Char('=');
    }
    return out;
}

std::optional<QByteArray> NSDataAES256::dataWithBase64EncodedString(const tide::Text &string)
{
    if (!string)
        return std::nullopt;
    const QString &text = *string;
    // Empty text gives empty data, not no value.
    if (text.isEmpty())
        return QByteArray();
    const auto &table = decodingTable();

    // An upper bound of three bytes per four characters; skipped whitespace and "=" only lower the
    // real count, which resize sets at the end.
    QByteArray out((text.size() + 3) / 4 * 3, '\0');
    qsizetype written = 0;
    unsigned char group[4];
    int count = 0;
    auto writeGroup = [&] {
        // With four values three bytes, with three two, with two one.
        if (count >= 2)
            out[written++] = char((group[0] << 2) | (group[1] >> 4));
        if (count >= 3)
            out[written++] = char((group[1] << 4) | (group[2] >> 2));
        if (count == 4)
            out[written++] = char((group[2] << 6) | group[3]);
        count = 0;
    };
    for (const QChar ch : text) {
        const char16_t c = ch.unicode();
        // Keeps c below 128 and so inside the 256-entry table.
        if (c > 0x7F)
            return std::nullopt;
        // "=" is skipped wherever it stands, so "QQ=Q" decodes like "QQQ".
        if (isBase64Space(c) || c == u'=')
            continue;
        const unsigned char value = table[c];
        if (value == kInvalid)
            return std::nullopt;
        group[count++] = value;
        if (count == 4)
            writeGroup();
    }
    // A single leftover symbol holds six bits, too few for one byte, so the text is rejected; "TQ"
    // (count 2) still gives the byte 0x4D.
    if (count == 1)
        return std::nullopt;
    if (count > 1)
        writeGroup();
    out.resize(written);
    return out;
}
