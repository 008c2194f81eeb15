// tavo-sign-package: makes the key pair update packages are signed with, signs a package and
// prints the entry the version file needs for it, and checks a signature.
#include "update/PackageSignature.h"

#include <fcntl.h>
#include <iostream>
#include <unistd.h>

namespace
{
// Returns 2 so that main can pass it straight on; a command that was understood but failed returns
// 1.
int usage()
{
    std::cerr << "usage:\n"
                 "  tavo-sign-package keygen SECRET_KEY_FILE\n"
                 "      writes a new secret key (base64) to the file and prints the public key\n"
                 "      for -DTAVO_UPDATE_PUBLIC_KEY=...\n"
                 "  tavo-sign-package sign SECRET_KEY_FILE ENTRY VERSION PACKAGE.zip\n"
                 "      prints the version-file entry, e.g. ENTRY TavoRemote, VERSION 1.0.27\n"
                 "  tavo-sign-package verify PUBLIC_KEY ENTRY VERSION PACKAGE.zip SIGNATURE\n";
    return 2;
}

int keygen (const juce::File& secretFile)
{
    // Gives a clear message in the usual case. The exclusive open further down still refuses a
    // file that appears after this check.
    if (secretFile.exists())
    {
        std::cerr << "refusing to overwrite " << secretFile.getFullPathName() << "\n";
        return 1;
    }
    tavo::PackagePublicKey publicKey;
    tavo::PackageSecretKey secretKey;
    tavo::makePackageKeyPair (publicKey, secretKey);

    // Readable by its owner only, from the moment it exists.
    const auto text = tavo::toBase64 (secretKey.data(), secretKey.size()) + "\n";
    // O_EXCL together with O_CREAT makes the call fail if the path exists, so an existing key is
    // never overwritten. The mode takes effect at creation, which leaves no moment with wider
    // permissions.
    const int fd = ::open (secretFile.getFullPathName().toRawUTF8(), O_WRONLY | O_CREAT | O_EXCL, 0600);
    const auto size = (ssize_t) text.getNumBytesAsUTF8();
    // A failed open skips the write, and a write of fewer bytes than the whole text counts as a
    // failure too.
    const bool written = fd >= 0 && ::write (fd, text.toRawUTF8(), (size_t) size) == size;
    if (fd >= 0)
        ::close (fd);
    if (! written)
    {
        std::cerr << "cannot write " << secretFile.getFullPathName() << "\n";
        return 1;
    }
    // Printed only once the secret key is written, so nobody is handed a public key whose secret
    // half was not saved.
    std::cout << tavo::toBase64 (publicKey.data(), publicKey.size()) << "\n";
    return 0;
}

int sign (const juce::File& secretFile, const juce::String& entry, const juce::String& version, const juce::File& package)
{
    tavo::PackageSecretKey secretKey;
    if (! tavo::parseSecretKey (secretFile.loadFileAsString(), secretKey))
    {
        std::cerr << "no secret key in " << secretFile.getFullPathName() << "\n";
        return 1;
    }
    // The entry and version are passed in the same order as in verify. An empty result is the sign
    // of failure.
    const auto signature = tavo::signPackage (package, { entry, version }, secretKey);
    if (signature.isEmpty())
    {
        std::cerr << "cannot sign " << package.getFullPathName() << " (unreadable, or the entry or version holds a control character)\n";
        return 1;
    }
    juce::XmlElement element (entry);
    element.setAttribute ("Version", version);
    // Only the file name is used, so the folder the package was signed in does not reach the
    // entry.
    element.setAttribute ("URL", package.getFileName());
    element.setAttribute ("Signature", signature);
    // A single line without the XML header, so the output can be pasted into the version file as
    // it is.
    std::cout << element.toString (juce::XmlElement::TextFormat().withoutHeader().singleLine()) << "\n";
    return 0;
}

int verify (const juce::String& publicKeyText, const juce::String& entry, const juce::String& version,
            const juce::File& package, const juce::String& signature)
{
    tavo::PackagePublicKey publicKey;
    if (! tavo::parsePublicKey (publicKeyText, publicKey))
    {
        std::cerr << "not a base64 public key\n";
        return 1;
    }
    const auto check = tavo::verifyPackage (package, { entry, version }, signature, publicKey);
    // The verdict goes to stdout even when the signature is invalid, and the exit status carries
    // the same answer for scripts.
    std::cout << (check.valid ? juce::String ("valid") : "invalid: " + check.reason) << "\n";
    return check.valid ? 0 : 1;
}
} // namespace

int main (int argc, char* argv[])
{
    juce::StringArray args;
    // The wrapper marks the arguments as UTF-8, so names with other than ASCII characters come
    // through intact.
    for (int i = 1; i < argc; ++i)
        args.add (juce::CharPointer_UTF8 (argv[i]));

    // Relative paths are resolved against the working directory; an absolute path is taken as it
    // is.
    const auto file = [] (const juce::String& path) { return juce::File::getCurrentWorkingDirectory().getChildFile (path); };
    // With no arguments args[0] is an empty string, which matches no command. The sizes count the
    // command word, so sign with its four operands needs 5, and any other number ends in the usage
    // text.
    if (args[0] == "keygen" && args.size() == 2)
        return keygen (file (args[1]));
    if (args[0] == "sign" && args.size() == 5)
        return sign (file (args[1]), args[2], args[3], file (args[4]));
    if (args[0] == "verify" && args.size() == 6)
        return verify (args[1], args[2], args[3], file (args[4]), args[5]);
    return usage();
}
