// The words of the remote batch protocol, as jobclient sends them and the batch server answers them. Commands are
// text frames (int32 little-endian length, the text); replies are messages (int64 little-endian length, the body).
#pragma once

namespace kz::batch::wire {

inline constexpr char kCommandPrefix[] = "##$$SVCOMM_";
inline constexpr char kEnd[] = "##$$SVCOMM_END";
inline constexpr char kInfSche[] = "##$$SVCOMM_INFSCHE";
inline constexpr char kInfStk[] = "##$$SVCOMM_INFSTK";
inline constexpr char kNowSche[] = "##$$SVCOMM_NOWSCHE";
inline constexpr char kDelSche[] = "##$$SVCOMM_DELSCHE";
inline constexpr char kAddSche[] = "##$$SVCOMM_ADDSCHE";  // + one blank + the restart kind digit
inline constexpr char kDelProj[] = "##$$SVCOMM_DELPROJ";  // + one blank + the schedule entry number
inline constexpr char kGetStk[] = "##$$SVCOMM_GETSTK";    // + two blanks + the stock entry number
// The message that ends every list reply (only its 15 bytes are compared).
inline constexpr char kListEnd[] = "##$$SVCOMM_SEND";
inline constexpr int kListEndSize = 15;
// Header tags of the list replies, compared over their own length.
inline constexpr char kSchedTag[] = "##KZ_SOLV";  // host, schedule entry number
inline constexpr int kSchedTagSize = 9;
inline constexpr char kStockTag[] = "##KZ_AFTER";  // host, stock entry number, solver end code, result kind
inline constexpr int kStockTagSize = 10;
// The solver's progress tag, relayed by NOWSCHE ("##$$ExSv proc N ..." and "##$$ExSv end CODE KIND").
inline constexpr char kProgressTag[] = "##$$ExSv";
inline constexpr int kProgressTagSize = 8;
// A text frame, and a line of a reply, is shorter than this.
inline constexpr int kTextMax = 4096;

}  // namespace kz::batch::wire
