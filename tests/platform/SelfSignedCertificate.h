#pragma once
// Certificates the TLS tests make for themselves at run time with OpenSSL:
// self-signed, valid from an hour ago for a day, on a fresh P-256 key.
#include <QByteArray>

namespace tide::test {

struct SelfSignedCertificate
{
    QByteArray certificate; // PEM
    QByteArray privateKey;  // PEM (PKCS #8)

    // altNames as OpenSSL writes them: "DNS:localhost,IP:127.0.0.1".
    static SelfSignedCertificate make(const char *commonName, const char *altNames);
};

} // namespace tide::test
