/*
 * Signs package files and checks such signatures with libsodium, tying a file's bytes to an entry
 * name and a version text. Signing and checking both hash the file, build one message from the
 * claim and the digest, and hand it to the detached signature calls, so a change to the message
 * layout invalidates signatures made before it. Helpers report failure as false or an empty block,
 * which the callers turn into a reason or an empty string.
 */
#include "update/PackageSignature.h"

#include <sodium.h>

namespace tavo
{
namespace
{
    const char* const messageHeading = "Tavo Remote package signature 1\n";

    // sodium_init returns 1 when the library is already running and -1 on failure, hence the test
    // for >= 0. The static runs it once and remembers a failure too.
    bool ensureSodium()
    {
        static const bool ready = sodium_init() >= 0;
        return ready;
    }

    // Control characters are refused because newlines separate the fields: otherwise the name
    // "A\nB" with version "C" would give the same bytes as "A" with "B\nC".
    bool isSignableField (const juce::String& text)
    {
        for (auto c : text)
            if (c < 0x20 || c == 0x7F)
                return false;
        return text.isNotEmpty();
    }

    template <size_t N>
    bool parseKey (const juce::String& base64, std::array<juce::uint8, N>& key)
    {
        juce::MemoryOutputStream out;
        // Surrounding white space is allowed, but the decoded length must be exactly N; on failure
        // the key keeps its old contents.
        if (! juce::Base64::convertFromBase64 (out, base64.trim()) || out.getDataSize() != N)
            return false;
        std::memcpy (key.data(), out.getData(), N);
        return true;
    }

    // The length is settled here because crypto_sign_verify_detached takes a bare pointer and
    // reads 64 bytes from it.
    bool decodeSignature (const juce::String& base64, juce::MemoryBlock& signature)
    {
        juce::MemoryOutputStream out;
        if (! juce::Base64::convertFromBase64 (out, base64.trim()) || out.getDataSize() != packageSignatureSize)
            return false;
        signature = out.getMemoryBlock();
        return true;
    }
} // namespace

juce::MemoryBlock packageSignatureMessage (const PackageClaim& claim, const juce::MemoryBlock& sha512)
{
    // An empty digest from a failed sha512OfFile is refused here as well, which signPackage relies
    // on.
    if (! isSignableField (claim.entryName) || ! isSignableField (claim.versionText)
        || sha512.getSize() != crypto_hash_sha512_BYTES)
        return {};

    juce::MemoryOutputStream message;
    // For "TavoRemote" and "1.2.3" this gives 32 bytes of heading, 11 of name and 6 of version;
    // with the 64-byte digest the message is 113 bytes.
    message << messageHeading << claim.entryName << "\n" << claim.versionText << "\n";
    message.write (sha512.getData(), sha512.getSize());
    return message.getMemoryBlock();
}

juce::MemoryBlock sha512OfFile (const juce::File& file)
{
    if (! ensureSodium())
        return {};

    juce::FileInputStream in (file);
    if (! in.openedOk())
        return {};

    crypto_hash_sha512_state state;
    crypto_hash_sha512_init (&state);
    juce::HeapBlock<unsigned char> buffer (65536);
    for (;;)
    {
        const int n = in.read (buffer.get(), 65536);
        if (n < 0)
            return {};
        if (n == 0)
            break;
        crypto_hash_sha512_update (&state, buffer.get(), (unsigned long long) n);
    }
    // A read of zero bytes may be an error or an early end, so the digest counts only if the
    // stream is without error and reached the file's present size. An empty file passes and has a
    // digest of its own.
    if (in.getStatus().failed() || in.getPosition() != file.getSize())
        return {};

    juce::MemoryBlock digest (crypto_hash_sha512_BYTES);
    crypto_hash_sha512_final (&state, static_cast<unsigned char*> (digest.getData()));
    return digest;
}

PackageCheck verifyPackage (const juce::File& package, const PackageClaim& claim,
                            const juce::String& signatureBase64, const PackagePublicKey& publicKey)
{
    if (! ensureSodium())
        return { false, "the signature library could not start" };

    juce::MemoryBlock signature;
    if (! decodeSignature (signatureBase64, signature))
        return { false, "the version file gives no valid signature for it" };

    const auto digest = sha512OfFile (package);
    // Tested apart from the message below, so that an unreadable file and an unsignable claim give
    // different reasons.
    if (digest.isEmpty())
        return { false, "the package could not be read" };

    const auto message = packageSignatureMessage (claim, digest);
    if (message.isEmpty())
        return { false, "the entry name or version cannot be signed" };

    if (crypto_sign_verify_detached (static_cast<const unsigned char*> (signature.getData()),
                                     static_cast<const unsigned char*> (message.getData()),
                                     (unsigned long long) message.getSize(), publicKey.data())
        != 0)
        return { false, "the signature does not match this package, entry and version" };

    return { true, {} };
}

juce::String signPackage (const juce::File& package, const PackageClaim& claim, const PackageSecretKey& secretKey)
{
    if (! ensureSodium())
        return {};

    const auto message = packageSignatureMessage (claim, sha512OfFile (package));
    if (message.isEmpty())
        return {};

    // A detached signature has a fixed length, so no length is asked for (nullptr) and the whole
    // array is encoded.
    unsigned char signature[crypto_sign_BYTES];
    crypto_sign_detached (signature, nullptr, static_cast<const unsigned char*> (message.getData()),
                          (unsigned long long) message.getSize(), secretKey.data());
    return toBase64 (signature, sizeof (signature));
}

void makePackageKeyPair (PackagePublicKey& publicKey, PackageSecretKey& secretKey)
{
    ensureSodium();
    crypto_sign_keypair (publicKey.data(), secretKey.data());
}

// The array type sets the expected size: 32 bytes here and 64 for the secret key, so one kind is
// not accepted in place of the other.
bool parsePublicKey (const juce::String& base64, PackagePublicKey& key) { return parseKey (base64, key); }
bool parseSecretKey (const juce::String& base64, PackageSecretKey& key) { return parseKey (base64, key); }

juce::String toBase64 (const void* data, size_t size)
{
    return juce::Base64::toBase64 (data, size);
}

// The header spells these sizes as plain numbers; libsodium reads and writes through bare
// pointers, so a mismatch must stop the build.
static_assert (packagePublicKeySize == crypto_sign_PUBLICKEYBYTES);
static_assert (packageSecretKeySize == crypto_sign_SECRETKEYBYTES);
static_assert (packageSignatureSize == crypto_sign_BYTES);
} // namespace tavo
