/*
 * Builds and checks the framed messages of the RK40 and RK80 register models, as the register sees
 * them. encode wraps a tag and a payload in a model's envelope: start byte, length character, tag,
 * payload, checksum and end byte. decode finds one such frame in a received buffer and reports
 * whether it is whole and which checks it fails. itemPayload, closePayload and pollPayload build
 * the texts a register sends, while hex, printable and unescape serve trace lines and script
 * steps. No state is kept between calls.
 */
#include "RegisterWire.h"

#include <charconv>
#include <cstdio>
#include <cstdlib>

namespace regemu {

Bytes toBytes(const std::string &s) { return Bytes(s.begin(), s.end()); }
std::string toString(const Bytes &b) { return std::string(b.begin(), b.end()); }

namespace {

// RK40: two six-bit halves of the byte sum (mod 4096), each offset by 32.
void sum40(const Bytes &body, std::uint8_t &hi, std::uint8_t &lo)
{
    // The sum is kept to 12 bits so that two six-bit halves cover it. For bytes summing to 300: hi
    // = (300 >> 6) + 32 = 36 and lo = (300 & 63) + 32 = 44 + 32 = 76.
    unsigned total = 0;
    for (std::uint8_t c : body) total = (total + c) & 0xFFF;
    hi = std::uint8_t((total >> 6) + 32);
    lo = std::uint8_t((total & 0x3F) + 32);
}

// RK80: XOR of everything before the checksum, seven bits, offset by 40.
std::uint8_t xor80(const Bytes &body)
{
    std::uint8_t x = 0;
    for (std::uint8_t c : body) x ^= c;
    // The seven-bit XOR plus 40 always falls between 40 and 167.
    return std::uint8_t((x & 0x7F) + 40);
}

} // namespace

Bytes encode(Model model, std::uint8_t tag, const std::string &payload)
{
    Bytes f;
    if (model == Model::RK40) {
        // The RK40 total counts every byte of the frame, so a one-byte payload gives 7 and the
        // length character 39. The checksum covers the start byte, length, tag and payload.
        const std::size_t total = payload.size() + 6;
        f.push_back(3);
        f.push_back(std::uint8_t(32 + total));
        f.push_back(tag);
        f.insert(f.end(), payload.begin(), payload.end());
        std::uint8_t hi, lo;
        sum40(f, hi, lo);
        f.push_back(hi);
        f.push_back(lo);
        f.push_back(4);
    } else {
        // RK80 adds a blank after the tag and a 02 before the checksum, so there are seven
        // envelope bytes. The XOR is taken after 02 is pushed, so it covers that byte too.
        const std::size_t total = payload.size() + 7;
        f.push_back(4);
        f.push_back(std::uint8_t(40 + total));
        f.push_back(tag);
        f.push_back(' ');
        f.insert(f.end(), payload.begin(), payload.end());
        f.push_back(2);
        f.push_back(xor80(f));
        f.push_back(3);
    }
    return f;
}

Reply decode(Model model, const Bytes &data)
{
    Reply r;
    const std::uint8_t start = model == Model::RK40 ? 3 : 4;
    const std::uint8_t end = model == Model::RK40 ? 4 : 3;
    const int lengthOffset = model == Model::RK40 ? 32 : 40;
    const std::size_t minimum = model == Model::RK40 ? 6 : 7;

    std::size_t at = 0;
    while (at < data.size() && data[at] != start) ++at;
    if (at + 2 > data.size())
        return r;
    const int declared = int(data[at + 1]) - lengthOffset;
    // A length below the envelope size cannot hold a frame. The reply is still marked complete
    // with size covering everything from the start byte, so a caller that drops size bytes
    // discards it all instead of waiting.
    if (declared < int(minimum)) {
        r.complete = true;
        r.size = data.size() - at;
        r.error = "length character " + std::to_string(data[at + 1]) + " is too small";
        return r;
    }
    // declared counts from the start byte, so the whole frame must lie within data.
    if (at + std::size_t(declared) > data.size())
        return r;   // not all there yet
    r.complete = true;
    r.size = std::size_t(declared);
    const Bytes f(data.begin() + long(at), data.begin() + long(at) + declared);
    r.tag = f[2];
    std::string err;
    if (at != 0) err += "skipped " + std::to_string(at) + " bytes before the frame; ";
    if (f.back() != end) err += "wrong end byte; ";
    if (model == Model::RK40) {
        // The RK40 checksum body stops before the two checksum characters, and the RK80 body
        // includes the 02 but not the checksum or end byte, matching encode.
        const Bytes body(f.begin(), f.end() - 3);
        std::uint8_t hi, lo;
        sum40(body, hi, lo);
        if (f[f.size() - 3] != hi || f[f.size() - 2] != lo) err += "wrong checksum; ";
        r.payload.assign(f.begin() + 3, f.end() - 3);
    } else {
        const Bytes body(f.begin(), f.end() - 2);
        if (f[3] != ' ') err += "no blank after the tag; ";
        if (f[f.size() - 3] != 2) err += "no 02 before the checksum; ";
        if (f[f.size() - 2] != xor80(body)) err += "wrong checksum; ";
        r.payload.assign(f.begin() + 4, f.end() - 3);
    }
    // A frame that fails a check still returns its tag and payload, so the caller can show what
    // came.
    r.valid = err.empty();
    r.error = err;
    return r;
}

std::string itemPayload(Model model, const std::string &barcode, const std::string &quantity)
{
    if (model == Model::RK80)
        return "B01:" + barcode + ":" + quantity;
    // Positions 4-13 of the frame carry the register's own data; 14 the command letter;
    // 15-29 the barcode; 30-36 the quantity in thousandths.
    std::string code = barcode.substr(0, 15);
    code.resize(15, ' ');
    // from_chars reads the decimal point whatever the machine's locale (strtod would want a
    // comma on a Spanish PC and read "0.5" as 0).
    double pieces = 0;
    // from_chars leaves pieces at 0 when the text does not start with a number.
    std::from_chars(quantity.data(), quantity.data() + quantity.size(), pieces);
    char q[16];
    // The quantity becomes thousandths, rounded half away from zero, in seven digits: "0.5" gives
    // 500 and "0000500". Longer results keep their first seven characters, so 12345 (12345000)
    // becomes "1234500".
    std::snprintf(q, sizeof q, "%07ld", long(pieces * 1000 + (pieces >= 0 ? 0.5 : -0.5)));
    std::string qty(q);
    qty = qty.substr(0, 7);
    return "0000000000I" + code + qty;
}

std::string closePayload(Model model)
{
    return model == Model::RK80 ? "B17" : "0000000000S000CT";
}

std::string pollPayload(Model model)
{
    return model == Model::RK80 ? "A" : "0000000000P";
}

std::string hex(const Bytes &b)
{
    std::string s;
    char buf[4];
    for (std::size_t i = 0; i < b.size(); ++i) {
        std::snprintf(buf, sizeof buf, "%02X", b[i]);
        if (i) s += ' ';
        s += buf;
    }
    return s;
}

std::string printable(const Bytes &b)
{
    std::string s = "|";
    // Bytes outside 32 to 126 show as '.'.
    for (std::uint8_t c : b) s += (c >= 32 && c < 127) ? char(c) : '.';
    return s + "|";
}

std::string unescape(const std::string &s)
{
    std::string out;
    for (std::size_t i = 0; i < s.size(); ++i) {
        if (s[i] == '\\' && i + 1 < s.size()) {
            if (s[i + 1] == '\\') { out += '\\'; ++i; continue; }
            if (s[i + 1] == 'x' && i + 3 < s.size()) {
                out += char(std::strtol(s.substr(i + 2, 2).c_str(), nullptr, 16));
                i += 3;
                continue;
            }
        }
        out += s[i];
    }
    return out;
}

} // namespace regemu
