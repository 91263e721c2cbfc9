#pragma once
// The payload cipher shared with the portal service, and the program's own
// Base64 coding of its output.
//
// AES with a 128-bit key in CBC mode with PKCS#7 padding. The key is the first
// 16 bytes of the key text's UTF-8 form, filled up with zero bytes when the
// text is shorter; the initialisation vector is the deployment setting
// tide::Settings::aesIv(), the same in both directions. Cipher text travels as
// one line of standard Base64 (RFC 4648 alphabet, "=" padding).
#include "platform/Text.h"

#include <QByteArray>
#include <QString>
#include <optional>

class NSDataAES256
{
public:
    // Base64 cipher text of the plain text's UTF-8 form; no text when the
    // cipher fails.
    static tide::Text AES256EncryptWithPlainText(const QString &plainText, const QString &andWithKey);
    // The plain text of a Base64 cipher text; no text when the Base64 does not
    // decode, the cipher fails (wrong length, wrong padding) or the result is
    // not valid UTF-8.
    static tide::Text AES256DecryptWithCiphertext(const tide::Text &ciphertext, const QString &andWithKey);

    // Base64 decoding that skips whitespace and "=" wherever they stand. No
    // data for an absent text, a text with a non-ASCII character or a symbol
    // outside the alphabet, or one that leaves a single symbol over; an empty
    // text gives empty data.
    static std::optional<QByteArray> dataWithBase64EncodedString(const tide::Text &string);
    // Standard Base64 on one line; an empty buffer gives an empty text.
    static QString base64Encoding(const QByteArray &data);

    // The cipher on bytes.
    static std::optional<QByteArray> AES256Encrypt(const QByteArray &plain, const QString &keyText);
    static std::optional<QByteArray> AES256Decrypt(const QByteArray &cipher, const QString &keyText);
    // The 16 key bytes made from a key text.
    static QByteArray aesKey(const QString &keyText);

    // Loads the cipher and runs it once, on another thread, for a screen
    // whose next step encrypts (the login screen, once it shows): that step
    // then finds the library loaded and the cipher set up. Once; the quit
    // waits for it. Call from the main thread, after the application object
    // is made.
    static void prepareCipher();
};
