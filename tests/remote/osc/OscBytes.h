#pragma once

#include <cstdint>
#include <cstring>
#include <string>
#include <variant>
#include <vector>

/** OSC packets written byte by byte, as a sender (or an attacker) puts them in a datagram: the
    tests' own writer, so that a fault of the program's reader cannot hide in a shared one. */
namespace oscbytes
{
using Bytes = std::string;
struct Blob
{
    std::string data;
    uint32_t declaredSize;
};
using Arg = std::variant<int32_t, float, std::string, Blob>;

inline void word (Bytes& out, uint32_t v)
{
    for (int shift = 24; shift >= 0; shift -= 8)
        out += (char) ((v >> shift) & 0xFF);
}

inline void padded (Bytes& out, const std::string& s)
{
    out += s;
    out += '\0';
    while (out.size() % 4 != 0)
        out += '\0';
}

/** A message; tags are written as given (",f"), so a test can make them lie about the arguments. */
inline Bytes message (const std::string& address, const std::string& tags, const std::vector<Arg>& args)
{
    Bytes out;
    padded (out, address);
    padded (out, tags);
    for (const auto& a : args)
    {
        if (const auto* i = std::get_if<int32_t> (&a))
            word (out, (uint32_t) *i);
        else if (const auto* f = std::get_if<float> (&a))
        {
            uint32_t bits;
            std::memcpy (&bits, f, 4);
            word (out, bits);
        }
        else if (const auto* s = std::get_if<std::string> (&a))
            padded (out, *s);
        else if (const auto* b = std::get_if<Blob> (&a))
        {
            word (out, b->declaredSize);
            out += b->data;
            while (out.size() % 4 != 0)
                out += '\0';
        }
    }
    return out;
}

/** A message with one argument of its natural tag. */
inline Bytes message (const std::string& address, float f) { return message (address, ",f", { f }); }
inline Bytes message (const std::string& address, int32_t i) { return message (address, ",i", { i }); }
inline Bytes message (const std::string& address, const std::string& s) { return message (address, ",s", { s }); }
inline Bytes query (const std::string& address) { return message (address, ",", {}); }

inline Bytes bundle (const std::vector<Bytes>& elements)
{
    Bytes out;
    padded (out, "#bundle");
    word (out, 0);
    word (out, 1); // "at once"
    for (const auto& e : elements)
    {
        word (out, (uint32_t) e.size());
        out += e;
    }
    return out;
}

/** A message inside depth bundles. */
inline Bytes nested (int depth, const Bytes& inner)
{
    auto out = inner;
    for (int i = 0; i < depth; ++i)
        out = bundle ({ out });
    return out;
}
} // namespace oscbytes
