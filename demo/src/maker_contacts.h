#pragma once

// Who made the program and how to reach them, as the About window shows it.
// The addresses are under the reserved ".example" domain until the maker's
// real ones are filled in here.
namespace tarv::maker {

inline constexpr const char* kNameSerbian = "tarv d.o.o.";
inline constexpr const char* kNameEnglish = "tarv Ltd.";
inline constexpr const char* kWeb = "https://www.tarv.example";
inline constexpr const char* kForum = "https://forum.tarv.example";
inline constexpr const char* kMail = "podrska@tarv.example";
inline constexpr const char* kPhone = "+381 11 000 0000";

}  // namespace tarv::maker
