/*
 * Makes a self-signed certificate for tests with OpenSSL. It generates a P-256 key, fills an X.509
 * v3 certificate whose subject is also its issuer, adds the constraint and alternative-name
 * extensions, and signs the certificate with SHA-256. The certificate and key are then written as
 * PEM into byte arrays. The Freer template lets unique_ptr free each OpenSSL object with its own
 * free function, so every return path releases what was made.
 */
#include "SelfSignedCertificate.h"

#include <memory>
#include <openssl/evp.h>
#include <openssl/pem.h>
#include <openssl/x509.h>
#include <openssl/x509v3.h>

namespace tide::test {

namespace {

template <class T, void (*Free)(T *)>
struct Freer
{
    void operator()(T *p) const { Free(p); }
};
using Key = std::unique_ptr<EVP_PKEY, Freer<EVP_PKEY, EVP_PKEY_free>>;
using Certificate = std::unique_ptr<X509, Freer<X509, X509_free>>;
using Bio = std::unique_ptr<BIO, Freer<BIO, BIO_free_all>>;

// BIO_get_mem_data gives the length and a pointer into the memory BIO's buffer; the bytes are
// copied out before the BIO is freed.
QByteArray contents(BIO *bio)
{
    char *data = nullptr;
    const long size = BIO_get_mem_data(bio, &data);
    return QByteArray(data, size);
}

void addExtension(X509 *certificate, int nid, const char *value)
{
    X509V3_CTX context;
    X509V3_set_ctx_nodb(&context);
    // The certificate is passed as both issuer and subject, as a self-signed certificate needs.
    X509V3_set_ctx(&context, certificate, certificate, nullptr, nullptr, 0);
    X509_EXTENSION *extension = X509V3_EXT_conf_nid(nullptr, &context, nid, value);
    // A value OpenSSL cannot parse gives null, and the extension is then left out without an
    // error.
    if (extension) {
        X509_add_ext(certificate, extension, -1);
        X509_EXTENSION_free(extension);
    }
}

} // namespace

SelfSignedCertificate SelfSignedCertificate::make(const char *commonName, const char *altNames)
{
    // The serial is shared by all calls in the process, so successive certificates get 1001, 1002
    // and so on.
    static long serial = 1000;
    const Key key(EVP_EC_gen("P-256"));
    const Certificate certificate(X509_new());
    // On failure the result holds empty byte arrays.
    if (!key || !certificate)
        return {};
    X509 *c = certificate.get();
    // Versions count from zero, so 2 means X.509 v3.
    X509_set_version(c, 2);
    ASN1_INTEGER_set(X509_get_serialNumber(c), ++serial);
    X509_gmtime_adj(X509_getm_notBefore(c), -3600);
    X509_gmtime_adj(X509_getm_notAfter(c), 24 * 3600);
    X509_set_pubkey(c, key.get());
    X509_NAME *name = X509_get_subject_name(c);
    X509_NAME_add_entry_by_txt(name, "CN", MBSTRING_UTF8, reinterpret_cast<const unsigned char *>(commonName), -1, -1,
                               0);
    X509_set_issuer_name(c, name);
    addExtension(c, NID_basic_constraints, "critical,CA:FALSE");
    addExtension(c, NID_subject_alt_name, altNames);
    if (X509_sign(c, key.get(), EVP_sha256()) <= 0)
        return {};

    SelfSignedCertificate made;
    const Bio certificateText(BIO_new(BIO_s_mem()));
    PEM_write_bio_X509(certificateText.get(), c);
    made.certificate = contents(certificateText.get());
    const Bio keyText(BIO_new(BIO_s_mem()));
    PEM_write_bio_PrivateKey(keyText.get(), key.get(), nullptr, nullptr, 0, nullptr, nullptr);
    made.privateKey = contents(keyText.get());
    return made;
}

} // namespace tide::test
