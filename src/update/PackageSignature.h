#pragma once

#include <juce_core/juce_core.h>

#include <array>

namespace tavo
{
/** Ed25519 keys and signatures (libsodium). */
constexpr size_t packagePublicKeySize = 32;
constexpr size_t packageSecretKeySize = 64;
constexpr size_t packageSignatureSize = 64;

using PackagePublicKey = std::array<juce::uint8, packagePublicKeySize>;
using PackageSecretKey = std::array<juce::uint8, packageSecretKeySize>;

/** What the version file says a package is: the entry that offers it ("TavoRemote", "V2Setup",
    "V3Setup") and the version text of that entry. A signature binds the package's bytes to both,
    so a package cannot be passed off as another entry or another version. */
struct PackageClaim
{
    juce::String entryName;
    juce::String versionText;
};

/** The bytes that are signed: a fixed heading, the entry name, the version text (each ended by a
    newline) and the 64-byte SHA-512 of the package. Empty when a field holds a newline or a
    control character, which would make the message ambiguous. */
juce::MemoryBlock packageSignatureMessage (const PackageClaim& claim, const juce::MemoryBlock& sha512);

/** The SHA-512 of a file's bytes, read in pieces; empty when it cannot be read. */
juce::MemoryBlock sha512OfFile (const juce::File& file);

/** The outcome of checking a package; `reason` says why it failed. */
struct PackageCheck
{
    bool valid = false;
    juce::String reason;
};

/** Checks the base64 signature of a package file against the public key and the claim. */
PackageCheck verifyPackage (const juce::File& package, const PackageClaim& claim,
                            const juce::String& signatureBase64, const PackagePublicKey& publicKey);

/** Signs a package file; the base64 signature, or empty when the file cannot be read or the
    claim cannot be signed. */
juce::String signPackage (const juce::File& package, const PackageClaim& claim, const PackageSecretKey& secretKey);

/** A new key pair from the system's random source. */
void makePackageKeyPair (PackagePublicKey& publicKey, PackageSecretKey& secretKey);

/** Reads a base64 key of exactly the expected size; false otherwise. */
bool parsePublicKey (const juce::String& base64, PackagePublicKey& key);
bool parseSecretKey (const juce::String& base64, PackageSecretKey& key);

juce::String toBase64 (const void* data, size_t size);
} // namespace tavo
