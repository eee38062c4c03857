#pragma once
// UTF-8 <-> code points. Malformed bytes decode as U+FFFD, one per byte.
#include <string>
#include <string_view>

namespace plat::ui {

std::u32string DecodeUtf8(std::string_view text);
std::string EncodeUtf8(std::u32string_view text);
void AppendUtf8(std::string& out, char32_t cp);
size_t CodePointCount(std::string_view text);

}  // namespace plat::ui
