/*
 * Decodes the bytes of one datagram into OSC messages by recursive descent. readPacket checks the
 * size, then readElement looks at the first byte and hands the element to readMessage or to
 * readBundle, which calls readElement again for what it holds. Each element gets its own Reader
 * over just its bytes, while the messages gather in one shared Packet. A rule broken at any depth
 * throws Refused, which readPacket turns into the packet's error.
 */
#include "remote/osc/OscPacket.h"

#include <cstring>

namespace tavo::osc
{
namespace
{
    // Thrown from any depth and caught in readPacket, so the parsing functions need no error
    // returns.
    struct Refused
    {
        juce::String why;
    };

    /** A bounded big-endian reader over one element of a packet. */
    class Reader
    {
    public:
        // Borrows the bytes, so they must outlive the Reader. pos never passes size, which keeps
        // left() from wrapping.
        Reader (const uint8_t* d, size_t n) : data (d), size (n) {}

        bool atEnd() const { return pos == size; }
        size_t left() const { return size - pos; }
        const uint8_t* here() const { return data + pos; }

        // Throws unless n more bytes remain. Comparing with left() avoids computing pos + n, which
        // could overflow for a huge length.
        void need (size_t n, const char* what) const
        {
            if (n > left())
                throw Refused { juce::String ("truncated ") + what };
        }

        uint32_t word (const char* what)
        {
            need (4, what);
            // The casts come before the shifts because a byte promoted to int could shift into the
            // sign bit. Bytes 00 00 01 02 give 258.
            const auto v = (uint32_t) data[pos] << 24 | (uint32_t) data[pos + 1] << 16 | (uint32_t) data[pos + 2] << 8 | data[pos + 3];
            pos += 4;
            return v;
        }

        /** A string ended by a zero byte and padded with zeros to a multiple of 4. */
        juce::String string (const char* what)
        {
            const auto* start = here();
            const auto* end = static_cast<const uint8_t*> (std::memchr (start, 0, left()));
            if (end == nullptr)
                throw Refused { juce::String (what) + " without its ending zero" };
            const auto length = (size_t) (end - start);
            // Adding 4 before rounding down counts the ending zero too: length 3 takes 4 bytes,
            // length 4 takes 8.
            const auto padded = (length + 4) & ~(size_t) 3;
            need (padded, what);
            for (size_t i = length; i < padded; ++i)
                if (start[i] != 0)
                    throw Refused { juce::String (what) + " padded with other bytes than zeros" };
            pos += padded;
            if (! juce::CharPointer_UTF8::isValidString ((const char*) start, (int) length))
                throw Refused { juce::String (what) + " is not UTF-8" };
            return juce::String (juce::CharPointer_UTF8 ((const char*) start), length);
        }

        void skip (size_t n)
        {
            need (n, "element");
            pos += n;
        }

        juce::MemoryBlock blob()
        {
            const auto length = (size_t) word ("blob size");
            // A blob has no ending zero, so a multiple of 4 stays as it is: 4 takes 4 bytes, 5
            // takes 8, and 0 takes none.
            const auto padded = (length + 3) & ~(size_t) 3;
            need (padded, "blob");
            juce::MemoryBlock b (here(), length);
            pos += padded;
            return b;
        }

    private:
        const uint8_t* data;
        size_t size;
        size_t pos = 0;
    };

    void readElement (const uint8_t* data, size_t size, int depth, Packet& packet);

    void readMessage (Reader& in, Packet& packet)
    {
        // The count runs over the whole packet, nested bundles included, because they share one
        // Packet.
        if (packet.messages.size() >= (size_t) maxMessages)
            throw Refused { "more than " + juce::String (maxMessages) + " messages in one packet" };
        const auto address = in.string ("address");
        if (! address.startsWithChar ('/'))
            throw Refused { "an address begins with /" };

        // Only a placeholder, so that the variable outlives the try block; parsing a malformed
        // address throws.
        juce::OSCAddressPattern pattern ("/");
        try
        {
            pattern = juce::OSCAddressPattern (address);
        }
        catch (const juce::OSCFormatError&)
        {
            throw Refused { "\"" + address.substring (0, 64) + "\" is not an OSC address" };
        }
        if (pattern.containsWildcards())
            throw Refused { "addresses with wildcards are not served" };

        juce::OSCMessage message (pattern);
        const auto tags = in.string ("type tags");
        if (! tags.startsWithChar (','))
            throw Refused { "type tags begin with ," };
        // The comma is not an argument: ",if" has length 3 and two arguments.
        if (tags.length() - 1 > maxArguments)
            throw Refused { "more than " + juce::String (maxArguments) + " arguments" };
        for (int i = 1; i < tags.length(); ++i)
        {
            switch (tags[i])
            {
                case 'i': message.addInt32 ((juce::int32) in.word ("int32")); break;
                case 'f':
                {
                    const auto bits = in.word ("float32");
                    float f;
                    std::memcpy (&f, &bits, sizeof f);
                    message.addFloat32 (f);
                    break;
                }
                case 's': message.addString (in.string ("string")); break;
                case 'b': message.addBlob (in.blob()); break;
                default:
                    throw Refused { "type tag '" + juce::String::charToString (tags[i]) + "' is not served (i, f, s and b are)" };
            }
        }
        if (! in.atEnd())
            throw Refused { "bytes after the last argument" };
        packet.messages.push_back (message);
    }

    void readBundle (Reader& in, int depth, Packet& packet)
    {
        // readElement passes depth + 1, so the outermost bundle is 1; the eighth level still reads
        // and the ninth is refused.
        if (depth > maxBundleDepth)
            throw Refused { "bundles nested more than " + juce::String (maxBundleDepth) + " deep" };
        if (in.string ("bundle") != "#bundle")
            throw Refused { "a bundle begins with #bundle" };
        // The 8 bytes of the time tag are read and dropped; messages keep their order in the
        // packet but no time.
        in.word ("time tag");
        in.word ("time tag");
        while (! in.atEnd())
        {
            const auto length = (size_t) in.word ("element size");
            if (length == 0 || length % 4 != 0)
                throw Refused { "an element's size is a multiple of 4 above 0" };
            // The Reader of the inner element relies on the length it is given, so that length is
            // checked against this one first.
            in.need (length, "element");
            readElement (in.here(), length, depth, packet);
            in.skip (length);
        }
    }

    void readElement (const uint8_t* data, size_t size, int depth, Packet& packet)
    {
        Reader in (data, size);
        // Guards data[0]: an empty datagram ends here as truncated.
        in.need (4, "packet");
        if (data[0] == '/')
            readMessage (in, packet);
        else if (data[0] == '#')
            readBundle (in, depth + 1, packet);
        else
            throw Refused { "a packet is a message (/...) or a bundle (#bundle)" };
    }
} // namespace

Packet readPacket (const void* data, size_t size)
{
    Packet packet;
    if (size > maxPacketBytes)
    {
        packet.error = "a packet is at most " + juce::String ((int) maxPacketBytes) + " bytes";
        return packet;
    }
    if (size % 4 != 0)
    {
        packet.error = "a packet's size is a multiple of 4";
        return packet;
    }
    try
    {
        readElement (static_cast<const uint8_t*> (data), size, 0, packet);
    }
    catch (const Refused& refused)
    {
        // Messages read before the fault are dropped, so a packet with one bad element carries out
        // nothing.
        packet.messages.clear();
        packet.error = refused.why;
    }
    return packet;
}
} // namespace tavo::osc
