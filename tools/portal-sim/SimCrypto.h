#pragma once
// The portal's payload cipher: AES-128 in CBC mode with PKCS#7 padding and a
// fixed initialisation vector, carried as standard Base64 text. The key is
// the first 16 bytes of the key text's UTF-8 form, zero-filled when shorter.
#include <QByteArray>
#include <QString>
#include <optional>

namespace portalsim {

class SimCrypto
{
public:
    explicit SimCrypto(QByteArray iv);

    static QByteArray keyBytes(const QString &keyText);

    // Base64 cipher text of the plain text, or nothing when the cipher fails.
    std::optional<QString> encrypt(const QByteArray &plain, const QString &keyText) const;
    // Plain bytes, or nothing when the text is not Base64 or does not decrypt.
    std::optional<QByteArray> decrypt(const QString &cipherText, const QString &keyText) const;

    // Standard alphabet, "=" padding, one line.
    static QString base64Encode(const QByteArray &bytes);
    // Whitespace is skipped; any other character outside the alphabet, or a
    // bad length, gives nothing.
    static std::optional<QByteArray> base64Decode(const QString &text);

    QByteArray iv() const { return m_iv; }

private:
    QByteArray m_iv;
};

} // namespace portalsim
