/*
 * Builds a self-signed certificate in memory with OpenSSL, then writes its key and itself as two
 * PEM files. The fields and extensions are all set before the signature, which covers them, so a
 * new field belongs above that call.
 */
#include "apps/sessionserver/DevCertificate.h"

#include <openssl/evp.h>
#include <openssl/pem.h>
#include <openssl/x509.h>
#include <openssl/x509v3.h>

#include <cstdio>
#include <ctime>
#include <functional>
#include <memory>

#include "platform/net/FrontDoor.h"

namespace sessionserver {

namespace {

bool AddExtension(X509* cert, int nid, const char* value) {
    X509V3_CTX ctx;
    X509V3_set_ctx_nodb(&ctx);
    // Issuer and subject are the same certificate here, as it signs itself.
    X509V3_set_ctx(&ctx, cert, cert, nullptr, nullptr, 0);
    X509_EXTENSION* ext = X509V3_EXT_conf_nid(nullptr, &ctx, nid, value);
    if (!ext) return false;
    bool ok = X509_add_ext(cert, ext, -1) == 1;
    X509_EXTENSION_free(ext);
    return ok;
}

bool WritePem(const std::string& path, const std::function<int(FILE*)>& writer) {
    FILE* f = std::fopen(path.c_str(), "wb");
    if (!f) return false;
    bool ok = writer(f) == 1;
    // fclose comes first in the condition so that the file is closed even when the writer failed,
    // and a failed final flush also counts as failure.
    return std::fclose(f) == 0 && ok;
}

}  // namespace

bool MakeDevCertificate(const std::string& certificatePath, const std::string& keyPath, std::string& error, int days) {
    std::unique_ptr<EVP_PKEY, decltype(&EVP_PKEY_free)> key(EVP_EC_gen("P-256"), EVP_PKEY_free);
    std::unique_ptr<X509, decltype(&X509_free)> cert(X509_new(), X509_free);
    if (!key || !cert) {
        error = "no key: " + plat::net::TlsErrorText();
        return false;
    }
    X509* c = cert.get();
    // X.509 versions count from zero: 2 means version 3, the one that allows extensions.
    X509_set_version(c, 2);
    ASN1_INTEGER_set(X509_get_serialNumber(c), static_cast<long>(std::time(nullptr)));
    // A start one minute in the past tolerates a peer whose clock runs slightly behind.
    X509_gmtime_adj(X509_getm_notBefore(c), -60);
    X509_gmtime_adj(X509_getm_notAfter(c), static_cast<long>(days) * 24 * 3600);
    X509_set_pubkey(c, key.get());
    X509_NAME* name = X509_get_subject_name(c);
    X509_NAME_add_entry_by_txt(name, "CN", MBSTRING_ASC, reinterpret_cast<const unsigned char*>("localhost"), -1, -1, 0);
    X509_set_issuer_name(c, name);
    bool ok = AddExtension(c, NID_subject_alt_name, "DNS:localhost,IP:127.0.0.1,IP:::1") &&
              AddExtension(c, NID_basic_constraints, "critical,CA:TRUE") &&
              X509_sign(c, key.get(), EVP_sha256()) > 0;
    if (!ok) {
        error = "the certificate could not be made: " + plat::net::TlsErrorText();
        return false;
    }
    // The key is written first; if the certificate then fails, the key file stays on disk.
    if (!WritePem(keyPath, [&](FILE* f) {
            return PEM_write_PrivateKey(f, key.get(), nullptr, nullptr, 0, nullptr, nullptr);
        }) ||
        !WritePem(certificatePath, [&](FILE* f) { return PEM_write_X509(f, c); })) {
        error = "cannot write " + certificatePath + " or " + keyPath;
        return false;
    }
    return true;
}

}  // namespace sessionserver
