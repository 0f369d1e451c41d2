#pragma once
// The register's side of the line: the frames a register sends and the checks it makes on
// the PC's replies. Written apart from the PC's own frame code on purpose.
#include <cstdint>
#include <string>
#include <vector>

namespace regemu {

using Bytes = std::vector<std::uint8_t>;

enum class Model { RK40, RK80 };

Bytes toBytes(const std::string &s);
std::string toString(const Bytes &b);

// A frame as the register sends it (same envelope as the PC's replies of that model).
Bytes encode(Model model, std::uint8_t tag, const std::string &payload);

// The PC's reply frame, checked byte by byte.
struct Reply {
    bool complete = false;   // a whole frame was found (by its length character)
    bool valid = false;      // start, length, checksum and end are right
    std::string error;       // why it is not valid
    std::uint8_t tag = 0;
    std::string payload;
    std::size_t size = 0;    // bytes of the frame
};
// Looks for one reply frame at the start of `data` (bytes before the start code are skipped
// and reported as an error).
Reply decode(Model model, const Bytes &data);

// The payloads the register sends.
std::string itemPayload(Model model, const std::string &barcode, const std::string &quantity);
std::string closePayload(Model model);
std::string pollPayload(Model model);

// "03 28 31" and "|.(1*P#6.|".
std::string hex(const Bytes &b);
std::string printable(const Bytes &b);
// Backslash escapes of the script: \\ and \xNN.
std::string unescape(const std::string &s);

} // namespace regemu
